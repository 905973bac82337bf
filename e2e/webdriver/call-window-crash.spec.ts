// The one-to-one call window's page process ends under the program (a crash, the memory limit, a
// kill) while its call rings, or once the call runs. The window brings its page back in a new
// process: the ringing call rings there again, and the running call goes on (the page rejoins its
// media room and keeps the call alive at the service); no second call is placed or answered beside
// it. A page that cannot come back (past the window's budget) leaves nobody in the call: the main
// window, even one whose own page came back meanwhile, hangs it up at once. The driver's session
// ends with any page's process, so what the pages do then is read from the service.
// @runs-alone (e2e/webdriver/run.sh): its call window has the program's time to show itself.
import { describe, expect, it } from 'vitest';
import type { LoggedRequest } from '../stand-in/control-context';
import { waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';
import { webProcesses } from './web-processes';
import { invokeShell, useMockCaptureDevices, roomControl } from './call-support';

const standIn = useStandIn();
const tavlo = useTavlo();

const CALL_WINDOW = 'person-call';
// A new process, a page load and the start from the stored session, on a loaded machine.
const BACK_TIMEOUT_MS = 90_000;

useMockCaptureDevices();

/** The POSTs to `path` the stand-in logged after `seq`. */
async function postedSince(path: string, seq: number): Promise<LoggedRequest[]> {
  return (await standIn().requests(path)).filter(
    (request) => request.method === 'POST' && request.path === path && request.seq > seq,
  );
}

async function lastSeq(): Promise<number> {
  return Math.max(0, ...(await standIn().requests()).map((request) => request.seq));
}

async function ringAcks(callId: string): Promise<number> {
  return (await standIn().clientEvents()).filter(
    (event) =>
      event.event === 'call.ring_ack' && (event.payload as { callId?: string }).callId === callId,
  ).length;
}

/** The program signed in, with what a test needs to ring it and kill its call window's page. */
async function signedInProgram() {
  const app = await tavlo.launch(standIn());
  await app.signIn();
  const { page } = app;
  // Taken while the main window is the only one.
  const main = (await page.session.windowHandles())[0];
  const shell = (key: string, args: Record<string, unknown> = {}) => invokeShell(page, key, args);
  const stop = () => (app.alive() ? null : 'the program has ended');
  // The main window's page process; every later one is the call window's.
  let mainProcesses = webProcesses(app.pid);
  const callWindowProcesses = () =>
    webProcesses(app.pid).filter((pid) => !mainProcesses.includes(pid));

  /** Kills the call window's page process; unless `lost`, waits for a new one in its place. */
  const killCallPage = async (lost = false): Promise<void> => {
    const killed = callWindowProcesses();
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

  /** Kills the main window's page process and waits for a new one in its place. */
  const killMainPage = async (): Promise<void> => {
    const killed = mainProcesses;
    const calls = callWindowProcesses();
    for (const pid of killed) process.kill(pid, 'SIGKILL');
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
  };

  /** Dilnoza rings the viewer; answers the call once its window shows it ringing. */
  const rung = async (): Promise<string> => {
    const { id } = (await standIn().ringViewer('u-dilnoza', 'AUDIO')) as { id: string };
    await waitUntil('the call window to show itself', async () => {
      const { value } = await shell('plugin:window|is_visible', { label: CALL_WINDOW });
      return value === true;
    });
    await waitUntil('the ring acknowledged', async () => (await ringAcks(id)) > 0);
    return id;
  };
  /** Answers the ringing call in its window, with Dilnoza in the room; back on the main window. */
  const answered = async (callId: string): Promise<void> => {
    const callHandle = (await page.session.windowHandles()).find((handle) => handle !== main);
    if (main === undefined || callHandle === undefined) throw new Error('no call window handle');
    await page.session.switchToWindow(callHandle);
    await page.waitForText('.person-call-status', "Kiruvchi audio qo'ng'iroq");
    await page.clickButton("Javob: Qo'ng'iroqni qabul qilish");
    await waitUntil('the viewer in the media room', async () =>
      (await roomControl(standIn().url, 'GET', `members?callId=${callId}`)).includes('u-aziz'),
    );
    await roomControl(standIn().url, 'POST', 'script', {
      callId,
      script: { type: 'peer-joined', identity: 'u-dilnoza', name: 'Dilnoza Yusupova' },
    });
    await page.waitFor('.person-call-overlay[data-phase="active"]');
    await page.session.switchToWindow(main);
    await page.waitForText('.person-call-window-dock span', "Qo'ng'iroq boshqa oynada");
  };
  return { app, page, stop, killCallPage, killMainPage, rung, answered };
}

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
    await waitUntil(
      'the call hung up by the main window',
      async () => (await postedSince(`/calls/${callId}/hangup`, beforeLoss)).length > 0,
      { timeout: BACK_TIMEOUT_MS, stop },
    );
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
