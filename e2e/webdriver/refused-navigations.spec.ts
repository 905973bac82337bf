// A navigation the window refuses is refused before its request leaves: a script's location
// change or form, the user's form, a meta refresh and a child frame's top.location once reached
// the foreign server (a form's fields included) and were only kept from the window when the
// answer came. A URL dragged from another program and dropped on the window is tried as well
// (here the engine made no request for it even then), and so is a link's ping. Counted at the
// foreign listener, which must see none of them.
import { spawn, spawnSync } from 'node:child_process';
import { mkdir, mkdtemp, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { DEFAULT_SERVICE_ORIGIN } from '../support/browser';
import { WebDriverSession } from './client';
import { waitUntil, type Page } from './page';
import { recordedLaunches, useRecordingDesktops, type Desktop } from './recording-desktop';
import { useStandIn, useTavlo, type RunningTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();
const recordingDesktop = useRecordingDesktops();

const FOREIGN_PATH = '/begona-sahifa';
const SCREEN = '.desktop-shell';
const MARKER = '__stillTheSamePage';

interface Attempt {
  readonly name: string;
  /** Starts the navigation to `url` in the window of the program `pid`. */
  readonly start: (page: Page, url: string, pid: number) => Promise<void>;
}

async function run(page: Page, script: string, url: string): Promise<void> {
  await page.session.execute(script, url);
}

async function clickAdded(page: Page, script: string, url: string): Promise<void> {
  const element = WebDriverSession.element(await page.session.execute(script, url));
  if (element === null) throw new Error('nothing to click');
  await page.session.click(element);
}

/** Waits until the recorder was started `count` times in all. */
async function launchesReach(desktop: Desktop, count: number): Promise<void> {
  await waitUntil(`${String(count)} start(s) of the recorder`, async () => {
    const lines = await recordedLaunches(desktop);
    return lines.length >= count;
  });
}

const IDENTIFIER = 'uz.tavlo.desktop';
const PROGRAM_END_TIMEOUT_MS = 30_000;

/**
 * Signs in, then clicks a mail link whose ping names the foreign path: the ping must not reach it,
 * and the link must reach the system.
 */
async function clickLinkWithPing(app: RunningTavlo, desktop: Desktop): Promise<void> {
  await app.signIn();
  const { page } = app;
  await page.waitFor(SCREEN);
  // The stand-in at the address the page's policy lets it reach, as it does any https server.
  const foreign = `${DEFAULT_SERVICE_ORIGIN}${new URL(standIn().apiBaseUrl).pathname}${FOREIGN_PATH}`;

  await clickAdded(
    page,
    `const link = document.createElement('a');
     link.href = 'mailto:ping@tavlo.uz';
     link.ping = arguments[0];
     link.textContent = 'Yozish';
     link.style.cssText = 'position:fixed;left:10px;top:50%;z-index:2147483647;padding:8px;background:#fff';
     document.body.append(link);
     return link;`,
    `${foreign}?usul=ping`,
  );
  await launchesReach(desktop, 1);
  // A ping leaves as the click is handled, before the link is followed; a request the page
  // makes once the link reached the system arrives after it.
  await page.session.execute(
    "fetch(arguments[0], { mode: 'no-cors' }).catch(() => {});",
    `${foreign}?usul=keyin`,
  );
  await standIn().waitForRequests(FOREIGN_PATH, (request) => request.query.usul === 'keyin');

  expect(await recordedLaunches(desktop)).toEqual(['1 mailto:ping@tavlo.uz']);
  expect((await standIn().requests(FOREIGN_PATH)).map((request) => request.query)).toEqual([
    { usul: 'keyin' },
  ]);
}

const ATTEMPTS: readonly Attempt[] = [
  { name: 'href', start: (page, url) => run(page, 'window.location.href = arguments[0];', url) },
  {
    name: 'replace',
    start: (page, url) => run(page, 'window.location.replace(arguments[0]);', url),
  },
  {
    name: 'script-post',
    start: (page, url) =>
      run(
        page,
        `const form = document.createElement('form');
         form.method = 'post';
         form.action = arguments[0];
         const field = document.createElement('input');
         field.name = 'maxfiy';
         field.value = 'sessiya';
         form.append(field);
         document.body.append(form);
         form.submit();`,
        url,
      ),
  },
  {
    name: 'user-form',
    start: (page, url) =>
      clickAdded(
        page,
        `const form = document.createElement('form');
         form.method = 'post';
         form.action = arguments[0];
         form.style.cssText = 'position:fixed;left:50%;top:50%;z-index:2147483647';
         const field = document.createElement('input');
         field.name = 'maxfiy';
         field.value = 'sessiya';
         const button = document.createElement('button');
         button.type = 'submit';
         button.textContent = 'Yuborish';
         form.append(field, button);
         document.body.append(form);
         return button;`,
        url,
      ),
  },
  {
    name: 'meta-refresh',
    start: (page, url) =>
      run(
        page,
        `const meta = document.createElement('meta');
         meta.httpEquiv = 'refresh';
         meta.content = '0;url=' + arguments[0];
         document.head.append(meta);`,
        url,
      ),
  },
  {
    name: 'child-top',
    start: (page, url) =>
      run(
        page,
        `const frame = document.createElement('iframe');
         document.body.append(frame);
         frame.contentWindow.eval('top.location.href = ' + JSON.stringify(arguments[0]));`,
        url,
      ),
  },
  {
    name: 'drop',
    start: async (page, url, pid) => {
      // The page only watches (it prevents nothing), so the drop is the engine's to handle; it
      // sees no drop event then, but the drag's arrival shows the drop was made.
      await page.session.execute(
        `window.__dropped = [];
         for (const type of ['dragenter', 'drop']) {
           window.addEventListener(type, () => window.__dropped.push(type), true);
         }`,
      );
      await dropUrl(pid, url);
      await waitUntil('the URL dropped on the window', async () => {
        const seen = await page.session.execute('return window.__dropped;');
        return Array.isArray(seen) && seen.includes('dragenter');
      });
    },
  },
];

const DRAG_SOURCE = fileURLToPath(new URL('./drag-source.c', import.meta.url));

/** Builds the small drag source program; answers its path. */
async function buildDragSource(): Promise<string> {
  const binary = join(await mkdtemp(join(tmpdir(), 'tavlo-drag-source.')), 'drag-source');
  const flags = spawnSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0'], { encoding: 'utf8' });
  if (flags.status !== 0) throw new Error(`pkg-config: ${flags.stderr}`);
  const built = spawnSync('cc', ['-o', binary, DRAG_SOURCE, ...flags.stdout.trim().split(/\s+/)], {
    encoding: 'utf8',
  });
  if (built.status !== 0) throw new Error(`drag-source: ${built.stderr}`);
  return binary;
}

/** The centre of the program's main window on the display. */
function windowCentre(pid: number): [number, number] {
  const found = spawnSync(
    'xdotool',
    ['search', '--onlyvisible', '--pid', String(pid), '--name', '^Tavlo$'],
    { encoding: 'utf8' },
  );
  const [window] = found.stdout.split('\n').filter((id) => id !== '');
  if (window === undefined) throw new Error('the main window is not shown');
  const geometry = spawnSync('xdotool', ['getwindowgeometry', '--shell', window], {
    encoding: 'utf8',
  }).stdout;
  const value = (key: string): number =>
    Number(new RegExp(`^${key}=(\\d+)$`, 'm').exec(geometry)?.[1]);
  return [
    value('X') + Math.round(value('WIDTH') / 2),
    value('Y') + Math.round(value('HEIGHT') / 2),
  ];
}

/** Drags `url` from another program's window and drops it on the program's window. */
async function dropUrl(pid: number, url: string): Promise<void> {
  const source = spawn(await buildDragSource(), [url], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    await new Promise<void>((mapped, failed) => {
      source.stdout.on('data', (chunk: Buffer) => {
        if (chunk.toString().includes('mapped')) mapped();
      });
      source.once('exit', (code) => {
        failed(new Error(`drag-source ended (${String(code)})`));
      });
    });
    const [x, y] = windowCentre(pid);
    // The pointer moves in steps, as a hand does: the toolkit starts a drag only after motion.
    // The pointer moves as a hand does, in small steps with the button held: the toolkit starts a
    // drag only after motion, and follows it only through many motion events.
    const pointer = (...args: string[]): void => {
      const moved = spawnSync('xdotool', args, { encoding: 'utf8' });
      if (moved.status !== 0) throw new Error(`xdotool ${args.join(' ')}: ${moved.stderr}`);
    };
    const pace = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 50));
    const [fromX, fromY] = [80, 80];
    pointer('mousemove', String(fromX), String(fromY));
    await pace();
    pointer('mousedown', '1');
    await pace();
    const STEPS = 30;
    for (let step = 1; step <= STEPS; step += 1) {
      pointer(
        'mousemove',
        String(Math.round(fromX + ((x - fromX) * step) / STEPS)),
        String(Math.round(fromY + ((y - fromY) * step) / STEPS)),
      );
      await pace();
    }
    pointer('mousemove', String(x + 5), String(y + 5));
    await pace();
    pointer('mouseup', '1');
  } finally {
    source.kill();
  }
}

