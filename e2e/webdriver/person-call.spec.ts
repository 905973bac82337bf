// A one-to-one call in the real program: the stand-in rings the signed-in viewer, the main window
// opens the call window, which finds the ringing call and shows itself. The viewer answers there
// with the engine's stand-in microphone (the program runs with its test-only mock capture devices),
// the call goes active, and hanging up ends it at the service and ends the window. Where the
// driver cannot reach the call window, closing it from the main window declines the call through
// the window's own page instead.
// @runs-alone (e2e/webdriver/run.sh): its call window has the program's time to show itself.
import { describe, expect, it } from 'vitest';
import { waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';
import { invokeShell, useMockCaptureDevices, roomControl } from './call-support';

const standIn = useStandIn();
const tavlo = useTavlo();

const CALL_WINDOW = 'person-call';

useMockCaptureDevices();

const posted = async (path: string) =>
  (await standIn().requests(path)).some((request) => request.method === 'POST');

describe('one-to-one call window', () => {
  it('rings the viewer in its own window, answers there and hangs up', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page } = app;
    const shell = (key: string, args: Record<string, unknown> = {}) => invokeShell(page, key, args);
    const main = (await page.session.windowHandles())[0];
    const focusedLabel = async () =>
      String(
        await page.session.execute(
          "const a = document.activeElement; return a === null || a === document.body ? 'body' : a.getAttribute('aria-label') ?? '';",
        ),
      );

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
      // The keyboard starts on the answer, and moves to the hang-up once the answer is gone.
      await waitUntil(
        'the focus on the answer',
        async () => (await focusedLabel()) === "Javob: Qo'ng'iroqni qabul qilish",
      );
      await page.screenshot('person-call-window-ringing');
      await page.clickButton("Javob: Qo'ng'iroqni qabul qilish");
      await waitUntil('the answer at the service', () => posted(`/calls/${rung.id}/accept`));
      // Dilnoza's side of the media room, once the viewer is in it.
      await waitUntil('the viewer in the media room', async () =>
        (await roomControl(standIn().url, 'GET', `members?callId=${rung.id}`)).includes('u-aziz'),
      );
      await roomControl(standIn().url, 'POST', 'script', {
        callId: rung.id,
        script: { type: 'peer-joined', identity: 'u-dilnoza', name: 'Dilnoza Yusupova' },
      });
      await page.waitFor('.person-call-overlay[data-phase="active"]');
      await waitUntil(
        'the focus on the hang-up',
        async () => (await focusedLabel()) === 'Yakunlash',
      );
      // The running time shows once the call is active.
      await waitUntil('the call timer', async () =>
        /^\d{2}:\d{2}/.test(
          String(
            await page.session.execute(
              "return document.querySelector('.person-call-status')?.textContent ?? '';",
            ),
          ),
        ),
      );
      await waitUntil('a heartbeat', () => posted(`/calls/${rung.id}/heartbeat`));
      await page.screenshot('person-call-window-active');
      await page.clickButton('Yakunlash');
      await waitUntil('the hang-up at the service', () => posted(`/calls/${rung.id}/hangup`));
      expect(await posted(`/calls/${rung.id}/decline`)).toBe(false);
      if (main !== undefined) await page.session.switchToWindow(main);
    } else {
      // The driver reaches only the main window: close the call window from there. Its page
      // holds the close, declines the ringing call and then lets the window go.
      expect((await shell('plugin:window|close', { label: CALL_WINDOW })).error).toBeUndefined();
      await waitUntil('the decline at the service', () => posted(`/calls/${rung.id}/decline`));
    }
    await waitUntil('the call window to be gone', async () => {
      const { value } = await shell('plugin:window|get_all_windows');
      return Array.isArray(value) && !value.includes(CALL_WINDOW);
    });
    await page.waitForNone('.person-call-window-dock');
  });
});
