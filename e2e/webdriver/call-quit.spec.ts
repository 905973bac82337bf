// The program quits (SIGTERM, as a desktop logout or `kill` sends it; the tray's "Chiqish" and
// "Yopish" on the main window's lost-page message take the same road) during a call: each call
// window ends its call at the service once before the program ends, within the quit's wait.
// @runs-alone (e2e/webdriver/run.sh): its call windows have the program's time to show themselves.
import { describe, expect, it } from 'vitest';
import type { StandInControl } from '../stand-in/control';
import { waitUntil } from './page';
import { processExists, type RunningTavlo } from './program';
import { useStandIn, useTavlo } from './tavlo';
import { invokeShell, useMockCaptureDevices } from './call-support';
import { callStatus, endsSince, lastSeq, signedInCallProgram } from './call-window-program';

const standIn = useStandIn();
const tavlo = useTavlo();

useMockCaptureDevices();

const GROUP_CALL_WINDOW = 'group-call';
// The quit's wait, a loaded machine's slow end, and the engine's own processes going.
const QUIT_TIMEOUT_MS = 30_000;

/** Ends the program as a logout does, and waits until it is gone. */
async function quit(app: RunningTavlo): Promise<void> {
  process.kill(app.pid, 'SIGTERM');
  await waitUntil('the program to end', () => Promise.resolve(!processExists(app.pid)), {
    timeout: QUIT_TIMEOUT_MS,
  });
}

/** The conversation's running group call, if any, with who is in it. */
async function runningGroupCall(
  control: StandInControl,
): Promise<{ id: string; participants: { identity: string }[] } | null> {
  const running = await fetch(`${control.url}/__control/group-calls/running?conversationId=c-oila`);
  const answer = (await running.json()) as {
    data?: { id: string; participants?: { identity: string }[] } | null;
  };
  return answer.data === undefined || answer.data === null
    ? null
    : { id: answer.data.id, participants: answer.data.participants ?? [] };
}

describe('a quit during a call', () => {
  it('hangs up the running one-to-one call once', async () => {
    const { app, rung, answered } = await signedInCallProgram(
      () => tavlo.launch(standIn()),
      standIn(),
    );
    const callId = await rung();
    await answered(callId);
    const before = await lastSeq(standIn());

    await quit(app);
    // The program is gone: nothing more can reach the service from it.
    expect(await endsSince(standIn(), callId, before)).toEqual([`/calls/${callId}/hangup`]);
    expect(await callStatus(standIn(), callId)).toBe('ENDED');
  });

  it('declines the ringing call once', async () => {
    const program = await signedInCallProgram(() => tavlo.launch(standIn()), standIn());
    const { app, page, main } = program;
    const callId = await program.rung();
    // The call page knows the call before the quit comes.
    const callHandle = (await page.session.windowHandles()).find((handle) => handle !== main);
    if (callHandle === undefined) throw new Error('no call window handle');
    await page.session.switchToWindow(callHandle);
    await page.waitForText('.person-call-status', "Kiruvchi audio qo'ng'iroq");
    const before = await lastSeq(standIn());

    await quit(app);
    expect(await endsSince(standIn(), callId, before)).toEqual([`/calls/${callId}/decline`]);
    expect(await callStatus(standIn(), callId)).toBe('ENDED');
  });

  it('leaves the group call once', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page } = app;
    const main = (await page.session.windowHandles())[0];
    await page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
    await page.waitFor('#conversation-heading', 'Oila');
    await page.clickButton("Guruh audio qo'ng'irog'i");
    await waitUntil('the group-call window', async () => {
      const { value } = await invokeShell(page, 'plugin:window|get_all_windows');
      return Array.isArray(value) && value.includes(GROUP_CALL_WINDOW);
    });
    const callHandle = await waitUntil(
      'the group-call window handle',
      async () => (await page.session.windowHandles()).find((handle) => handle !== main) ?? null,
    );
    await page.session.switchToWindow(callHandle);
    await page.clickButton("Qo'ng'iroqni boshlash");
    await page.button('Chiqish');
    const call = await waitUntil('the viewer in the running call', async () => {
      const running = await runningGroupCall(standIn());
      return running?.participants.some((each) => each.identity === 'u-aziz') === true
        ? running
        : null;
    });
    const before = await lastSeq(standIn());

    await quit(app);
    const leaves = (await standIn().requests(`/calls/group/${call.id}/leave`)).filter(
      (request) => request.method === 'POST' && request.seq > before,
    );
    expect(leaves).toHaveLength(1);
    const after = await runningGroupCall(standIn());
    expect(after?.participants.some((each) => each.identity === 'u-aziz') ?? false).toBe(false);
  });
});
