// What the focus manager's document-wide DOM watcher costs on the two busiest list paths: the
// timeline scrolled over 10,000 messages (newest to oldest and back) and the chat list of 5,000
// conversations switching between two cached filters. Prints, from a renderer trace, the time of
// the watcher's calls (with all they run, and their self time) over the whole run and inside tasks
// over 50 ms, next to all main-thread work. With --count, instead, a figure that load does not blur:
// the elements the page's mutation callbacks walk in script (the watcher is the one that walks).
// Needs an unminified client, so that the watcher's callback keeps its name:
//   npx vite build --outDir /tmp/profile-dist --sourcemap --minify false
//   node --import tsx e2e/bench/focus-watch-trace.ts /tmp/profile-dist [--count]
import type { Page } from 'playwright-core';
import { StandInControl } from '../stand-in/control';
import { startStandIn } from '../stand-in/server';
import { launchBrowser } from '../support/browser';
import { signedInBuiltClientContext } from '../support/built-client';
import { LONG_TASK_MS, nextFrames } from '../support/long-tasks';
import { timelineControl } from '../support/timeline-control';
import { benchConversation } from './chat-list-data';
import { scrollTimelineToEnd } from './timeline-scroll';
import { traced } from './cdp-trace';

const COUNT = process.argv.includes('--count');
const [distDir = 'dist', messagesText = '10000', switchesText = '20'] = process.argv
  .slice(2)
  .filter((arg) => arg !== '--count');
const MESSAGES = Number(messagesText);
const SWITCHES = Number(switchesText);
const CONVERSATIONS = 5_000;
const STEP_PX = 1_200;
const TIMELINE = '.message-virtuoso';
const WAIT = { timeout: 120_000 } as const;
const CATEGORIES = 'devtools.timeline,disabled-by-default-devtools.timeline,v8.execute';
// The watcher's callback: the manager's own, or the narrowing one that wraps it.
const WATCHER_CALLBACKS = new Set(['onMutation', 'onDocumentMutations']);

interface TraceEvent {
  readonly name: string;
  readonly ph: string;
  readonly ts: number;
  readonly dur?: number;
  readonly pid: number;
  readonly tid: number;
  readonly args?: { name?: string; data?: { functionName?: string } };
}

/** Self time (µs) of each complete event on one thread: its duration less its children's. */
function selfTimes(events: readonly TraceEvent[]): Map<TraceEvent, number> {
  const sorted = [...events].sort((a, b) => a.ts - b.ts || (b.dur ?? 0) - (a.dur ?? 0));
  const self = new Map<TraceEvent, number>();
  const stack: TraceEvent[] = [];
  for (const event of sorted) {
    while (stack.length > 0) {
      const top = stack[stack.length - 1];
      if (top === undefined || top.ts + (top.dur ?? 0) > event.ts) break;
      stack.pop();
    }
    const parent = stack[stack.length - 1];
    if (parent !== undefined) self.set(parent, (self.get(parent) ?? 0) - (event.dur ?? 0));
    self.set(event, (self.get(event) ?? 0) + (event.dur ?? 0));
    stack.push(event);
  }
  return self;
}

function report(title: string, events: readonly TraceEvent[], walkedElements: number): void {
  if (COUNT) {
    // The counting wraps every mutation callback, which hides the watcher's own in the trace.
    console.log(`${title}: ${String(walkedElements)} elements walked by mutation callbacks`);
    return;
  }
  const main = new Set(
    events
      .filter((event) => event.name === 'thread_name' && event.args?.name === 'CrRendererMain')
      .map((event) => `${String(event.pid)}:${String(event.tid)}`),
  );
  const onMain = events.filter(
    (event) => event.ph === 'X' && main.has(`${String(event.pid)}:${String(event.tid)}`),
  );
  const tasks = onMain.filter((event) => event.name === 'RunTask');
  const long = tasks.filter((task) => (task.dur ?? 0) > LONG_TASK_MS * 1000);
  const inLong = (event: TraceEvent) =>
    long.some(
      (task) =>
        task.pid === event.pid &&
        task.tid === event.tid &&
        event.ts >= task.ts &&
        event.ts + (event.dur ?? 0) <= task.ts + (task.dur ?? 0),
    );
  const self = selfTimes(onMain);
  let watcher = 0;
  let watcherSelf = 0;
  let watcherInLong = 0;
  let calls = 0;
  let longest = 0;
  for (const [event, us] of self) {
    if (event.name !== 'FunctionCall') continue;
    if (!WATCHER_CALLBACKS.has(event.args?.data?.functionName ?? '')) continue;
    calls += 1;
    // With all it runs (the script engine's own events nest inside the call).
    watcher += event.dur ?? 0;
    longest = Math.max(longest, event.dur ?? 0);
    watcherSelf += us;
    if (inLong(event)) watcherInLong += event.dur ?? 0;
  }
  const ms = (us: number) => `${(us / 1000).toFixed(0)} ms`;
  const work = tasks.reduce((sum, task) => sum + (task.dur ?? 0), 0);
  const longWork = long.reduce((sum, task) => sum + (task.dur ?? 0), 0);
  console.log(
    `${title}: main-thread work ${ms(work)}; ${String(long.length)} tasks over ${String(LONG_TASK_MS)} ms ` +
      `(${ms(longWork)}); watcher ${String(calls)} calls, ${ms(watcher)} (self ${ms(watcherSelf)}, ` +
      `longest call ${(longest / 1000).toFixed(1)} ms), ` +
      `inside the long tasks ${ms(watcherInLong)}`,
  );
}

