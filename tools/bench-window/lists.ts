// The long lists in the real program, driven through WebKitGTK's WebDriver server as the window
// suites drive it, against the stand-in paging as the service pages (40 conversations a page):
// the chat list scrolled end to end and a cached filter change, a conversation of many messages
// scrolled to its oldest and back, a thread of many replies, and the delivery console with many
// couriers moving. Main-thread work and long tasks as page-clock.ts takes them; memory as the
// distinct pages of the program's process tree. Run in an isolated session while nothing else
// listens on the service's port; prints one JSON line of figures.
//   node --import tsx tools/bench-window/lists.ts [--quick]
import { setTimeout as sleep } from 'node:timers/promises';
import { parseArgs } from 'node:util';
import { StandInControl } from '../../e2e/stand-in/control';
import { startStandIn } from '../../e2e/stand-in/server';
import { waitUntil } from '../../e2e/webdriver/page';
import {
  endLaunched,
  launchThroughDriver,
  SERVICE_PORT,
  type Launched,
  type RunningTavlo,
} from '../../e2e/webdriver/program';
import { hasLongTaskObserver, METHOD, startClock, type MainThread } from './page-clock';
import { CLOCK_TICKS, cpuTicks, distinctBytes, treeOf } from './process-tree';
import { scrollToEnd } from './scroll';

const SIZES = {
  full: { conversations: 5_000, messages: 10_000, replies: 5_000, couriers: 1_000 },
  quick: { conversations: 1_000, messages: 2_000, replies: 500, couriers: 200 },
} as const;
export type Sizes = (typeof SIZES)[keyof typeof SIZES];

const CONVERSATION = 'c-oila';
const CONVERSATION_TITLE = 'Oila';
const CHAT_LIST = '.conversation-list-virtuoso';
const TIMELINE = '.message-virtuoso';
const THREAD_PANE = 'aside.conversation-thread-pane';
const THREAD_LIST = `${THREAD_PANE} .conversation-thread-virtuoso`;
const QUICK_FILTERS = '[aria-label="Tezkor suhbat filtrlari"]';
const ORDER_LIST = 'section[aria-label="Yetkazish buyurtmalari"] .delivery-order-list';
const FILTER_ROUNDS = 5;
/** Two answers of the dashboards at least: they poll every 12 s. */
const CONSOLE_LIVE_MS = 30_000;
/** Memory is read once the engine had this long to hand back what it no longer holds. */
const SETTLE_MS = 10_000;
const LIST_WAIT_MS = 120_000;

export interface Scroll {
  readonly screens: number;
  readonly perScreenMs: number;
  /** The client's React render and commit a screen, ms; null when the build does not count it. */
  readonly clientPerScreenMs: number | null;
  readonly longestGapMs: number;
  readonly longTasks: number;
}

export interface ListFigures {
  readonly method: string;
  readonly longTaskObserver: boolean;
  readonly sizes: Sizes;
  readonly chatList: {
    beforeBytes: number;
    afterBytes: number;
    scroll: Scroll;
    filterMs: number;
    /** The measuring around no change. */
    filterMeasuringMs: number;
  };
  readonly timeline: { beforeBytes: number; afterBytes: number; leftBytes: number; scroll: Scroll };
  readonly thread: { scroll: Scroll };
  readonly consoles: MainThread;
  readonly idleCpuShare: number;
}

