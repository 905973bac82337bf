// Benchmark: the side panes of a conversation with long lists, in headless Chromium with the
// built client against the stand-in. A thread of 5,000 replies and a search of 2,000 hits are
// each scrolled from their first row to their last (loading every page on the way) and back;
// it prints the rows mounted at the fullest sample and the main-thread tasks over 50 ms. Then a
// search hit's body of 4,096 units holding 500 matches is drawn on a test page with React's
// production build, timed in the page: the render and commit are bound to a frame, the layout
// after them is printed beside. Fails when a bound is passed.
//   node --import tsx e2e/bench/threads.bench.ts     (needs dist/ from `npm run build`)
import { writeFile } from 'node:fs/promises';
import type { CDPSession, Locator, Page } from 'playwright-core';
import type { HighlightOnPage, HighlightTiming } from '../pages/highlight';
import { StandInControl } from '../stand-in/control';
import { startStandIn } from '../stand-in/server';
import { launchBrowser } from '../support/browser';
import { signedInBuiltClientContext } from '../support/built-client';
import {
  describeLongTasks,
  LONG_TASK_MS,
  nextFrames,
  takeLongTasks,
  watchLongTasks,
  type LongTasks,
} from '../support/long-tasks';
import { serveTestPages } from '../support/pages';

const REPLIES = 5_000;
const HITS = 2_000;
const MAX_MOUNTED_ROWS = 60;
/** A fast wheel's worth per step: several screens at once. */
const STEP_PX = 1_200;
const CONVERSATION = 'c-oila';
const HIT_BODY = 'Haftalik hisobot tayyor';
const HIT_QUERY = 'hisobot';
// The stand-in numbers its replies and cycles four lines: the last one reads so.
const LAST_REPLY = `${String(REPLIES)}. Rahmat, tushunarli.`;
const HIGHLIGHT_UNITS = 4_096;
const HIGHLIGHT_MATCHES = 500;
const HIGHLIGHT_RUNS = 20;
/** One frame at 60 Hz. */
const HIGHLIGHT_MS = 16;
const WAIT = { timeout: 120_000 } as const;
/** When set, a CPU profile of each scroll is written there and its busiest functions printed. */
const PROFILE_DIR = process.env.THREADS_BENCH_PROFILE;
const PROFILE_TOP = 12;

interface Scroll {
  readonly maxRows: number;
  readonly samples: number;
  readonly tasks: LongTasks;
  readonly wallMs: number;
}

interface ListShape {
  /** The list's scrolling element. */
  readonly list: Locator;
  /** A mounted row, inside the list. */
  readonly row: string;
  /** Whether the last row is in and no page is left to load. */
  readonly complete: (page: Page) => Promise<boolean>;
}

/** Moves the list by `delta`; answers the rows mounted then and where the list stands. */
async function step(page: Page, shape: ListShape, delta: number) {
  await shape.list.evaluate((scroller, by) => {
    scroller.scrollTop += by;
  }, delta);
  await nextFrames(page);
  return shape.list.evaluate((scroller, row) => {
    return {
      rows: scroller.querySelectorAll(row).length,
      top: scroller.scrollTop <= 0,
      bottom: scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1,
    };
  }, shape.row);
}

interface ProfileNode {
  readonly id: number;
  readonly callFrame: { functionName: string; url: string; lineNumber: number };
}

interface CpuProfile {
  readonly nodes: readonly ProfileNode[];
  readonly samples?: readonly number[];
}

