// Main-thread work of the real program's page, two ways. The work itself: the CPU time of the web
// process's main thread (from /proc, nanoseconds), which the measuring does not add to. The long
// tasks: WebKitGTK has no Long Tasks observer (its PerformanceObserver lists no 'longtask'
// entries), so the page asks for every frame while a step runs and notes the gaps between them;
// a task over 50 ms leaves a gap over 50 ms and a frame.
import type { WebDriverSession } from '../../e2e/webdriver/client';
import { mainThreadRunNs, treeOf, webProcesses } from './process-tree';

export const LONG_TASK_MS = 50;
/** The engine draws at 60 frames a second. */
const FRAME_MS = 1000 / 60;
export const LONG_GAP_MS = LONG_TASK_MS + FRAME_MS;

export const METHOD =
  "the web process's main thread's CPU time (schedstat); long tasks as gaps between frames " +
  `over ${LONG_GAP_MS.toFixed(1)} ms (a task over ${String(LONG_TASK_MS)} ms and a frame)`;

export interface MainThread {
  /** CPU time of the web process's main thread, ms. */
  readonly busyMs: number;
  /** The longest gap between two frames, ms. */
  readonly longestGapMs: number;
  /** Gaps over LONG_GAP_MS. */
  readonly longTasks: number;
  /** Time measured, ms. */
  readonly spanMs: number;
  /**
   * The client's own React render and commit of the lists, ms; null when the build does not
   * count it (built without TAVLO_RENDER_TIMING=1).
   */
  readonly clientMs: number | null;
}

// The lists' render and commit time so far, as the client sums it (web/kit/render-timing.tsx).
const CLIENT_MS = `
const all = window.__tavloRenderTiming;
if (all === undefined) return null;
return Object.values(all).reduce((sum, totals) => sum + totals.renderMs + totals.commitMs, 0);
`;

async function clientMs(session: WebDriverSession): Promise<number | null> {
  const value = await session.execute(CLIENT_MS);
  return typeof value === 'number' ? value : null;
}

const INSTALL = `
if (window.__benchFrames === undefined) {
  const frames = { running: false, last: 0, longest: 0, long: 0 };
  const tick = () => {
    if (!frames.running) return;
    const now = performance.now();
    const gap = now - frames.last;
    frames.longest = Math.max(frames.longest, gap);
    if (gap > ${String(LONG_GAP_MS)}) frames.long += 1;
    frames.last = now;
    requestAnimationFrame(tick);
  };
  frames.start = () => {
    Object.assign(frames, { longest: 0, long: 0, last: performance.now() });
    if (!frames.running) {
      frames.running = true;
      requestAnimationFrame(tick);
    }
  };
  frames.stop = () => {
    frames.running = false;
    return { longestGapMs: frames.longest, longTasks: frames.long };
  };
  window.__benchFrames = frames;
}
`;

export interface Clock {
  stop(): Promise<MainThread>;
}

/** Starts measuring the page of the program whose process is `pid`. */
export async function startClock(session: WebDriverSession, pid: number): Promise<Clock> {
  const pages = webProcesses(treeOf(pid));
  if (pages.length === 0) throw new Error('the program has no web process');
  await session.execute(`${INSTALL}; window.__benchFrames.start();`);
  const clientSince = (await clientMs(session)) ?? 0;
  const since = performance.now();
  const runSince = mainThreadRunNs(pages);
  return {
    // Two frames on, so work that ends the measured step is counted.
    async stop() {
      const frames = (await session.executeAsync(`
        const done = arguments[arguments.length - 1];
        requestAnimationFrame(() => requestAnimationFrame(() => done(window.__benchFrames.stop())));`)) as {
        longestGapMs: number;
        longTasks: number;
      };
      const busyMs = (mainThreadRunNs(pages) - runSince) / 1e6;
      const spanMs = performance.now() - since;
      const clientNow = await clientMs(session);
      return {
        busyMs,
        ...frames,
        spanMs,
        clientMs: clientNow === null ? null : clientNow - clientSince,
      };
    },
  };
}

/** Whether the engine's PerformanceObserver reports long tasks (printed beside the method). */
export async function hasLongTaskObserver(session: WebDriverSession): Promise<boolean> {
  return (
    (await session.execute(
      `return (PerformanceObserver.supportedEntryTypes || []).includes('longtask');`,
    )) === true
  );
}
