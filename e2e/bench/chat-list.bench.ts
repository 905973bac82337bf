// Benchmark: the chat list holding 5,000 conversations, in headless Chromium (1920 × 1080) with
// the built client against the stand-in. Prints, and fails when over its limit:
// - the most rows mounted while scrolling from end to end (60) and the longest main-thread task
//   meanwhile (50 ms);
// - the main-thread work (from the renderer's trace) of a filter change served from the cache (the
//   median of nine switches), a search answer and a section collapse, each until the frame that
//   shows it (16 ms).
//   node --import tsx e2e/bench/chat-list.bench.ts     (needs dist/ from `npm run build`)
import type { Page, Route } from 'playwright-core';
import { StandInControl } from '../stand-in/control';
import { startStandIn } from '../stand-in/server';
import { launchBrowser } from '../support/browser';
import { signedInBuiltClientContext } from '../support/built-client';
import { LONG_TASK_MS, nextFrames, takeLongTasks, watchLongTasks } from '../support/long-tasks';
import { benchConversation as conversation } from './chat-list-data';

const CONVERSATIONS = 5_000;
const ROW_LIMIT = 60;
const FRAME_LIMIT_MS = 16;
const WAIT = { timeout: 120_000 } as const;
const SEARCH_HITS = 25;
const FILTER_ROUNDS = 9;

const ALL = Array.from({ length: CONVERSATIONS }, (_, index) => conversation(index));

let releaseSearch: (() => void) | null = null;
const heldSearch = (): (() => void) | null => releaseSearch;

async function answerList(route: Route): Promise<void> {
  const url = new URL(route.request().url());
  const filter = url.searchParams.get('filter') ?? 'all';
  const q = url.searchParams.get('q');
  let items = filter === 'unread' ? ALL.filter((item) => item.viewer.unreadCount > 0) : ALL;
  if (q !== null) {
    items = items.slice(0, SEARCH_HITS);
    // Held until the measurement is ready for it.
    await new Promise<void>((release) => {
      releaseSearch = release;
    });
  }
  const data = { items, nextCursor: null, hasMore: false };
  await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ data }) });
}

interface TraceEvent {
  readonly name: string;
  readonly ph: string;
  readonly ts: number;
  readonly dur?: number;
  readonly tid: number;
  readonly pid: number;
  readonly args?: { readonly name?: string };
}

/** Main-thread work (ms) between each pair of "NAME-start" and "NAME-end" marks. */
function workBetweenMarks(trace: Buffer, names: readonly string[]): Map<string, number> {
  const events = (JSON.parse(trace.toString()) as { traceEvents: TraceEvent[] }).traceEvents;
  const work = new Map<string, number>();
  for (const name of names) {
    const start = events.find((event) => event.name === `${name}-start`);
    const end = events.find((event) => event.name === `${name}-end`);
    // Without both marks in the trace there is nothing to measure.
    if (start === undefined || end === undefined) {
      work.set(name, Number.NaN);
      continue;
    }
    // The marks are recorded on the page's own main thread; other renderers (and their main
    // threads, also named CrRendererMain) are not the page's work.
    let total = 0;
    for (const task of events) {
      if (task.name !== 'RunTask' || task.ph !== 'X') continue;
      if (task.pid !== start.pid || task.tid !== start.tid) continue;
      const from = Math.max(task.ts, start.ts);
      const to = Math.min(task.ts + (task.dur ?? 0), end.ts);
      if (to > from) total += to - from;
    }
    work.set(name, total / 1000);
  }
  return work;
}

interface Shown {
  readonly selector: string;
  readonly text: string;
}

/**
 * Waits inside the page, with no polling from here, until an element matching `shown` is there
 * and the frame after it is drawn, then marks "NAME-end". With `click`, marks "NAME-start" and
 * clicks first, so the measured span holds the page's own work and not the test driver's.
 */
async function inPage(page: Page, name: string, shown: Shown, click?: Shown): Promise<void> {
  // tsx names the helpers below through a `__name` the page does not have.
  await page.evaluate('window.__name ??= (f) => f');
  await page.evaluate(
    async ({ label, target, button }) => {
      const find = (wanted: Shown) =>
        [...document.querySelectorAll<HTMLElement>(wanted.selector)].find((element) =>
          element.textContent.includes(wanted.text),
        );
      if (button !== undefined) {
        performance.mark(`${label}-start`);
        find(button)?.click();
      }
      await new Promise<void>((resolve) => {
        if (find(target) !== undefined) {
          resolve();
          return;
        }
        const observer = new MutationObserver(() => {
          if (find(target) === undefined) return;
          observer.disconnect();
          resolve();
        });
        observer.observe(document.body, { childList: true, subtree: true, attributes: true });
      });
      await new Promise((resolve) => {
        requestAnimationFrame(() => requestAnimationFrame(resolve));
      });
      performance.mark(`${label}-end`);
    },
    { label: name, target: shown, button: click },
  );
}

async function mark(page: Page, name: string): Promise<void> {
  await page.evaluate((label) => performance.mark(label), name);
}

