// The real program signed in with what the call-window files need around a one-to-one call: the
// stand-in rings the viewer, the call is answered in its window, a window's page process is
// killed for real, and what became of the call is read from the service (the driver's session
// ends with any page's process). Also the display's own close of a window (WM_DELETE_WINDOW, as
// a window manager's close button sends it) and the program's end by SIGTERM.
import { spawnSync } from 'node:child_process';
import type { StandInControl } from '../stand-in/control';
import type { LoggedRequest } from '../stand-in/control-context';
import { waitUntil } from './page';
import type { RunningTavlo } from './program';
import { invokeShell, roomControl } from './call-support';
import { killWebProcess, pastLaunch, webProcesses } from './web-processes';

export const PERSON_CALL_WINDOW = 'person-call';
/** The call window's title is "Tavlo · Qo'ng'iroq"; the main window's is "Tavlo". */
const PERSON_CALL_TITLE = "Qo'ng'iroq";
// A new process, a page load and the start from the stored session, on a loaded machine.
export const BACK_TIMEOUT_MS = 90_000;
// A ring reaches a shown call window within this, on a loaded machine.
const RING_TIMEOUT_MS = 90_000;

/** The POSTs to `path` the stand-in logged after `seq`. */
export async function postedSince(
  standIn: StandInControl,
  path: string,
  seq: number,
): Promise<LoggedRequest[]> {
  return (await standIn.requests(path)).filter(
    (request) => request.method === 'POST' && request.path === path && request.seq > seq,
  );
}

/** Every POST on the call `callId` but its heartbeats (answers and ends) logged after `seq`. */
export async function callWritesSince(
  standIn: StandInControl,
  callId: string,
  seq: number,
): Promise<string[]> {
  return (await standIn.requests(`/calls/${callId}`))
    .filter(
      (request) =>
        request.method === 'POST' &&
        request.seq > seq &&
        request.path !== `/calls/${callId}/heartbeat`,
    )
    .map((request) => request.path);
}

/** The POSTs that end the call `callId` (decline, cancel, hang-up) logged after `seq`. */
export async function endsSince(
  standIn: StandInControl,
  callId: string,
  seq: number,
): Promise<string[]> {
  const ends = ['decline', 'cancel', 'hangup'].map((action) => `/calls/${callId}/${action}`);
  return (await callWritesSince(standIn, callId, seq)).filter((path) => ends.includes(path));
}

export async function lastSeq(standIn: StandInControl): Promise<number> {
  return Math.max(0, ...(await standIn.requests()).map((request) => request.seq));
}

async function ringAcks(standIn: StandInControl, callId: string): Promise<number> {
  return (await standIn.clientEvents()).filter(
    (event) =>
      event.event === 'call.ring_ack' && (event.payload as { callId?: string }).callId === callId,
  ).length;
}

/** The call's status as the viewer's service reads it. */
export async function callStatus(standIn: StandInControl, callId: string): Promise<string> {
  const { tokens } = await standIn.createSession('u-aziz');
  const response = await fetch(`${standIn.apiBaseUrl}/calls/${callId}`, {
    headers: { Authorization: `Bearer ${tokens.accessToken}` },
  });
  const answer = (await response.json()) as { data?: { call?: { status?: string } } };
  return answer.data?.call?.status ?? `unknown (${String(response.status)})`;
}

/**
 * Waits for the call's hang-up logged after `seq`; a failure says what became of the call (its
 * status, what was sent on it since, heartbeats included).
 */
export async function waitForHangUp(
  standIn: StandInControl,
  callId: string,
  seq: number,
  stop: () => string | null,
): Promise<void> {
  let trail = '';
  await waitUntil(
    'the call hung up by the main window',
    async () => {
      const writes = (await standIn.requests(`/calls/${callId}`))
        .filter((request) => request.method === 'POST' && request.seq > seq)
        .map((request) => request.path.slice(`/calls/${callId}/`.length));
      trail = `${await callStatus(standIn, callId)} after ${JSON.stringify(writes)}`;
      return writes.includes('hangup');
    },
    { timeout: BACK_TIMEOUT_MS, stop, seen: () => trail },
  );
}

/** The X windows of `pid` whose title names a call window. */
export function callWindowIds(pid: number, title = PERSON_CALL_TITLE): string[] {
  const found = spawnSync('xdotool', ['search', '--all', '--pid', String(pid), '--name', title], {
    encoding: 'utf8',
  });
  return found.status === 0 ? found.stdout.split('\n').filter((id) => id !== '') : [];
}

