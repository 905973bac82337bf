// Benchmark: reading a conversation of 10,000 messages in headless Chromium with the built client
// against the stand-in. The list is scrolled from the newest message to the oldest and back,
// twice; it prints the mounted rows at the fullest sample (the same bound as with 500 messages),
// the main-thread tasks over 50 ms while scrolling, the JS heap after a forced collection after
// each round trip, what one incoming message costs in requests with every page loaded, and
// whether a jump through the pinned bar lands on message 20. Fails when a bound is passed.
//   node --import tsx e2e/bench/timeline.bench.ts     (needs dist/ from `npm run build`)
import type { CDPSession, Page } from 'playwright-core';
import { StandInControl } from '../stand-in/control';
import { startStandIn } from '../stand-in/server';
import { launchBrowser } from '../support/browser';
import { signedInBuiltClientContext } from '../support/built-client';
import {
  LONG_TASK_MS,
  nextFrames,
  takeLongTasks,
  watchLongTasks,
  type LongTasks,
} from '../support/long-tasks';
import { timelineControl } from '../support/timeline-control';

const LARGE = 10_000;
const SMALL = 500;
const MAX_MOUNTED_ROWS = 80;
const HEAP_GROWTH_LIMIT = 0.1;
const MAX_REQUESTS_PER_MESSAGE = 2;
const PINNED_SEQ = 20;
/** A fast wheel's worth per step: several screens, less than the rows kept around the view. */
const STEP_PX = 1_200;
const CONVERSATION = 'c-oila';
const MESSAGES_PATH = `/chat/conversations/${CONVERSATION}/messages`;
const WAIT = { timeout: 120_000 } as const;
/** Requests settle once none came for this long. */
const QUIET_MS = 1_500;
const LIST = '.message-virtuoso';
const BEGINNING = 'Suhbat shu yerdan boshlangan';

interface Trip {
  readonly maxRows: number;
  readonly samples: number;
}

/** Moves the list by `delta` and answers the rows mounted then, and whether it is at an end. */
async function step(page: Page, delta: number) {
  await page.locator(LIST).evaluate((scroller, by) => {
    scroller.scrollTop += by;
  }, delta);
  await nextFrames(page);
  return page.locator(LIST).evaluate((scroller, beginning) => {
    const rows = scroller.querySelectorAll('[data-message-id]').length;
    const top = scroller.scrollTop <= 0 && scroller.textContent.includes(beginning);
    const bottom = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;
    return { rows, top, bottom };
  }, BEGINNING);
}

/** Scrolls to the oldest message (loading every page on the way) and back to the newest. */
async function roundTrip(page: Page): Promise<Trip> {
  let maxRows = 0;
  let samples = 0;
  const deadline = Date.now() + 20 * 60_000;
  for (const [delta, end] of [
    [-STEP_PX, 'top'],
    [STEP_PX, 'bottom'],
  ] as const) {
    for (;;) {
      if (Date.now() > deadline) throw new Error('the round trip did not end');
      const sample = await step(page, delta);
      maxRows = Math.max(maxRows, sample.rows);
      samples += 1;
      if (sample[end]) break;
    }
  }
  return { maxRows, samples };
}

async function heapAfterCollection(cdp: CDPSession): Promise<number> {
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.collectGarbage');
  const usage = await cdp.send('Runtime.getHeapUsage');
  return usage.usedSize;
}