async function run(): Promise<boolean> {
  const service = await startStandIn({ port: 0 });
  const app = await startStandIn({ port: 0, staticDir: 'dist' });
  const browser = await launchBrowser();
  let ok = true;
  try {
    const context = await signedInBuiltClientContext(browser, new StandInControl(service.url));
    const page = await context.newPage();
    await page.setViewportSize({ width: 1920, height: 1080 });
    await page.route('**/api/v1/*/chat/conversations?**', answerList);
    await page.goto(app.url);
    await page.locator('.conversation-row').first().waitFor(WAIT);

    // Scrolling end to end.
    await watchLongTasks(page);
    await page.evaluate(() => {
      const seen = { rows: 0 };
      (window as unknown as { bench: typeof seen }).bench = seen;
      new MutationObserver(() => {
        seen.rows = Math.max(seen.rows, document.querySelectorAll('.conversation-row').length);
      }).observe(document.body, { childList: true, subtree: true });
    });
    const scroller = page.locator('.conversation-list-virtuoso');
    for (let step = 0; step < 400; step += 1) {
      const done = await scroller.evaluate((element) => {
        element.scrollTop += 900;
        return element.scrollTop + element.clientHeight >= element.scrollHeight - 2;
      });
      await nextFrames(page);
      if (done) break;
    }
    const scrolled = await page.evaluate(
      () => (window as unknown as { bench: { rows: number } }).bench,
    );
    const longest = (await takeLongTasks(page)).longest;
    const scrollOk = scrolled.rows <= ROW_LIMIT && longest <= LONG_TASK_MS;
    ok &&= scrollOk;
    console.log(
      `scrolling ${String(CONVERSATIONS)} conversations end to end: at most ${String(scrolled.rows)} rows mounted, ` +
        `longest task ${longest.toFixed(0)} ms${scrollOk ? '' : ' (OVER)'}`,
    );
    await scroller.evaluate((element) => {
      element.scrollTop = 0;
    });

    // The unread list once, so that going back to it comes from the cache.
    const quick = page.getByRole('group', { name: 'Tezkor suhbat filtrlari' });
    await quick.getByRole('button', { name: "O'qilmagan" }).click();
    await page.locator('.conversation-section-toggle', { hasText: 'Natijalar' }).waitFor(WAIT);
    await quick.getByRole('button', { name: 'Barchasi' }).click();
    await page.locator('.conversation-section-toggle', { hasText: 'Qadalgan' }).waitFor(WAIT);
    await nextFrames(page);

    await browser.startTracing(page, {
      categories: [
        'devtools.timeline',
        'disabled-by-default-devtools.timeline',
        'blink.user_timing',
      ],
    });
    const quickButton = (text: string): Shown => ({
      selector: '[aria-label="Tezkor suhbat filtrlari"] button',
      text,
    });
    // One switch varies by a few milliseconds from run to run; the median of several is the figure.
    for (let round = 0; round < FILTER_ROUNDS; round += 1) {
      await inPage(
        page,
        `filter-${String(round)}`,
        { selector: '.conversation-section-toggle', text: 'Natijalar' },
        quickButton("O'qilmagan"),
      );
      await quick.getByRole('button', { name: 'Barchasi' }).click();
      await page.locator('.conversation-section-toggle', { hasText: 'Qadalgan' }).waitFor(WAIT);
      await nextFrames(page);
    }

    await page.getByRole('searchbox', { name: 'Suhbatlarni qidirish' }).fill('Suhbatdosh');
    await page.waitForFunction(() => document.querySelector('.conversation-list-status') !== null);
    while (heldSearch() === null) await new Promise((resolve) => setTimeout(resolve, 20));
    await nextFrames(page);
    const answered = inPage(page, 'search', {
      selector: '.conversation-list-status',
      text: 'ta suhbat topildi.',
    });
    await mark(page, 'search-start');
    heldSearch()?.();
    await answered;
    await page.getByRole('searchbox', { name: 'Suhbatlarni qidirish' }).fill('');
    await page.locator('.conversation-section-toggle', { hasText: "So'nggi" }).waitFor(WAIT);
    await nextFrames(page);

    await inPage(
      page,
      'collapse',
      { selector: '.conversation-section-toggle[aria-expanded="false"]', text: "So'nggi" },
      { selector: '.conversation-section-toggle', text: "So'nggi" },
    );
    const trace = await browser.stopTracing();

    const filterMarks = Array.from(
      { length: FILTER_ROUNDS },
      (_, round) => `filter-${String(round)}`,
    );
    const work = workBetweenMarks(trace, [...filterMarks, 'search', 'collapse']);
    const switches = filterMarks.map((name) => work.get(name) ?? Number.NaN);
    const sorted = [...switches].sort((a, b) => a - b);
    work.set('filter', sorted[Math.floor(FILTER_ROUNDS / 2)] ?? Number.NaN);
    console.log(
      `filter changes from the cache, each: ${switches.map((ms) => ms.toFixed(1)).join(', ')} ms`,
    );
    for (const [name, label] of [
      ['filter', `a filter change from the cache (median of ${String(FILTER_ROUNDS)})`],
      ['search', 'a search answer'],
      ['collapse', 'a section collapse'],
    ] as const) {
      const ms = work.get(name) ?? Number.NaN;
      const fine = ms <= FRAME_LIMIT_MS;
      ok &&= fine;
      console.log(
        Number.isNaN(ms)
          ? `${label}: not measured (its marks are not in the trace)`
          : `${label}: ${ms.toFixed(1)} ms of main-thread work${fine ? '' : ' (OVER)'}`,
      );
    }
    await context.close();
  } finally {
    await browser.close();
    await app.close();
    await service.close();
  }
  return ok;
}

if (!(await run())) process.exit(1);