async function steer<T>(url: string, path: string, body: unknown): Promise<T> {
  const response = await fetch(`${url}/__control${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const answer = (await response.json()) as { data: T };
  if (!response.ok) throw new Error(`control ${path}: ${String(response.status)}`);
  return answer.data;
}

const note = (text: string) => {
  console.error(`lists: ${text}`);
};

const treeBytes = async (app: RunningTavlo) => {
  await sleep(SETTLE_MS);
  return distinctBytes(treeOf(app.pid));
};

/** Scrolls `list` to one end and back, measuring the main thread all along. */
async function scrollBothWays(
  app: RunningTavlo,
  list: string,
  first: 'up' | 'down',
): Promise<Scroll> {
  const clock = await startClock(app.session, app.pid);
  const screens =
    (await scrollToEnd(app.session, list, first)) +
    (await scrollToEnd(app.session, list, first === 'up' ? 'down' : 'up'));
  const time = await clock.stop();
  const perScreen = (ms: number) => ms / Math.max(1, screens);
  return {
    screens,
    perScreenMs: perScreen(time.busyMs),
    clientPerScreenMs: time.clientMs === null ? null : perScreen(time.clientMs),
    longestGapMs: time.longestGapMs,
    longTasks: time.longTasks,
  };
}

// Clicks the quick filter and waits, in the page, until the list shows it, two frames on.
const SHOW_FILTER = `
const [group, name, results] = arguments;
const done = arguments[arguments.length - 1];
const button = [...document.querySelectorAll(group + ' button')].find((b) => b.textContent.trim() === name);
button.click();
const shown = () => [...document.querySelectorAll('.conversation-section-toggle')]
  .some((toggle) => toggle.textContent.includes('Natijalar')) === results;
const wait = () => shown()
  ? requestAnimationFrame(() => requestAnimationFrame(() => done(true)))
  : requestAnimationFrame(wait);
wait();
`;

async function showFilter(app: RunningTavlo, name: string, results: boolean): Promise<void> {
  await app.session.executeAsync(SHOW_FILTER, QUICK_FILTERS, name, results);
}

const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? Number.NaN;

/**
 * Median main-thread work of switching between two filters the cache already holds, and of the
 * same measuring around no change at all (the driver's script and the frames waited for).
 */
async function cachedFilterChange(app: RunningTavlo): Promise<{ work: number; alone: number }> {
  await showFilter(app, "O'qilmagan", true);
  await showFilter(app, 'Barchasi', false);
  const works: number[] = [];
  const alone: number[] = [];
  for (let round = 0; round < FILTER_ROUNDS; round += 1) {
    for (const [name, results] of [
      ["O'qilmagan", true],
      ['Barchasi', false],
    ] as const) {
      const clock = await startClock(app.session, app.pid);
      await showFilter(app, name, results);
      works.push((await clock.stop()).busyMs);
    }
    const idle = await startClock(app.session, app.pid);
    alone.push((await idle.stop()).busyMs);
  }
  return { work: median(works), alone: median(alone) };
}

async function openConversation(app: RunningTavlo): Promise<void> {
  await app.page.clickWithText('button.conversation-row', CONVERSATION_TITLE);
  await app.page.waitFor(`${TIMELINE} [data-message-id]`, undefined, LIST_WAIT_MS);
}

async function openThread(app: RunningTavlo, rootId: string): Promise<void> {
  const counter = await waitUntil(
    'the reply counter of the thread',
    async () => {
      await app.session.execute(
        `const scroller = document.querySelector(arguments[0]);
         if (scroller !== null) scroller.scrollTop = scroller.scrollHeight;`,
        TIMELINE,
      );
      return app.session.find(`${TIMELINE} [data-message-id="${rootId}"] .message-thread-count`);
    },
    { timeout: LIST_WAIT_MS },
  );
  await app.session.execute('arguments[0].click();', counter);
  await app.page.waitFor(`${THREAD_LIST} [data-message-id]`, undefined, LIST_WAIT_MS);
}

/**
 * The delivery console while its dashboards poll (the couriers come with every answer): its
 * order list scrolled both ways, then left live until `forMs` has passed.
 */
async function liveConsole(app: RunningTavlo): Promise<MainThread> {
  await app.page.clickButton('Biznes', 'nav[aria-label="Asosiy bo\'limlar"]');
  await app.page.clickWithText('.business-picker-section button', 'Yetkazish markazi');
  await app.page.waitFor(`${ORDER_LIST} .delivery-order-card`, undefined, LIST_WAIT_MS);
  const until = performance.now() + CONSOLE_LIVE_MS;
  const clock = await startClock(app.session, app.pid);
  await scrollToEnd(app.session, ORDER_LIST, 'down');
  await scrollToEnd(app.session, ORDER_LIST, 'up');
  await sleep(Math.max(0, until - performance.now()));
  return clock.stop();
}

async function idleCpuShare(app: RunningTavlo, forMs: number): Promise<number> {
  const before = cpuTicks(treeOf(app.pid));
  await sleep(forMs);
  return (cpuTicks(treeOf(app.pid)) - before) / CLOCK_TICKS / (forMs / 1000);
}

async function measureLists(app: RunningTavlo, rootId: string, quick: boolean) {
  const session = app.session;
  await app.signIn();
  await app.page.waitFor(`${CHAT_LIST} .conversation-row`, undefined, LIST_WAIT_MS);
  const longTaskObserver = await hasLongTaskObserver(session);

  const chatBefore = await treeBytes(app);
  note('the chat list');
  const chatScroll = await scrollBothWays(app, CHAT_LIST, 'down');
  const chatAfter = await treeBytes(app);
  note('the filters');
  const filter = await cachedFilterChange(app);

  await openConversation(app);
  const timelineBefore = await treeBytes(app);
  note('the timeline');
  const timelineScroll = await scrollBothWays(app, TIMELINE, 'up');
  const timelineAfter = await treeBytes(app);

  // Leaving: another conversation takes its place.
  await session.execute(
    `[...document.querySelectorAll('button.conversation-row')]
       .find((row) => !row.textContent.includes(arguments[0]))?.click();`,
    CONVERSATION_TITLE,
  );
  const timelineLeft = await treeBytes(app);

  note('the thread');
  await openConversation(app);
  await openThread(app, rootId);
  const threadScroll = await scrollBothWays(app, THREAD_LIST, 'down');

  note('idle');
  const idle = await idleCpuShare(app, quick ? 10_000 : 30_000);
  note('the delivery console');
  const consoles = await liveConsole(app);
  return {
    method: METHOD,
    longTaskObserver,
    chatList: {
      beforeBytes: chatBefore,
      afterBytes: chatAfter,
      scroll: chatScroll,
      filterMs: filter.work,
      filterMeasuringMs: filter.alone,
    },
    timeline: {
      beforeBytes: timelineBefore,
      afterBytes: timelineAfter,
      leftBytes: timelineLeft,
      scroll: timelineScroll,
    },
    thread: { scroll: threadScroll },
    consoles,
    idleCpuShare: idle,
  };
}

const { values } = parseArgs({ options: { quick: { type: 'boolean', default: false } } });
const sizes = values.quick ? SIZES.quick : SIZES.full;
const service = await startStandIn({ port: SERVICE_PORT });
let launched: Launched | null = null;
try {
  await steer(service.url, '/chats/generate', { count: sizes.conversations });
  await steer(service.url, '/timeline/seed', {
    conversationId: CONVERSATION,
    count: sizes.messages,
  });
  const { rootId } = await steer<{ rootId: string }>(service.url, '/threads', {
    conversationId: CONVERSATION,
    replies: sizes.replies,
  });
  await steer(service.url, '/consoles/grow', {
    vehicles: sizes.couriers,
    kinds: 'delivery',
    drift: true,
  });
  const app = await launchThroughDriver(new StandInControl(service.url), {}, (started) => {
    launched = started;
  });
  const figures: ListFigures = { ...(await measureLists(app, rootId, values.quick)), sizes };
  console.log(JSON.stringify(figures));
} finally {
  await endLaunched(launched);
  await service.close();
}
