// Benchmark: the Discover page holding 2,400 business cards appends the next page, in headless
// Chromium with the built client against the stand-in. Prints the longest main-thread task of
// the append and fails when one passes 50 ms.
//   node --import tsx e2e/bench/discover.bench.ts     (needs dist/ from `npm run build`)
import type { Route } from 'playwright-core';
import { CATALOGUE } from '../stand-in/catalogue';
import { StandInControl } from '../stand-in/control';
import { startStandIn } from '../stand-in/server';
import { launchBrowser } from '../support/browser';
import { signedInBuiltClientContext } from '../support/built-client';
import {
  describeLongTasks,
  LONG_TASK_MS,
  takeLongTasks,
  watchLongTasks,
} from '../support/long-tasks';

const LOADED_CARDS = 2_400;
const NEXT_PAGE_CARDS = 24;
const WAIT = { timeout: 120_000 } as const;

/** `count` distinct businesses from the seeded ones, numbered from `first`. */
function businesses(first: number, count: number) {
  const seeds = CATALOGUE.businesses;
  return Array.from({ length: count }, (_, index) => {
    const number = first + index;
    const seed = seeds[number % seeds.length] ?? seeds[0];
    return {
      ...seed,
      id: `bench-${number}`,
      slug: `bench-${number}`,
      name: `${seed?.name ?? ''} ${number + 1}`,
    };
  });
}

async function answerCatalogue(route: Route): Promise<void> {
  const cursor = new URL(route.request().url()).searchParams.get('cursor');
  const data =
    cursor === null
      ? { items: businesses(0, LOADED_CARDS), nextCursor: String(LOADED_CARDS), hasMore: true }
      : { items: businesses(LOADED_CARDS, NEXT_PAGE_CARDS), nextCursor: null, hasMore: false };
  await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ data }) });
}

/** The longest main-thread task of the append, in milliseconds. */
async function longestAppendTask(): Promise<number> {
  const service = await startStandIn({ port: 0 });
  const app = await startStandIn({ port: 0, staticDir: 'dist' });
  const browser = await launchBrowser();
  try {
    const context = await signedInBuiltClientContext(browser, new StandInControl(service.url));
    const page = await context.newPage();
    // The page's own route comes before the context's way to the stand-in.
    await page.route('**/api/v1/*/businesses?**', answerCatalogue);
    await page.goto(app.url);
    await page
      .getByRole('navigation', { name: "Asosiy bo'limlar" })
      .getByRole('button', { name: 'Kashf', exact: true })
      .click();
    const more = page.getByRole('button', { name: "Yana ko'rsatish" });
    // The button follows the grid: once it is there, the first page is drawn.
    await more.waitFor(WAIT);
    await watchLongTasks(page);

    const started = Date.now();
    await more.click();
    // The last page: the button goes once it is in.
    await more.waitFor({ ...WAIT, state: 'detached' });
    const wall = Date.now() - started;
    // The last card is there to scroll to (after the measurement: scrolling is not the append).
    await page.locator('.discover-page').evaluate((scroller) => {
      scroller.scrollTop = scroller.scrollHeight;
    });
    await page
      .locator('.discover-card-title', {
        hasText: new RegExp(` ${String(LOADED_CARDS + NEXT_PAGE_CARDS)}$`),
      })
      .waitFor(WAIT);
    const tasks = await takeLongTasks(page);
    console.log(
      describeLongTasks(`appending ${NEXT_PAGE_CARDS} cards to ${LOADED_CARDS}`, wall, tasks),
    );
    await context.close();
    return tasks.longest;
  } finally {
    await browser.close();
    await app.close();
    await service.close();
  }
}

if ((await longestAppendTask()) > LONG_TASK_MS) process.exit(1);
