// A trace of the timeline benchmark's scroll (10,000 messages, newest to oldest and back), for
// finding what its long tasks are made of: each task over 50 ms of thread time with its time
// split by trace event (self time: scripts, style, layout, paint, collection) and the scripts it
// ran, and the style sheets added to the page meanwhile. Build an unminified client first, so
// that the scripts keep their names (a second argument sets the number of messages, a third the
// thread time in ms over which a task is taken apart; 50 when left out):
//   npx vite build --outDir /tmp/profile-dist --sourcemap --minify false
//   node --import tsx e2e/bench/timeline-trace.ts /tmp/profile-dist [10000] [50]
import type { Page } from 'playwright-core';
import { startStandIn } from '../stand-in/server';
import { StandInControl } from '../stand-in/control';
import { launchBrowser } from '../support/browser';
import { signedInBuiltClientContext } from '../support/built-client';
import { LONG_TASK_MS } from '../support/long-tasks';
import { timelineControl } from '../support/timeline-control';
import { scrollTimelineToEnd } from './timeline-scroll';
import { traced } from './cdp-trace';

const [distDir = 'dist', countText = '10000', overText = String(LONG_TASK_MS)] =
  process.argv.slice(2);
const MESSAGES = Number(countText);
const TAKEN_APART_MS = Number(overText);
const STEP_PX = 1_200;
const LIST = '.message-virtuoso';
const WAIT = { timeout: 120_000 } as const;
const SHOWN = 12;
const CATEGORIES = [
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'v8.execute',
  'blink',
  'v8',
].join(',');

interface TraceEvent {
  readonly name: string;
  readonly ph: string;
  readonly ts: number;
  readonly dur?: number;
  /** Thread (CPU) time, where the trace has it: time the thread was descheduled left out. */
  readonly tdur?: number;
  readonly pid: number;
  readonly tid: number;
  readonly args?: {
    data?: { functionName?: string; url?: string; stackTrace?: unknown };
    beginData?: { dirtyObjects?: number; totalObjects?: number };
  };
}

declare global {
  interface Window {
    traceAddedSheets?: number;
  }
}

/** Counts style elements and style sheet links added to the page from now on: each one has
 * the browser work out the style of the whole page again. */
async function watchStyleSheets(page: Page): Promise<void> {
  await page.evaluate(() => {
    window.traceAddedSheets = 0;
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node instanceof HTMLStyleElement || node instanceof HTMLLinkElement) {
            window.traceAddedSheets = (window.traceAddedSheets ?? 0) + 1;
          }
        }
      }
    }).observe(document, { childList: true, subtree: true });
  });
}

async function addedStyleSheets(page: Page): Promise<number> {
  return page.evaluate(() => window.traceAddedSheets ?? 0);
}

function label(event: TraceEvent): string {
  const data = event.args?.data;
  if (data?.functionName !== undefined || data?.url !== undefined) {
    const file = (data.url ?? '').split('/').pop() ?? '';
    return `${event.name} ${data.functionName ?? ''} ${file}`.trim();
  }
  return event.name;
}

/** An event's cost: its thread time where the trace has it, so that a loaded machine's waits
 * for the processor do not count; else its wall time. */
function cost(event: TraceEvent): number {
  return event.tdur ?? event.dur ?? 0;
}

function encloses(outer: TraceEvent, inner: TraceEvent): boolean {
  return (
    outer.ts <= inner.ts &&
    outer.ts + (outer.dur ?? 0) >= inner.ts + (inner.dur ?? 0) &&
    (outer.ts !== inner.ts || (outer.dur ?? 0) > (inner.dur ?? 0))
  );
}

