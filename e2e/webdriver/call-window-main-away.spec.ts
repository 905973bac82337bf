// A one-to-one call's window and the main window's page come and go in any order: the call is
// answered while the main page is away, or the call window's page is lost while the main page comes
// back. The main page learns what the call window holds, and whether its page is lost, from the
// shell when it returns, so a call nobody is left in is hung up once and the dock says so. Pages
// are killed for real; what they do is read from the service, and what the main page shows from
// its returned page.
// @runs-alone (e2e/webdriver/run.sh): its call window has the program's time to show itself.
import { describe, expect, it } from 'vitest';
import type { LoggedRequest } from '../stand-in/control-context';
import { waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';
import { webProcesses } from './web-processes';
import { invokeShell, roomControl, useMockCaptureDevices } from './call-support';

const standIn = useStandIn();
const tavlo = useTavlo();

const CALL_WINDOW = 'person-call';
const BOOTSTRAP = '/desktop/bootstrap';
const CHAT_LIST = '/chat/conversations';
const DOCK_TEXT = '.person-call-window-dock span';
const RING_TIMEOUT_MS = 90_000;
// A new process, a page load and the start from the stored session, on a loaded machine.
const BACK_TIMEOUT_MS = 90_000;
// The main page's start is held this long at the service, so that what the test does meanwhile
// happens while no main page runs.
const MAIN_AWAY_MS = 6_000;
// The call window's page comes back this many times within its budget; the next loss is final.
const PAGE_RESTARTS = 3;

useMockCaptureDevices();

async function lastSeq(): Promise<number> {
  return Math.max(0, ...(await standIn().requests()).map((request) => request.seq));
}

/** The POSTs to `path` the stand-in logged after `seq`. */
async function postedSince(path: string, seq: number): Promise<LoggedRequest[]> {
  return (await standIn().requests(path)).filter(
    (request) => request.method === 'POST' && request.path === path && request.seq > seq,
  );
}

/** Every request ending the call or answering it again since `seq` (heartbeats aside). */
async function endsSince(callId: string, seq: number): Promise<string[]> {
  return (await standIn().requests(`/calls/${callId}`))
    .filter(
      (request) =>
        request.method === 'POST' &&
        request.seq > seq &&
        request.path !== `/calls/${callId}/heartbeat`,
    )
    .map((request) => request.path);
}

async function ringAcks(callId: string): Promise<number> {
  return (await standIn().clientEvents()).filter(
    (event) =>
      event.event === 'call.ring_ack' && (event.payload as { callId?: string }).callId === callId,
  ).length;
}

async function signedInProgram() {
  const app = await tavlo.launch(standIn());
  await app.signIn();
  const { page } = app;
  const stop = () => (app.alive() ? null : 'the program has ended');
  // Taken while the main window is the only one.
  let mainProcesses = webProcesses(app.pid);
  const callWindowProcesses = () =>
    webProcesses(app.pid).filter((pid) => !mainProcesses.includes(pid));

  /**
   * Kills the call window's page process (`killed`, when taken earlier); unless `lost`, waits for
   * a new one in its place.
   */
  const killCallPage = async (lost = false, killed = callWindowProcesses()): Promise<void> => {
    expect(killed.length).toBeGreaterThan(0);
    for (const pid of killed) process.kill(pid, 'SIGKILL');
    if (lost) return;
    let seen: number[] = [];
    await waitUntil(
      'a new page process for the call window',
      () => {
        seen = callWindowProcesses();
        return Promise.resolve(seen.length > 0 && !seen.some((pid) => killed.includes(pid)));
      },
      { timeout: BACK_TIMEOUT_MS, stop, seen: () => JSON.stringify({ killed, seen }) },
    );
  };

  /**
   * Kills the main window's page process with its next start held at the service; `meanwhile`
   * runs while no main page runs, with the call window's page processes as they were before (a
   * process taken later may be the main window's new one). Resolves once the new main page has
   * drawn its chat list.
   */
  const mainPageAway = async (meanwhile: (calls: number[]) => Promise<void>): Promise<void> => {
    await standIn().script({ method: 'GET', path: BOOTSTRAP, delayMs: MAIN_AWAY_MS });
    const killed = mainProcesses;
    const calls = callWindowProcesses();
    const beforeKill = await lastSeq();
    for (const pid of killed) process.kill(pid, 'SIGKILL');
    await meanwhile(calls);
    let seen: number[] = [];
    await waitUntil(
      'a new page process for the main window',
      () => {
        seen = webProcesses(app.pid).filter((pid) => !killed.includes(pid) && !calls.includes(pid));
        return Promise.resolve(seen.length > 0);
      },
      { timeout: BACK_TIMEOUT_MS, stop, seen: () => JSON.stringify({ killed, calls, seen }) },
    );
    mainProcesses = seen;
    await waitUntil(
      'the main page back',
      async () =>
        (await standIn().requests(CHAT_LIST)).some(
          (request) => request.seq > beforeKill && request.method === 'GET',
        ),
      { timeout: BACK_TIMEOUT_MS, stop },
    );
  };

  /** Dilnoza rings the viewer; resolves once the call window shows it ringing. */
  const rung = async (): Promise<string> => {
    const { id } = (await standIn().ringViewer('u-dilnoza', 'AUDIO')) as { id: string };
    await waitUntil(
      'the call window to show itself',
      async () => {
        const { value } = await invokeShell(page, 'plugin:window|is_visible', {
          label: CALL_WINDOW,
        });
        return value === true;
      },
      { timeout: RING_TIMEOUT_MS, stop },
    );
    await waitUntil('the ring acknowledged', async () => (await ringAcks(id)) > 0, {
      timeout: RING_TIMEOUT_MS,
      stop,
    });
    return id;
  };

  /** The window handle that is not `besides`. */
  const otherHandle = async (besides: string | undefined): Promise<string> => {
    const handle = (await page.session.windowHandles()).find((candidate) => candidate !== besides);
    if (handle === undefined) throw new Error('no other window handle');
    return handle;
  };

  /** Dilnoza joins the media room once the viewer is in it. */
  const peerJoins = async (callId: string): Promise<void> => {
    await waitUntil(
      'the viewer in the media room',
      async () =>
        (await roomControl(standIn().url, 'GET', `members?callId=${callId}`)).includes('u-aziz'),
      { timeout: BACK_TIMEOUT_MS, stop },
    );
    await roomControl(standIn().url, 'POST', 'script', {
      callId,
      script: { type: 'peer-joined', identity: 'u-dilnoza', name: 'Dilnoza Yusupova' },
    });
  };

  /**
   * What would bring a second end: a main page that starts again reads the shell's record. Once the
   * service had the call ended the record was settled, so the new page does not even look at it.
   */
  const settledOnce = async (callId: string): Promise<void> => {
    const beforeAgain = await lastSeq();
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
    const looked = (await standIn().requests(`/calls/${callId}`)).filter(
      (request) =>
        request.seq > beforeAgain &&
        request.method === 'GET' &&
        request.path === `/calls/${callId}`,
    );
    expect(looked).toEqual([]);
  };

  return {
    page,
    settledOnce,
    stop,
    killCallPage,
    mainPageAway,
    rung,
    otherHandle,
    peerJoins,
  };
}

describe('a call window and a main page that come and go', () => {
  it('a call answered while the main page was away is hung up once its window is lost after the main page came back', async () => {
    const program = await signedInProgram();
    const { page, stop } = program;
    const main = (await page.session.windowHandles())[0];
    const callId = await program.rung();
    await page.session.switchToWindow(await program.otherHandle(main));
    await page.waitForText('.person-call-status', "Kiruvchi audio qo'ng'iroq");
    const beforeAway = await lastSeq();

    await program.mainPageAway(async () => {
      // The call window's own page answers, half a second after the main page died.
      await page.session.execute(`
        setTimeout(() => {
          const button = [...document.querySelectorAll('button')].find(
            (candidate) => candidate.getAttribute('aria-label') === "Javob: Qo'ng'iroqni qabul qilish" ||
              candidate.textContent.trim() === "Javob: Qo'ng'iroqni qabul qilish",
          );
          button?.click();
        }, 500);
      `);
      await waitUntil(
        'the call answered',
        async () => (await postedSince(`/calls/${callId}/accept`, beforeAway)).length > 0,
        { timeout: BACK_TIMEOUT_MS, stop },
      );
    });
    // Answered before the main page drew anything: only the shell kept that the window holds it.
    const accept = (await postedSince(`/calls/${callId}/accept`, beforeAway))[0];
    const mainBack = (await standIn().requests(CHAT_LIST)).find(
      (request) => request.seq > beforeAway && request.method === 'GET',
    );
    expect(accept?.seq).toBeLessThan(mainBack?.seq ?? 0);
    await program.peerJoins(callId);

    for (let round = 0; round < PAGE_RESTARTS; round += 1) await program.killCallPage();
    const beforeLoss = await lastSeq();
    await program.killCallPage(true);
    await waitUntil(
      'the call hung up by the main window',
      async () => (await postedSince(`/calls/${callId}/hangup`, beforeLoss)).length > 0,
      { timeout: BACK_TIMEOUT_MS, stop },
    );
    await program.settledOnce(callId);
    expect(await endsSince(callId, beforeAway)).toEqual([
      `/calls/${callId}/accept`,
      `/calls/${callId}/hangup`,
    ]);
  });

  it("a call whose window's last page dies while the main page comes back is hung up once", async () => {
    const program = await signedInProgram();
    const { page, stop } = program;
    const main = (await page.session.windowHandles())[0];
    const callId = await program.rung();
    await page.session.switchToWindow(await program.otherHandle(main));
    await page.waitForText('.person-call-status', "Kiruvchi audio qo'ng'iroq");
    await page.clickButton("Javob: Qo'ng'iroqni qabul qilish");
    await program.peerJoins(callId);
    await page.waitFor('.person-call-overlay[data-phase="active"]');
    if (main === undefined) throw new Error('no main window handle');
    await page.session.switchToWindow(main);
    await page.waitForText(DOCK_TEXT, "Qo'ng'iroq boshqa oynada");
    const beforeEnd = await lastSeq();

    for (let round = 0; round < PAGE_RESTARTS; round += 1) await program.killCallPage();
    await program.mainPageAway(async (calls) => {
      await program.killCallPage(true, calls);
    });
    await waitUntil(
      'the call hung up by the main window',
      async () => (await postedSince(`/calls/${callId}/hangup`, beforeEnd)).length > 0,
      { timeout: BACK_TIMEOUT_MS, stop },
    );
    await program.settledOnce(callId);
    expect(await endsSince(callId, beforeEnd)).toEqual([`/calls/${callId}/hangup`]);
  });
});
