// Main-thread time of the real program's page, measured in the page on its own clock. WebKitGTK
// has no Long Tasks observer (its PerformanceObserver lists no 'longtask' entries), so a sampler
// keeps one message queued on a MessageChannel while it runs: each gap between two of its turns
// longer than a slice was taken by other work (script, style, layout, paint). A gap is a task, or
// tasks back to back; the sum of the gaps is the main thread's busy time, as wall time.
import type { WebDriverSession } from '../../e2e/webdriver/client';

/** A gap shorter than this is the sampler's own turn, not other work. */
export const SLICE_MS = 2;
export const LONG_TASK_MS = 50;

export const METHOD = `busy-loop sampler on a MessageChannel, page clock; gaps over ${String(SLICE_MS)} ms count as work`;

export interface MainThread {
  /** Sum of the gaps over a slice, ms. */
  readonly busyMs: number;
  readonly longestMs: number;
  /** Gaps over LONG_TASK_MS. */
  readonly longTasks: number;
  /** Time the sampler ran, ms. */
  readonly spanMs: number;
}

const INSTALL = `
if (window.__benchClock === undefined) {
  const channel = new MessageChannel();
  const clock = { running: false, busy: 0, longest: 0, long: 0, since: 0, last: 0 };
  const note = (now) => {
    const gap = now - clock.last;
    if (gap > ${String(SLICE_MS)}) {
      clock.busy += gap;
      clock.longest = Math.max(clock.longest, gap);
      if (gap > ${String(LONG_TASK_MS)}) clock.long += 1;
    }
    clock.last = now;
  };
  channel.port1.onmessage = () => {
    if (!clock.running) return;
    note(performance.now());
    channel.port2.postMessage(0);
  };
  clock.start = () => {
    Object.assign(clock, { busy: 0, longest: 0, long: 0 });
    clock.since = clock.last = performance.now();
    if (!clock.running) {
      clock.running = true;
      channel.port2.postMessage(0);
    }
  };
  clock.stop = () => {
    const now = performance.now();
    note(now);
    clock.running = false;
    return { busyMs: clock.busy, longestMs: clock.longest, longTasks: clock.long, spanMs: now - clock.since };
  };
  window.__benchClock = clock;
}
`;

export async function startClock(session: WebDriverSession): Promise<void> {
  await session.execute(`${INSTALL}; window.__benchClock.start();`);
}

/** Stops the sampler two frames on, so work that ends the measured step is counted. */
export async function stopClock(session: WebDriverSession): Promise<MainThread> {
  const taken = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    requestAnimationFrame(() => requestAnimationFrame(() => done(window.__benchClock.stop())));`);
  return taken as MainThread;
}

/** Whether the engine's PerformanceObserver reports long tasks (printed beside the method). */
export async function hasLongTaskObserver(session: WebDriverSession): Promise<boolean> {
  return (
    (await session.execute(
      `return (PerformanceObserver.supportedEntryTypes || []).includes('longtask');`,
    )) === true
  );
}
