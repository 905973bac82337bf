// A navigation the window refuses is refused before its request leaves: each of these once
// reached the foreign server (a form's fields included) and was only kept from the window when
// the answer came. Counted at the foreign listener, which must see none of them.
import { describe, expect, it } from 'vitest';
import { WebDriverSession } from './client';
import { waitUntil, type Page } from './page';
import { recordedLaunches, useRecordingDesktops, type Desktop } from './recording-desktop';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();
const recordingDesktop = useRecordingDesktops();

const FOREIGN_PATH = '/begona-sahifa';
const SCREEN = '.desktop-shell';
const MARKER = '__stillTheSamePage';

interface Attempt {
  readonly name: string;
  /** Starts the navigation to `url` in `page`. */
  readonly start: (page: Page, url: string) => Promise<void>;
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
];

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
      await attempt.start(page, `${foreign}?usul=${attempt.name}`);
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
});