// Sends WM_DELETE_WINDOW to the X window given in decimal, as a window manager's close does.
const CLOSE_WINDOW = `
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(Event)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(2)
event = Event()
event.xclient.type = 33
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
sent = x.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
sys.exit(0 if sent else 1)
`;

/** Asks the X window `window` to close as a window manager's close button does. */
export function requestWindowClose(window: string): void {
  const sent = spawnSync('python3', ['-c', CLOSE_WINDOW, window], { encoding: 'utf8' });
  if (sent.status !== 0) throw new Error(`WM_DELETE_WINDOW not sent: ${sent.stderr}`);
}

/** The program signed in, with what a test needs to ring it and kill its call window's page. */
export async function signedInCallProgram(
  launch: () => Promise<RunningTavlo>,
  standIn: StandInControl,
) {
  const app = await launch();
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

  /**
   * Kills the processes `of` names once each is past its launch (read again until they all are:
   * a reloading page may start a further process), and gives the ones killed.
   */
  const killOnceLaunched = async (of: () => number[]): Promise<number[]> => {
    let seen: number[] = [];
    await waitUntil(
      'the page processes past their launch',
      () => {
        seen = of();
        return Promise.resolve(seen.length > 0 && seen.every(pastLaunch));
      },
      { timeout: BACK_TIMEOUT_MS, stop, seen: () => JSON.stringify(seen) },
    );
    // A process gone already is one the engine swapped out by itself.
    for (const pid of seen) await killWebProcess(pid);
    return seen;
  };

  /**
   * Kills the call window's page process (`taken`, when taken earlier); unless `lost`, waits for
   * a new one in its place.
   */
  const killCallPage = async (lost = false, taken?: number[]): Promise<void> => {
    const killed = await killOnceLaunched(() => taken ?? callWindowProcesses());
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
   * Kills the main window's page process and waits for a new one in its place; `meanwhile` runs
   * first, while no main page runs, given the call window's page processes as they were before
   * (a process taken later may be the main window's new one).
   */
  const killMainPage = async (
    meanwhile: (calls: number[]) => Promise<void> = () => Promise.resolve(),
  ): Promise<void> => {
    const calls = callWindowProcesses();
    const killed = await killOnceLaunched(() => mainProcesses);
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
  };

  /** Dilnoza rings the viewer; resolves once the call window shows the ringing call. */
  const rung = async (): Promise<string> => {
    const { id } = (await standIn.ringViewer('u-dilnoza', 'AUDIO')) as { id: string };
    await waitUntil(
      'the call window to show itself',
      async () => {
        const { value } = await shell('plugin:window|is_visible', { label: PERSON_CALL_WINDOW });
        return value === true;
      },
      { timeout: RING_TIMEOUT_MS, stop },
    );
    await waitUntil('the ring acknowledged', async () => (await ringAcks(standIn, id)) > 0, {
      timeout: RING_TIMEOUT_MS,
      stop,
    });
    return id;
  };
  /** Dilnoza joins the media room once the viewer is in it. */
  const peerJoins = async (callId: string): Promise<void> => {
    await waitUntil(
      'the viewer in the media room',
      async () =>
        (await roomControl(standIn.url, 'GET', `members?callId=${callId}`)).includes('u-aziz'),
      { timeout: BACK_TIMEOUT_MS, stop },
    );
    await roomControl(standIn.url, 'POST', 'script', {
      callId,
      script: { type: 'peer-joined', identity: 'u-dilnoza', name: 'Dilnoza Yusupova' },
    });
  };
  /** Answers the ringing call in its window, with Dilnoza in the room; back on the main window. */
  const answered = async (callId: string): Promise<void> => {
    const callHandle = (await page.session.windowHandles()).find((handle) => handle !== main);
    if (main === undefined || callHandle === undefined) throw new Error('no call window handle');
    await page.session.switchToWindow(callHandle);
    await page.waitForText('.person-call-status', "Kiruvchi audio qo'ng'iroq");
    await page.clickButton("Javob: Qo'ng'iroqni qabul qilish");
    await peerJoins(callId);
    await page.waitFor('.person-call-overlay[data-phase="active"]');
    await page.session.switchToWindow(main);
    await page.waitForText('.person-call-window-dock span', "Qo'ng'iroq boshqa oynada");
  };
  return {
    app,
    page,
    main,
    shell,
    stop,
    callWindowProcesses,
    killCallPage,
    killMainPage,
    rung,
    peerJoins,
    answered,
  };
}
