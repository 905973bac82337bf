// A group call in the real program: the conversation header of "Oila" asks for an audio call, the
// main window opens the `group-call` window with its title and size, the viewer starts the call
// there with the engine's stand-in microphone, and closing the window from the main window leaves
// the call at the service before the window goes.
// @runs-alone (e2e/webdriver/run.sh): its call window has the program's time to show itself.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { describe, expect, it } from 'vitest';
import { waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';
import { invokeShell, useMockCaptureDevices } from './call-support';

const standIn = useStandIn();
const tavlo = useTavlo();
const run = promisify(execFile);

const CALL_WINDOW = 'group-call';
const TITLE = 'Tavlo · Oila';

useMockCaptureDevices();

/** The X window's size as the display server has it, found by its title. */
async function windowSize(title: string): Promise<{ width: number; height: number } | null> {
  try {
    const { stdout } = await run('xwininfo', ['-name', title]);
    const width = /Width:\s+(\d+)/.exec(stdout)?.[1];
    const height = /Height:\s+(\d+)/.exec(stdout)?.[1];
    return width === undefined || height === undefined
      ? null
      : { width: Number(width), height: Number(height) };
  } catch {
    return null;
  }
}

const posted = async (suffix: string) =>
  (await standIn().requests('/calls/group/')).filter(
    (request) => request.method === 'POST' && request.path.endsWith(suffix),
  );

describe('group call window', () => {
  it('opens from the header with its title and size, and leaves the call when closed', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page } = app;
    const shell = (key: string, args: Record<string, unknown> = {}) => invokeShell(page, key, args);
    const main = (await page.session.windowHandles())[0];

    await page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
    await page.waitFor('#conversation-heading', 'Oila');
    await page.clickButton("Guruh audio qo'ng'irog'i");
    await waitUntil('the group-call window', async () => {
      const { value } = await shell('plugin:window|get_all_windows');
      return Array.isArray(value) && value.includes(CALL_WINDOW);
    });
    const size = await waitUntil('the window on the display', () => windowSize(TITLE));
    expect(size).toEqual({ width: 1020, height: 720 });
    await page.waitForText('.group-call-launcher-dock span', "Guruh qo'ng'irog'i boshqa oynada");
    await page.screenshot('group-call-main-dock');

    const callHandle = (await page.session.windowHandles()).find((handle) => handle !== main);
    let callId: string | null = null;
    if (callHandle !== undefined) {
      await page.session.switchToWindow(callHandle);
      await page.clickButton("Qo'ng'iroqni boshlash");
      await page.button('Chiqish');
      await page.screenshot('group-call-window-in-call');
      const [started] = await waitUntil('the start at the service', async () => {
        const found = await posted('/conversations/c-oila');
        return found.length > 0 ? found : null;
      });
      expect(started?.body).toEqual({ kind: 'AUDIO' });
      callId = await waitUntil('the running call', async () => {
        const running = await fetch(
          `${standIn().url}/__control/group-calls/running?conversationId=c-oila`,
        );
        const answer = (await running.json()) as { data?: { id?: string } | null };
        return answer.data?.id ?? null;
      });
      if (main !== undefined) await page.session.switchToWindow(main);
    }

    // Closing from the main window goes through the window's own page, which leaves first.
    expect((await shell('plugin:window|close', { label: CALL_WINDOW })).error).toBeUndefined();
    if (callId !== null) {
      await waitUntil('the leave at the service', async () =>
        (await posted(`/${callId}/leave`)).length > 0 ? true : null,
      );
    }
    await waitUntil('the group-call window to be gone', async () => {
      const { value } = await shell('plugin:window|get_all_windows');
      return Array.isArray(value) && !value.includes(CALL_WINDOW);
    });
    await page.waitForNone('.group-call-launcher-dock');
  });
});