function report(events: TraceEvent[]): void {
  const mainThread = new Set<string>();
  for (const event of events) {
    if (
      event.name === 'thread_name' &&
      (event.args as { name?: string } | undefined)?.name === 'CrRendererMain'
    ) {
      mainThread.add(`${event.pid}:${event.tid}`);
    }
  }
  const tasks = events.filter(
    (event) =>
      event.ph === 'X' && event.name === 'RunTask' && mainThread.has(`${event.pid}:${event.tid}`),
  );
  const long = tasks.filter((task) => cost(task) > TAKEN_APART_MS * 1000);
  const longestFirst = tasks.map(cost).sort((a, b) => b - a);
  const total = longestFirst.reduce((sum, us) => sum + us, 0);
  console.log(
    `${tasks.length} main-thread tasks, ${(total / 1000).toFixed(0)} ms of thread time; ` +
      `${tasks.filter((task) => cost(task) > LONG_TASK_MS * 1000).length} over ${LONG_TASK_MS} ms; ` +
      `${long.length} taken apart (over ${TAKEN_APART_MS} ms); the longest: ` +
      longestFirst
        .slice(0, 10)
        .map((us) => (us / 1000).toFixed(0))
        .join(', '),
  );
  const start = tasks.reduce((first, task) => Math.min(first, task.ts), Infinity);
  const span = (tasks.reduce((last, task) => Math.max(last, task.ts), 0) - start) / 1e6;
  // The scroll steps' own work, for comparing runs: percentiles of the tasks over 5 ms.
  const steps = longestFirst.filter((us) => us > 5_000).reverse();
  const percentile = (share: number) =>
    ((steps[Math.min(steps.length - 1, Math.floor(share * steps.length))] ?? 0) / 1000).toFixed(1);
  console.log(
    `${steps.length} tasks over 5 ms: median ${percentile(0.5)}, 90th ${percentile(0.9)}, ` +
      `99th ${percentile(0.99)} ms`,
  );
  // Objects laid out, whatever the load: a list whose rows' layout spreads lays out more.
  let layouts = 0;
  let dirty = 0;
  let laidOut = 0;
  for (const event of events) {
    if (event.name !== 'Layout' || !mainThread.has(`${event.pid}:${event.tid}`)) continue;
    layouts += 1;
    dirty += event.args?.beginData?.dirtyObjects ?? 0;
    laidOut += event.args?.beginData?.totalObjects ?? 0;
  }
  console.log(`${layouts} layouts: ${dirty} objects dirty, ${laidOut} laid out`);
  for (const mark of events.filter((event) => event.name === 'TimeStamp')) {
    console.log(`mark at ${((mark.ts - start) / 1e6).toFixed(1)} s`);
  }
  const overall = new Map<string, number>();
  for (const task of long) {
    const end = task.ts + (task.dur ?? 0);
    const inside = events
      .filter(
        (event) =>
          event.ph === 'X' &&
          event.pid === task.pid &&
          event.tid === task.tid &&
          event.ts >= task.ts &&
          event.ts + (event.dur ?? 0) <= end &&
          event !== task,
      )
      .sort((a, b) => a.ts - b.ts || (b.dur ?? 0) - (a.dur ?? 0));
    // Self time per event: its cost less that of the events nested directly in it.
    const self = new Map<string, number>();
    const stack: { event: TraceEvent; children: number }[] = [];
    const close = (upTo: number) => {
      while (stack.length > 0) {
        const top = stack[stack.length - 1];
        if (top === undefined || top.event.ts + (top.event.dur ?? 0) > upTo) break;
        stack.pop();
        const key = label(top.event);
        self.set(key, (self.get(key) ?? 0) + cost(top.event) - top.children);
      }
    };
    for (const event of inside) {
      close(event.ts);
      const parent = stack[stack.length - 1];
      if (parent !== undefined) parent.children += cost(event);
      stack.push({ event, children: 0 });
    }
    close(Infinity);
    const parts = [...self]
      .sort((a, b) => b[1] - a[1])
      .slice(0, SHOWN)
      .map(([name, us]) => `${name} ${(us / 1000).toFixed(1)}`);
    // Where in the run it came, and what started it (the task's outermost events).
    const at = (task.ts - start) / 1e6;
    const outermost = new Set(
      inside
        .filter((event) => !inside.some((outer) => outer !== event && encloses(outer, event)))
        .map((event) => event.name),
    );
    console.log(
      `${(cost(task) / 1000).toFixed(0)} ms (wall ${((task.dur ?? 0) / 1000).toFixed(0)}) ` +
        `at ${at.toFixed(1)} of ${span.toFixed(1)} s, from ${[...outermost].join(', ')}: ` +
        parts.join(' | '),
    );
    for (const [name, us] of self) overall.set(name, (overall.get(name) ?? 0) + us);
  }
  console.log('-- over all long tasks');
  for (const [name, us] of [...overall].sort((a, b) => b[1] - a[1]).slice(0, SHOWN * 2)) {
    console.log(`${(us / 1000).toFixed(0).padStart(7)} ms  ${name}`);
  }
}

const service = await startStandIn({ port: 0 });
const app = await startStandIn({ port: 0, staticDir: distDir });
const browser = await launchBrowser();
try {
  const control = new StandInControl(service.url);
  const context = await signedInBuiltClientContext(browser, control);
  const timeline = timelineControl(service.url);
  const existing = Number((await timeline.seed('c-oila', 0)).latestSeq);
  await timeline.seed('c-oila', Math.max(0, MESSAGES - existing), 0);
  const page = await context.newPage();
  await page.goto(app.url);
  await page.locator('button.conversation-row', { hasText: 'Oila' }).first().click();
  await page.locator(`${LIST} [data-message-id]`).first().waitFor(WAIT);
  const cdp = await context.newCDPSession(page);
  await watchStyleSheets(page);
  const events = await traced<TraceEvent>(cdp, CATEGORIES, async () => {
    await scrollTimelineToEnd(page, -STEP_PX, 'top');
    await page.evaluate(() => {
      console.timeStamp('top');
    });
    await scrollTimelineToEnd(page, STEP_PX, 'bottom');
  });
  report(events);
  console.log(`style sheets added to the page while scrolling: ${await addedStyleSheets(page)}`);
  await context.close();
} finally {
  await browser.close();
  await app.close();
  await service.close();
}