/** The requests to the messages endpoint, once none came for a while. */
async function settledRequests(control: StandInControl): Promise<number> {
  let last = -1;
  let since = Date.now();
  for (;;) {
    const count = (await control.requests(MESSAGES_PATH)).length;
    if (count !== last) {
      last = count;
      since = Date.now();
    } else if (Date.now() - since >= QUIET_MS) {
      return count;
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

interface Figures {
  readonly trips: Trip[];
  readonly tasks: LongTasks;
  readonly heaps: number[];
  readonly requestsPerMessage: number | null;
  readonly jump: string | null;
}

async function measure(total: number, full: boolean): Promise<Figures> {
  const service = await startStandIn({ port: 0 });
  const app = await startStandIn({ port: 0, staticDir: 'dist' });
  const browser = await launchBrowser();
  try {
    const control = new StandInControl(service.url);
    const context = await signedInBuiltClientContext(browser, control);
    const timeline = timelineControl(service.url);
    // Oila holds its demo history already; the seed brings it to `total`, all of it read.
    const existing = Number((await timeline.seed(CONVERSATION, 0)).latestSeq);
    await timeline.seed(CONVERSATION, Math.max(0, total - existing), 0);
    const pinned = await timeline.pinOnly(CONVERSATION, PINNED_SEQ);

    const page = await context.newPage();
    await page.goto(app.url);
    await page.locator('button.conversation-row', { hasText: 'Oila' }).first().click();
    await page.locator(`${LIST} [data-message-id]`).first().waitFor(WAIT);
    await watchLongTasks(page);
    const cdp = await context.newCDPSession(page);

    const trips = [await roundTrip(page)];
    const heaps: number[] = [];
    if (full) {
      heaps.push(await heapAfterCollection(cdp));
      trips.push(await roundTrip(page));
      heaps.push(await heapAfterCollection(cdp));
    }
    const tasks = await takeLongTasks(page);
    if (!full) return { trips, tasks, heaps, requestsPerMessage: null, jump: null };

    // Every page is loaded: one message from another member arrives.
    await settledRequests(control);
    await control.clearRequests();
    const incoming = await timeline.message(CONVERSATION, 'Kechki ovqat tayyor!', 'u-malika');
    await page.locator(`${LIST} [data-message-id="${incoming.id}"]`).waitFor(WAIT);
    const requestsPerMessage = await settledRequests(control);

    // Through the pinned bar to message 20, pressed with the focus on the page: a pointer press
    // would keep the focus on the bar, so that the next press walks on to the next pin.
    await page.locator('button.pinned-message-bar').evaluate((bar: HTMLElement) => {
      if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
      bar.click();
    });
    const target = page.locator(`${LIST} [data-message-id="${pinned.id}"]`);
    await target.and(page.locator('.message-row-highlighted')).waitFor(WAIT);
    // The row takes the focus once the list has measured and shown it.
    await page
      .waitForFunction(
        (id) => document.activeElement?.getAttribute('data-message-id') === id,
        pinned.id,
        { timeout: 15_000 },
      )
      .catch(() => undefined);
    const jump = await target.evaluate((row, list) => {
      const scroller = document.querySelector(list);
      if (scroller === null) return 'no list';
      const box = scroller.getBoundingClientRect();
      const rowBox = row.getBoundingClientRect();
      if (rowBox.bottom <= box.top || rowBox.top >= box.bottom) return 'outside the view';
      return document.activeElement === row ? null : 'not focused';
    }, LIST);
    await context.close();
    return { trips, tasks, heaps, requestsPerMessage, jump };
  } finally {
    await browser.close();
    await app.close();
    await service.close();
  }
}

const small = await measure(SMALL, false);
const large = await measure(LARGE, true);
const failures: string[] = [];
const mb = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(1)} MB`;

for (const [total, figures] of [
  [SMALL, small],
  [LARGE, large],
] as const) {
  const rows = Math.max(...figures.trips.map((trip) => trip.maxRows));
  const samples = figures.trips.reduce((sum, trip) => sum + trip.samples, 0);
  const worst = figures.tasks.longest;
  console.log(
    `${total} messages: at most ${rows} rows mounted over ${samples} samples; ` +
      `${figures.tasks.count} tasks over ${LONG_TASK_MS} ms while scrolling, ` +
      `longest ${worst.toFixed(0)} ms`,
  );
  if (rows > MAX_MOUNTED_ROWS) failures.push(`${total} messages: ${rows} rows mounted`);
  if (worst > LONG_TASK_MS) failures.push(`${total} messages: a ${worst.toFixed(0)} ms task`);
}
const [firstHeap = 0, secondHeap = 0] = large.heaps;
const growth = firstHeap === 0 ? 0 : (secondHeap - firstHeap) / firstHeap;
console.log(
  `heap after a collection: ${mb(firstHeap)} after the first round trip, ` +
    `${mb(secondHeap)} after the second (${(growth * 100).toFixed(1)} %)`,
);
if (Math.abs(growth) > HEAP_GROWTH_LIMIT)
  failures.push(`heap changed by ${(growth * 100).toFixed(1)} %`);
console.log(`one incoming message with ${LARGE} loaded: ${large.requestsPerMessage} requests`);
if ((large.requestsPerMessage ?? Infinity) > MAX_REQUESTS_PER_MESSAGE) {
  failures.push(`an incoming message cost ${large.requestsPerMessage} requests`);
}
console.log(`jump through the pinned bar to message ${PINNED_SEQ}: ${large.jump ?? 'landed'}`);
if (large.jump !== null) failures.push(`the jump to message ${PINNED_SEQ}: ${large.jump}`);

if (failures.length > 0) {
  console.log(`OVER: ${failures.join('; ')}`);
  process.exit(1);
}
