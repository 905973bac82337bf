// A one-to-one call's window and the main window's page come and go in any order: the call is
// answered while the main page is away, or the call window's page is lost while the main page comes
// back. The main page learns what the call window holds, and whether its page is lost, from the
// shell when it returns, so a call nobody is left in is hung up once and the dock says so. Pages
// are killed for real; what they do is read from the service, and what the main page shows from
// its returned page.
// @runs-alone (e2e/webdriver/run.sh): its call window has the program's time to show itself.
import { describe, expect, it } from 'vitest';
import { waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';
import { useMockCaptureDevices } from './call-support';
import {
  BACK_TIMEOUT_MS,
  callWritesSince,
  lastSeq,
  postedSince,
  signedInCallProgram,
  waitForHangUp,
} from './call-window-program';

const standIn = useStandIn();
const tavlo = useTavlo();

const BOOTSTRAP = '/desktop/bootstrap';
const CHAT_LIST = '/chat/conversations';
// The main page's start is held this long at the service, so that what the test does meanwhile
// happens while no main page runs.
const MAIN_AWAY_MS = 6_000;
// The call window answers this long after it is told, while the main page is away.
const ANSWER_DELAY_MS = 4_000;
// The call window's page comes back this many times within its budget; the next loss is final.
const PAGE_RESTARTS = 3;

useMockCaptureDevices();

async function signedInProgram() {
  const program = await signedInCallProgram(() => tavlo.launch(standIn()), standIn());
  const { page, stop } = program;

  /**
   * Kills the main window's page process with its next start held at the service; `meanwhile`
   * runs while no main page runs, with the call window's page processes as they were before.
   * Resolves once the new main page has drawn its chat list.
   */
  const mainPageAway = async (meanwhile: (calls: number[]) => Promise<void>): Promise<void> => {
    await standIn().script({ method: 'GET', path: BOOTSTRAP, delayMs: MAIN_AWAY_MS });
    const beforeKill = await lastSeq(standIn());
    await program.killMainPage(meanwhile);
    await waitUntil(
      'the main page back',
      async () =>
        (await standIn().requests(CHAT_LIST)).some(
          (request) => request.seq > beforeKill && request.method === 'GET',
        ),
      { timeout: BACK_TIMEOUT_MS, stop },
    );
  };

  /** The window handle that is not `besides`. */
  const otherHandle = async (besides: string | undefined): Promise<string> => {
    const handle = (await page.session.windowHandles()).find((candidate) => candidate !== besides);
    if (handle === undefined) throw new Error('no other window handle');
    return handle;
  };

  /**
   * What would bring a second end: a main page that starts again reads the shell's record; it
   * sends nothing more for a call the service has ended.
   */
  const settledOnce = async (callId: string): Promise<void> => {
    const beforeAgain = await lastSeq(standIn());
    const earlierSockets = new Set((await standIn().sockets()).map((socket) => socket.id));
    await mainPageAway(() => Promise.resolve());
    // The new page's socket comes up after its call drivers started, which read the record first.
    await waitUntil(
      "the returned main page's socket",
      async () =>
        (await standIn().sockets()).some(
          (socket) => socket.userId === 'u-aziz' && !earlierSockets.has(socket.id),
        ),
      { timeout: BACK_TIMEOUT_MS, stop },
    );
    // The new page may look at the call when it came back before the record was settled; it
    // must not end it again.
    expect(await callWritesSince(standIn(), callId, beforeAgain)).toEqual([]);
  };

  return { ...program, settledOnce, mainPageAway, otherHandle };
}

describe('a call window and a main page that come and go', () => {
  it('a call answered while the main page was away is hung up once its window is lost after the main page came back', async () => {
    const program = await signedInProgram();
    const { page, main, stop } = program;
    const callId = await program.rung();
    await page.session.switchToWindow(await program.otherHandle(main));
    await page.waitForText('.person-call-status', "Kiruvchi audio qo'ng'iroq");
    const beforeAway = await lastSeq(standIn());

    // The call window's own page answers a moment after it is told, once the main page died. It
    // is told before: the driver's session may hang on a command while a page's process is down.
    // Both instants on the steady clock: only the span between them counts.
    const told = performance.now();
    await page.session.execute(`
      setTimeout(() => {
        const button = [...document.querySelectorAll('button')].find(
          (candidate) => candidate.getAttribute('aria-label') === "Javob: Qo'ng'iroqni qabul qilish" ||
            candidate.textContent.trim() === "Javob: Qo'ng'iroqni qabul qilish",
        );
        button?.click();
      }, ${String(ANSWER_DELAY_MS)});
    `);
    let killed = Infinity;
    await program.mainPageAway(async () => {
      killed = performance.now();
      await waitUntil(
        'the call answered',
        async () =>
          (await postedSince(standIn(), `/calls/${callId}/accept`, beforeAway)).length > 0,
        { timeout: BACK_TIMEOUT_MS, stop },
      );
    });
    expect(killed - told, 'the main page killed before the call window answered').toBeLessThan(
      ANSWER_DELAY_MS,
    );
    // Answered before the main page drew anything: only the shell kept that the window holds it.
    const accept = (await postedSince(standIn(), `/calls/${callId}/accept`, beforeAway))[0];
    const mainBack = (await standIn().requests(CHAT_LIST)).find(
      (request) => request.seq > beforeAway && request.method === 'GET',
    );
    expect(accept?.seq).toBeLessThan(mainBack?.seq ?? 0);
    await program.peerJoins(callId);

    for (let round = 0; round < PAGE_RESTARTS; round += 1) await program.killCallPage();
    const beforeLoss = await lastSeq(standIn());
    await program.killCallPage(true);
    await waitForHangUp(standIn(), callId, beforeLoss, stop);
    await program.settledOnce(callId);
    expect(await callWritesSince(standIn(), callId, beforeAway)).toEqual([
      `/calls/${callId}/accept`,
      `/calls/${callId}/hangup`,
    ]);
  });

  it("a call whose window's last page dies while the main page comes back is hung up once", async () => {
    const program = await signedInProgram();
    const { stop } = program;
    const callId = await program.rung();
    await program.answered(callId);
    const beforeEnd = await lastSeq(standIn());

    for (let round = 0; round < PAGE_RESTARTS; round += 1) await program.killCallPage();
    await program.mainPageAway(async (calls) => {
      await program.killCallPage(true, calls);
    });
    await waitForHangUp(standIn(), callId, beforeEnd, stop);
    await program.settledOnce(callId);
    expect(await callWritesSince(standIn(), callId, beforeEnd)).toEqual([
      `/calls/${callId}/hangup`,
    ]);
  });
});
