// The main window's own controls in the real program. With no window manager on the virtual
// display, minimising and maximising change nothing that can be seen; what is checked is that the
// commands succeed (no failure notice). While a notification-area host shows the tray icon,
// closing hides the window while the program keeps running, and a second start of the program
// brings it back; with no host, closing ends the program, which would otherwise run on unseen.
import { spawn, type ChildProcess } from 'node:child_process';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { waitUntil } from './page';
import {
  mainWindowShown,
  SIGNED_IN_SHELL,
  startPlainly,
  useStandIn,
  useTavlo,
  type RunningTavlo,
} from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const CONTROLS = '.title-bar .window-controls';
const CONTROL_FAILED = "Oyna boshqaruvini bajarib bo'lmadi";
const VISIBILITY = 'return document.visibilityState;';

const TRAY_HOST = fileURLToPath(new URL('./tray-host.py', import.meta.url));
const HOST_LINE_TIMEOUT_MS = 30_000;

/** A notification-area host on the session's bus, with the lines it has printed so far. */
interface TrayHost {
  readonly process: ChildProcess;
  readonly lines: string[];
}

let trayHost: TrayHost | undefined;

afterEach(() => {
  trayHost?.process.kill();
  trayHost = undefined;
});

async function startTrayHost(): Promise<TrayHost> {
  const child = spawn('/usr/bin/python3', [TRAY_HOST], { stdio: ['ignore', 'pipe', 'inherit'] });
  const host: TrayHost = { process: child, lines: [] };
  trayHost = host;
  createInterface({ input: child.stdout }).on('line', (line) => host.lines.push(line));
  await hostPrinted(host, 'ready');
  return host;
}

async function hostPrinted(host: TrayHost, line: string): Promise<void> {
  await waitUntil(
    `the tray host to print "${line}"`,
    () => Promise.resolve(host.lines.includes(line)),
    { timeout: HOST_LINE_TIMEOUT_MS },
  );
}

async function failureShown(app: RunningTavlo): Promise<boolean> {
  const text = await app.session.execute('return document.body.textContent;');
  return String(text).includes(CONTROL_FAILED);
}

describe('main window', () => {
  it('minimises and maximises through its title bar without a failure', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();

    await app.page.clickAndAwaitAction('Kichraytirish', CONTROLS);
    expect(await failureShown(app)).toBe(false);
    await app.page.clickAndAwaitAction('Kattalashtirish', CONTROLS);
    expect(await failureShown(app)).toBe(false);
    expect(app.alive()).toBe(true);
    expect(mainWindowShown(app.pid)).toBe(true);
  });

  it('hides on close and keeps running, and a second start brings it back', async () => {
    const host = await startTrayHost();
    const app = await tavlo.launch(standIn());
    await app.signIn();
    await hostPrinted(host, 'registered');
    expect(mainWindowShown(app.pid)).toBe(true);

    await app.page.clickAndAwaitAction('Yopish', CONTROLS, (button) =>
      app.pressWithPointer(button),
    );
    expect(await failureShown(app)).toBe(false);
    await waitUntil('the main window to be hidden', () =>
      Promise.resolve(!mainWindowShown(app.pid)),
    );
    await app.page.waitForValue('the page to be hidden', VISIBILITY, 'hidden');
    expect(app.alive()).toBe(true);

    // A second start hands over to the running program and ends at once.
    expect(await startPlainly()).toBe(0);
    await waitUntil('the main window to be shown again', () =>
      Promise.resolve(mainWindowShown(app.pid)),
    );
    await app.page.waitForValue('the page to be visible', VISIBILITY, 'visible');
    await app.page.waitFor(SIGNED_IN_SHELL);
    expect(app.alive()).toBe(true);
    await app.page.screenshot('window-back-after-second-start');
  });

  it('ends the program on close when no notification-area host shows its tray icon', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    expect(mainWindowShown(app.pid)).toBe(true);

    // The page ends with the program, so no action of its is awaited.
    await app.pressWithPointer(await app.page.button('Yopish', CONTROLS));
    await waitUntil('the program to end', () => Promise.resolve(!app.alive()));
  });
});
