// The one-to-one call window's page process ends under the program (a crash, the memory limit, a
// kill) while its call rings, or once the call runs. The window brings its page back in a new
// process: the ringing call rings there again, and the running call goes on (the page rejoins its
// media room and keeps the call alive at the service); no second call is placed or answered beside
// it. A page that cannot come back (past the window's budget) leaves nobody in the call: the main
// window, even one whose own page came back meanwhile, hangs it up at once. The driver's session
// ends with any page's process, so what the pages do then is read from the service.
// @runs-alone (e2e/webdriver/run.sh): its call window has the program's time to show itself.
import { describe, expect, it } from 'vitest';
import { waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';
import { roomControl, useMockCaptureDevices } from './call-support';
import {
  BACK_TIMEOUT_MS,
  lastSeq as lastSeqOf,
  postedSince as postedSinceIn,
  signedInCallProgram,
  waitForHangUp,
} from './call-window-program';

const standIn = useStandIn();
const tavlo = useTavlo();

useMockCaptureDevices();

const postedSince = (path: string, seq: number) => postedSinceIn(standIn(), path, seq);
const lastSeq = () => lastSeqOf(standIn());

async function ringAcks(callId: string): Promise<number> {
  return (await standIn().clientEvents()).filter(
    (event) =>
      event.event === 'call.ring_ack' && (event.payload as { callId?: string }).callId === callId,
  ).length;
}

const signedInProgram = () => signedInCallProgram(() => tavlo.launch(standIn()), standIn());

describe('a call window whose page process ends', () => {
  it('rings again while its call rings', async () => {
    const { stop, killCallPage, rung } = await signedInProgram();
    const callId = await rung();
    const acks = await ringAcks(callId);
    const beforeKill = await lastSeq();

    await killCallPage();
    await waitUntil('the page back, ringing again', async () => (await ringAcks(callId)) > acks, {
      timeout: BACK_TIMEOUT_MS,
      stop,
    });
    // Still the same call, ringing: nothing declined, answered or placed.
    const posted = (await standIn().requests('/calls')).filter(
      (request) => request.method === 'POST' && request.seq > beforeKill,
    );
    expect(posted).toEqual([]);
  });

  it('goes on with its call once the call runs', async () => {
    const { stop, killCallPage, rung, answered } = await signedInProgram();
    const callId = await rung();
    await answered(callId);
    const beforeKill = await lastSeq();

    await killCallPage();
    // Two heartbeats from the new page: it is back in the call, and keeps it alive.
    let beats = 0;
    await waitUntil(
      'the page back in the call, keeping it alive',
      async () => {
        beats = (await postedSince(`/calls/${callId}/heartbeat`, beforeKill)).length;
        return beats >= 2;
      },
      { timeout: BACK_TIMEOUT_MS, stop, seen: () => `${String(beats)} heartbeats` },
    );
    await waitUntil('the viewer back in the media room', async () =>
      (await roomControl(standIn().url, 'GET', `members?callId=${callId}`)).includes('u-aziz'),
    );
    // Nothing ended it, nothing answered it again, and no call was placed beside it.
    const posted = (await standIn().requests('/calls')).filter(
      (request) =>
        request.method === 'POST' &&
        request.seq > beforeKill &&
        request.path !== `/calls/${callId}/heartbeat`,
    );
    expect(posted).toEqual([]);
  });

  it('once the main page came back, a call whose window cannot come back is hung up at once', async () => {
    const { stop, killCallPage, killMainPage, rung, answered } = await signedInProgram();
    const callId = await rung();
    await answered(callId);

    // The main page knows the held call only from what it keeps across its own process.
    const beforeMainKill = await lastSeq();
    await killMainPage();
    await waitUntil(
      'the main page back',
      async () =>
        (await standIn().requests()).some(
          (request) =>
            request.seq > beforeMainKill &&
            request.method === 'GET' &&
            request.path === '/chat/conversations',
        ),
      { timeout: BACK_TIMEOUT_MS, stop },
    );
    // The call window's page within its budget (its restarts must fall inside the budget's period,
    // so each kill waits only for the new process).
    for (let round = 0; round < 3; round += 1) await killCallPage();
    // Past it: the window only says its page did not come back, and nobody is in the call.
    const beforeLoss = await lastSeq();
    await killCallPage(true);
    await waitForHangUp(standIn(), callId, beforeLoss, stop);
    // Once, and nothing else ended or answered it.
    const ends = (await standIn().requests(`/calls/${callId}`)).filter(
      (request) =>
        request.method === 'POST' &&
        request.seq > beforeMainKill &&
        request.path !== `/calls/${callId}/heartbeat`,
    );
    expect(ends.map((request) => request.path)).toEqual([`/calls/${callId}/hangup`]);
  });
});
