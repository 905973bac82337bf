// One start of one program in the current (isolated) X session, measured from exec:
//   node --import tsx tools/bench-window/measure.ts KIND PROGRAM [ARGS...]     (KIND: subjects.ts)
// Prints one JSON line of figures (seconds, bytes, share of a core).
import { spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  changedShare,
  grabWindow,
  isNonBlank,
  readQrCode,
  samePicture,
  visibleWindowOf,
  type Frame,
} from './frames';
import { CLOCK_TICKS, cpuTicks, distinctBytes, treeOf } from './process-tree';
import { drawsNothing, isKind, KINDS, showsQrCode, signsIn, type Kind } from './subjects';

export interface Figures {
  readonly kind: Kind;
  readonly windowSeconds: number;
  readonly nonBlankSeconds: number;
  /** Tavlo and the static copy: the QR code reads; a blank page: its picture holds still. */
  readonly completeSeconds: number;
  /** On the first screen (Tavlo: pairing), a moment after it is complete. */
  readonly firstScreenBytes: number;
  /** Tavlo: signed in; the others: still on their first page. After the idle wait. */
  readonly idleBytes: number;
  readonly idleCpuShare: number;
}

const POLL_MS = 10;
const START_TIMEOUT_MS = 60_000;
const SIGN_IN_TIMEOUT_MS = 60_000;
/** About:blank is complete once its picture holds still this long (a caret may blink). */
const SETTLE_MS = 1_000;
const SETTLED_SHARE = 0.001;
const FIRST_SCREEN_SETTLE_MS = 1_000;
const IDLE_WAIT_MS = 10_000;
const CPU_WINDOW_MS = 30_000;

/** The non-blank frame of a window that never shows one. */
const NEVER = 0;

const seconds = (since: number) => (performance.now() - since) / 1000;

async function until<T>(
  what: string,
  timeoutMs: number,
  probe: () => Promise<T | null>,
): Promise<T> {
  const deadline = performance.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== null) return value;
    if (performance.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(POLL_MS);
  }
}

// The pairing screen (Tavlo's, and its static copy) is complete when its QR code can be read: the
// code and its six digits are rendered together, and the image is the last of them to paint. The
// shell's own placeholder beneath the page does not count. About:blank draws nothing of its own,
// so it is complete when the window's picture stops changing; in a bare view that picture is one
// flat colour, which never counts as a non-blank frame.
async function waitComplete(kind: Kind, windowId: string, started: number) {
  let nonBlankSeconds: number | null = null;
  let candidate: { frame: Frame; at: number } | null = null;
  let previous: Frame | null = null;
  const qrCode = showsQrCode(kind);
  return until('the complete first screen', START_TIMEOUT_MS, async () => {
    const frame = await grabWindow(windowId);
    const at = seconds(started);
    if (!frame) return null;
    // An unchanged picture was already judged.
    const unchanged = previous !== null && samePicture(previous, frame);
    previous = frame;
    if (unchanged && qrCode) return null;
    if (isNonBlank(frame)) nonBlankSeconds ??= at;
    else if (!drawsNothing(kind)) return null;
    if (qrCode) {
      return readQrCode(frame) === null
        ? null
        : { nonBlankSeconds: nonBlankSeconds ?? at, completeSeconds: at };
    }
    if (!candidate || changedShare(candidate.frame, frame) > SETTLED_SHARE) {
      candidate = { frame, at };
      return null;
    }
    return at - candidate.at >= SETTLE_MS / 1000
      ? { nonBlankSeconds: nonBlankSeconds ?? NEVER, completeSeconds: candidate.at }
      : null;
  });
}

// Signed in: the pairing QR code is gone for good (the desktop shell replaced the screen).
async function waitSignedIn(windowId: string) {
  let goneSince: number | null = null;
  await until('the sign-in', SIGN_IN_TIMEOUT_MS, async () => {
    const frame = await grabWindow(windowId);
    if (!frame || readQrCode(frame) !== null) {
      goneSince = null;
      return null;
    }
    goneSince ??= performance.now();
    return performance.now() - goneSince >= SETTLE_MS ? true : null;
  });
}

export async function measure(
  kind: Kind,
  command: string,
  args: readonly string[],
): Promise<Figures> {
  const started = performance.now();
  const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'inherit'] });
  const { pid } = child;
  if (pid === undefined) throw new Error(`could not start ${command}`);
  const life = { exited: false };
  child.on('exit', () => (life.exited = true));
  try {
    const windowId = await until('a visible window', START_TIMEOUT_MS, async () => {
      if (life.exited) throw new Error(`${command} ended before showing a window`);
      return visibleWindowOf(pid);
    });
    const windowSeconds = seconds(started);
    const { nonBlankSeconds, completeSeconds } = await waitComplete(kind, windowId, started);
    await sleep(FIRST_SCREEN_SETTLE_MS);
    const firstScreenBytes = distinctBytes(treeOf(pid));
    if (signsIn(kind)) await waitSignedIn(windowId);
    await sleep(IDLE_WAIT_MS);
    const idleBytes = distinctBytes(treeOf(pid));
    const before = cpuTicks(treeOf(pid));
    await sleep(CPU_WINDOW_MS);
    const idleCpuShare = (cpuTicks(treeOf(pid)) - before) / CLOCK_TICKS / (CPU_WINDOW_MS / 1000);
    if (life.exited) throw new Error(`${command} ended during the measurement`);
    return {
      kind,
      windowSeconds,
      nonBlankSeconds,
      completeSeconds,
      firstScreenBytes,
      idleBytes,
      idleCpuShare,
    };
  } finally {
    child.kill('SIGTERM');
    await Promise.race([new Promise((done) => child.once('exit', done)), sleep(10_000)]);
    if (!life.exited) child.kill('SIGKILL');
  }
}

const [kind, command, ...args] = process.argv.slice(2);
if (!isKind(kind) || command === undefined) {
  console.error(`usage: measure.ts ${KINDS.join('|')} PROGRAM [ARGS...]`);
  process.exit(2);
}
console.log(JSON.stringify(await measure(kind, command, args)));