/** The functions holding the most samples on their own, with their share. */
function busiestFunctions(profile: CpuProfile): string[] {
  const byNode = new Map(profile.nodes.map((node) => [node.id, node]));
  const counts = new Map<string, number>();
  const samples = profile.samples ?? [];
  for (const id of samples) {
    const frame = byNode.get(id)?.callFrame;
    if (frame === undefined) continue;
    const file = frame.url.split('/').at(-1) ?? '';
    const name = `${frame.functionName || '(anonymous)'} ${file}:${String(frame.lineNumber + 1)}`;
    counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  const total = samples.length;
  return [...counts]
    .sort((a, b) => b[1] - a[1])
    .slice(0, PROFILE_TOP)
    .map(([name, count]) => `  ${((count / total) * 100).toFixed(1)} %  ${name}`);
}

async function startProfile(page: Page): Promise<CDPSession | null> {
  if (PROFILE_DIR === undefined) return null;
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.start');
  return cdp;
}

async function stopProfile(cdp: CDPSession | null, name: string): Promise<void> {
  if (cdp === null || PROFILE_DIR === undefined) return;
  const { profile } = await cdp.send('Profiler.stop');
  await writeFile(`${PROFILE_DIR}/${name}.cpuprofile`, JSON.stringify(profile));
  console.log(`${name}, the busiest functions:\n${busiestFunctions(profile).join('\n')}`);
  await cdp.detach();
}

/** Scrolls to the last row, loading every page, and back to the first, sampling each step. */
async function scrollEndToEnd(page: Page, shape: ListShape, name: string): Promise<Scroll> {
  const cdp = await startProfile(page);
  let maxRows = 0;
  let samples = 0;
  const deadline = Date.now() + 20 * 60_000;
  await watchLongTasks(page);
  const started = Date.now();
  for (const delta of [STEP_PX, -STEP_PX]) {
    for (;;) {
      if (Date.now() > deadline) throw new Error('the scroll did not end');
      const sample = await step(page, shape, delta);
      maxRows = Math.max(maxRows, sample.rows);
      samples += 1;
      if (delta < 0 ? sample.top : sample.bottom && (await shape.complete(page))) break;
    }
  }
  const wallMs = Date.now() - started;
  const tasks = await takeLongTasks(page);
  await stopProfile(cdp, name);
  return { maxRows, samples, tasks, wallMs };
}

async function steer<T>(control: StandInControl, path: string, body: unknown): Promise<T> {
  const response = await fetch(`${control.url}/__control${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`control ${path}: ${String(response.status)}`);
  return ((await response.json()) as { data: T }).data;
}

async function measurePanes(): Promise<{ thread: Scroll; search: Scroll; hits: string }> {
  const service = await startStandIn({ port: 0 });
  const app = await startStandIn({ port: 0, staticDir: 'dist' });
  const browser = await launchBrowser();
  try {
    const control = new StandInControl(service.url);
    const context = await signedInBuiltClientContext(browser, control);
    await steer(control, '/threads/search-texts', {
      conversationId: CONVERSATION,
      body: HIT_BODY,
      count: HITS,
    });
    // Seeded last, so the root is the newest message, at the timeline's foot.
    const { rootId } = await steer<{ rootId: string }>(control, '/threads', {
      conversationId: CONVERSATION,
      rootBody: 'Yillik reja muhokamasi',
      replies: REPLIES,
    });

    const page = await context.newPage();
    await page.goto(app.url);
    await page.locator('button.conversation-row', { hasText: 'Oila' }).first().click();
    await page
      .locator(`.message-virtuoso article[data-message-id="${rootId}"] .message-thread-count`)
      .click(WAIT);
    const threadPane = page.locator('.conversation-thread-pane');
    const threadList = threadPane.locator('.conversation-thread-virtuoso');
    await threadList.locator('[data-message-id]').first().waitFor(WAIT);
    const thread = await scrollEndToEnd(
      page,
      {
        list: threadList,
        row: '.timeline-item',
        complete: async () => (await threadList.getByText(LAST_REPLY, { exact: true }).count()) > 0,
      },
      'thread',
    );
    await threadPane.press('Escape');
    await threadPane.waitFor({ ...WAIT, state: 'detached' });

    await page.locator('#conversation-search-trigger').click();
    const searchPane = page.locator('.conversation-search-pane');
    await searchPane.getByRole('searchbox').fill(HIT_QUERY);
    const searchList = searchPane.locator('.conversation-search-list');
    await searchList.locator('.conversation-search-hit').first().waitFor(WAIT);
    const footer = searchPane.locator('.conversation-search-footer');
    const search = await scrollEndToEnd(
      page,
      {
        list: searchList,
        row: '.conversation-search-hit',
        complete: async () => (await footer.getByRole('button').count()) === 0,
      },
      'search',
    );
    const hits = await footer.innerText();
    await context.close();
    return { thread, search, hits };
  } finally {
    await browser.close();
    await app.close();
    await service.close();
  }
}

/** 4,096 units with 500 matches in every case, and dotted capitals that lengthen when lowered. */
function highlightCase(): { text: string; query: string } {
  const words = ['Bozor', 'BOZOR', 'bozor', 'BoZoR'];
  let text = '';
  for (let match = 0; match < HIGHLIGHT_MATCHES; match += 1) {
    text += `${words[match % words.length] ?? 'bozor'} İ `;
  }
  text += 'İstanbul '.repeat(HIGHLIGHT_UNITS).slice(0, HIGHLIGHT_UNITS - text.length);
  return { text, query: 'bozor' };
}

async function measureHighlight(): Promise<HighlightTiming> {
  const pages = await serveTestPages('http://127.0.0.1:9', { production: true });
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    // The test page is compiled on first load; a loaded machine takes its time.
    await page.goto(`${pages.url}/highlight.html`, { timeout: 180_000 });
    await page.waitForFunction(() => window.tavloHighlight);
    const { text, query } = highlightCase();
    if (text.length !== HIGHLIGHT_UNITS) throw new Error(`a text of ${text.length} units`);
    const timing = await page.evaluate(
      ([given, runs]) => {
        const highlight: HighlightOnPage | undefined = window.tavloHighlight;
        if (highlight === undefined) throw new Error('the page has no highlight driver');
        return highlight.timeDrawing(given.text, given.query, runs);
      },
      [{ text, query }, HIGHLIGHT_RUNS] as const,
    );
    return timing;
  } finally {
    await browser.close();
    await pages.close();
  }
}

const failures: string[] = [];
const panes = await measurePanes();
for (const [name, scroll] of [
  [`a thread of ${REPLIES} replies`, panes.thread],
  [`a search of ${HITS} hits (${panes.hits.replace(/\s+/g, ' ')})`, panes.search],
] as const) {
  console.log(
    `${name}: at most ${scroll.maxRows} rows mounted over ${scroll.samples} samples; ` +
      describeLongTasks('scrolling end to end and back', scroll.wallMs, scroll.tasks),
  );
  if (scroll.maxRows > MAX_MOUNTED_ROWS) failures.push(`${name}: ${scroll.maxRows} rows mounted`);
  if (scroll.tasks.longest > LONG_TASK_MS) {
    failures.push(`${name}: a ${scroll.tasks.longest.toFixed(0)} ms task`);
  }
}

const highlight = await measureHighlight();
const median = (values: readonly number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? Infinity;
const renderMedian = median(highlight.commitMs);
console.log(
  `HighlightedText, ${HIGHLIGHT_MATCHES} matches in ${HIGHLIGHT_UNITS} units ` +
    `(${highlight.marks} marks drawn), medians over ${HIGHLIGHT_RUNS} drawings: ` +
    `${renderMedian.toFixed(1)} ms rendered and committed, of which ` +
    `${median(highlight.matchMs).toFixed(1)} ms finding the matches; ` +
    `${median(highlight.drawMs).toFixed(1)} ms with the layout after it (no bound); ` +
    `first drawing ${(highlight.commitMs[0] ?? 0).toFixed(1)} ms rendered and committed` +
    (renderMedian > HIGHLIGHT_MS ? ' (OVER)' : ''),
);
if (highlight.marks !== HIGHLIGHT_MATCHES) failures.push(`${highlight.marks} marks drawn`);
if (renderMedian > HIGHLIGHT_MS) {
  failures.push(`HighlightedText rendered in ${renderMedian.toFixed(1)} ms`);
}

if (failures.length > 0) {
  console.log(`OVER: ${failures.join('; ')}`);
  process.exit(1);
}