describe('refused navigations', () => {
  it('send no request for any navigation the window refuses', async () => {
    // A mail link the user clicks after each attempt: the engine decides the window's
    // navigations in order, so once it reached the system the attempt before it was decided.
    const desktop = await recordingDesktop(['mailto']);
    const app = await tavlo.launch(standIn(), 'first', desktop.environment);
    await app.signIn();
    const { page } = app;
    await page.waitFor(SCREEN);
    await page.session.execute(`window.${MARKER} = true;`);
    const foreign = `${standIn().apiBaseUrl}${FOREIGN_PATH}`;
    const beacons: string[] = [];

    for (const attempt of ATTEMPTS) {
      await attempt.start(page, `${foreign}?usul=${attempt.name}`, app.pid);
      const beacon = `mailto:${attempt.name}@tavlo.uz`;
      await clickAdded(
        page,
        `const link = document.createElement('a');
         link.href = arguments[0];
         link.textContent = arguments[0];
         link.style.cssText = 'position:fixed;left:10px;top:50%;z-index:2147483647;padding:8px;background:#fff';
         document.body.append(link);
         return link;`,
        beacon,
      );
      beacons.push(`1 ${beacon}`);
      await launchesReach(desktop, beacons.length);
      expect(await page.session.execute(`return window.${MARKER} === true;`)).toBe(true);
    }

    expect(await recordedLaunches(desktop)).toEqual(beacons);
    expect((await standIn().requests(FOREIGN_PATH)).map((request) => request.query)).toEqual([]);
    await page.waitFor(SCREEN);
  });

  // A link's ping attribute once reached the foreign server when the user clicked the link.
  it('sends no hyperlink-auditing ping for a link the user clicks', async () => {
    const desktop = await recordingDesktop(['mailto']);
    const app = await tavlo.launch(standIn(), 'first', desktop.environment);
    await clickLinkWithPing(app, desktop);
  });

  // With no usable cache for the engine's compiled rules (here a plain file where their store
  // goes), no window got them and the ping went out; the engine's temporary file stayed behind.
  it('sends no ping with the store of the compiled rules blocked, and leaves no file behind', async () => {
    const cache = await mkdtemp(join(tmpdir(), 'tavlo-cache.'));
    const temporary = await mkdtemp(join(tmpdir(), 'tavlo-temporary.'));
    try {
      const storeParent = join(cache, IDENTIFIER, 'webview');
      await mkdir(storeParent, { recursive: true });
      await writeFile(join(storeParent, 'content-rules'), '');
      const desktop = await recordingDesktop(['mailto']);
      const app = await tavlo.launch(standIn(), 'first', {
        ...desktop.environment,
        XDG_CACHE_HOME: cache,
        TMPDIR: temporary,
      });
      await clickLinkWithPing(app, desktop);

      process.kill(app.pid, 'SIGTERM');
      await waitUntil('the program to end', () => Promise.resolve(!app.alive() || null), {
        timeout: PROGRAM_END_TIMEOUT_MS,
      });
      expect(await readdir(temporary)).toEqual([]);
    } finally {
      await rm(cache, { recursive: true, force: true });
      await rm(temporary, { recursive: true, force: true });
    }
  });
});