declare global {
  interface Window {
    benchWalked?: number;
  }
}

/**
 * Counts the elements that tree walks visit while a mutation callback runs: the page's watchers
 * other than the focus manager's do not walk the tree.
 */
function countWalksInMutationCallbacks(): void {
  window.benchWalked = 0;
  let depth = 0;
  const Native = window.MutationObserver;
  window.MutationObserver = class extends Native {
    constructor(callback: MutationCallback) {
      super((records, observer) => {
        depth += 1;
        try {
          callback(records, observer);
        } finally {
          depth -= 1;
        }
      });
    }
  };
  // eslint-disable-next-line @typescript-eslint/unbound-method -- called with the document below
  const create = Document.prototype.createTreeWalker;
  Document.prototype.createTreeWalker = function counted(root, whatToShow, filter) {
    const accept = typeof filter === 'function' ? filter : filter?.acceptNode.bind(filter);
    if (depth === 0 || accept === undefined) return create.call(this, root, whatToShow, filter);
    return create.call(this, root, whatToShow, (node: Node) => {
      window.benchWalked = (window.benchWalked ?? 0) + 1;
      return accept(node);
    });
  };
}

// tsx names the helpers inside through a `__name` the page does not have.
const COUNTING = `window.__name ??= (f) => f; (${countWalksInMutationCallbacks.toString()})();`;

async function walked(page: Page): Promise<number> {
  return page.evaluate(() => {
    const count = window.benchWalked ?? 0;
    window.benchWalked = 0;
    return count;
  });
}

const ALL = Array.from({ length: CONVERSATIONS }, (_, index) => benchConversation(index));

const service = await startStandIn({ port: 0 });
const app = await startStandIn({ port: 0, staticDir: distDir });
const browser = await launchBrowser();
try {
  const control = new StandInControl(service.url);

  // The timeline.
  const timeline = timelineControl(service.url);
  const existing = Number((await timeline.seed('c-oila', 0)).latestSeq);
  await timeline.seed('c-oila', Math.max(0, MESSAGES - existing), 0);
  const context = await signedInBuiltClientContext(browser, control);
  if (COUNT) await context.addInitScript({ content: COUNTING });
  const page = await context.newPage();
  await page.goto(app.url);
  await page.locator('button.conversation-row', { hasText: 'Oila' }).first().click();
  await page.locator(`${TIMELINE} [data-message-id]`).first().waitFor(WAIT);
  const cdp = await context.newCDPSession(page);
  await walked(page);
  report(
    `timeline, ${String(MESSAGES)} messages end to end and back`,
    await traced<TraceEvent>(cdp, CATEGORIES, async () => {
      await scrollTimelineToEnd(page, -STEP_PX, 'top');
      await scrollTimelineToEnd(page, STEP_PX, 'bottom');
    }),
    await walked(page),
  );
  await context.close();

  // The chat list.
  const listContext = await signedInBuiltClientContext(browser, control);
  if (COUNT) await listContext.addInitScript({ content: COUNTING });
  const list = await listContext.newPage();
  await list.setViewportSize({ width: 1920, height: 1080 });
  await list.route('**/api/v1/*/chat/conversations?**', async (route) => {
    const filter = new URL(route.request().url()).searchParams.get('filter') ?? 'all';
    const items = filter === 'unread' ? ALL.filter((item) => item.viewer.unreadCount > 0) : ALL;
    const data = { items, nextCursor: null, hasMore: false };
    await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ data }) });
  });
  await list.goto(app.url);
  await list.locator('.conversation-row').first().waitFor(WAIT);
  const quick = list.getByRole('group', { name: 'Tezkor suhbat filtrlari' });
  const show = async (button: string, section: string) => {
    await quick.getByRole('button', { name: button }).click();
    await list.locator('.conversation-section-toggle', { hasText: section }).waitFor(WAIT);
    await nextFrames(list);
  };
  // Both lists once, so that every switch after is served from the cache.
  await show("O'qilmagan", 'Natijalar');
  await show('Barchasi', 'Qadalgan');
  const listCdp = await listContext.newCDPSession(list);
  await walked(list);
  report(
    `chat list, ${String(SWITCHES)} cached filter switches`,
    await traced<TraceEvent>(listCdp, CATEGORIES, async () => {
      for (let round = 0; round < SWITCHES / 2; round += 1) {
        await show("O'qilmagan", 'Natijalar');
        await show('Barchasi', 'Qadalgan');
      }
    }),
    await walked(list),
  );
  await listContext.close();
} finally {
  await browser.close();
  await app.close();
  await service.close();
}
