// A one-to-one call in the real program: the stand-in rings the signed-in viewer, the main window
// opens the call window, which finds the ringing call and shows itself; the call is declined there
// where the driver reaches that window, and otherwise closing the window from the main window
// declines it through the window's own page. Either way the window then ends itself.
import { describe, expect, it } from 'vitest';
import { waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const CALL_WINDOW = 'person-call';

// Runs a shell command from the main window's page and hands back its answer.
const INVOKE = `
  const [key, args, done] = arguments;
  window.__TAVLO_SHELL__.invoke(key, args).then(
    (value) => done({ value }),
    (error) => done({ error: String(error) }),
  );
`;

describe('one-to-one call window', () => {
  it('rings the viewer in its own window and declines the call from there', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page } = app;
    const shell = async (key: string, args: Record<string, unknown> = {}) =>
      (await page.session.executeAsync(INVOKE, key, args)) as { value?: unknown; error?: string };
    const main = (await page.session.windowHandles())[0];

    const rung = (await standIn().ringViewer('u-dilnoza', 'AUDIO')) as { id: string };
    await waitUntil('the call window', async () => {
      const { value } = await shell('plugin:window|get_all_windows');
      return Array.isArray(value) && value.includes(CALL_WINDOW);
    });
    // The window opens hidden; its page shows it once it found the ringing call.
    await waitUntil('the call window to show itself', async () => {
      const { value } = await shell('plugin:window|is_visible', { label: CALL_WINDOW });
      return value === true;
    });
    await waitUntil('the ring acknowledgement', async () =>
      (await standIn().clientEvents()).some(
        (event) =>
          event.event === 'call.ring_ack' &&
          (event.payload as { callId?: string }).callId === rung.id,
      ),
    );
    await page.screenshot('person-call-main-while-ringing');

    const handles = await page.session.windowHandles();
    const callHandle = handles.find((handle) => handle !== main);
    if (callHandle !== undefined) {
      await page.session.switchToWindow(callHandle);
      await page.waitForText('.person-call-status', "Kiruvchi audio qo'ng'iroq");
      await page.screenshot('person-call-window-ringing');
      // The virtual session has no microphone to answer with: the call is declined here.
      await page.clickButton('Rad etish');
      await waitUntil('the decline at the service', async () =>
        (await standIn().requests(`/calls/${rung.id}/decline`)).some((r) => r.method === 'POST'),
      );
      if (main !== undefined) await page.session.switchToWindow(main);
    } else {
      // The driver reaches only the main window: close the call window from there. Its page
      // holds the close, declines the ringing call and then lets the window go.
      expect((await shell('plugin:window|close', { label: CALL_WINDOW })).error).toBeUndefined();
      await waitUntil('the decline at the service', async () =>
        (await standIn().requests(`/calls/${rung.id}/decline`)).some((r) => r.method === 'POST'),
      );
    }
    await waitUntil('the call window to be gone', async () => {
      const { value } = await shell('plugin:window|get_all_windows');
      return Array.isArray(value) && !value.includes(CALL_WINDOW);
    });
    await page.waitForNone('.person-call-window-dock');
  });
});
