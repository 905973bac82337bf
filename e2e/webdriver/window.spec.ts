// The main window's own controls in the real program. With no window manager on the virtual
// display, minimising and maximising change nothing that can be seen; what is checked is that the
// commands succeed (no failure notice). Closing hides the window while the program keeps
// running, and a second start of the program brings it back.
import { describe, expect, it } from 'vitest';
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
    const app = await tavlo.launch(standIn());
    await app.signIn();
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
});
