// Benchmark: the admin reports list holding 3,000 reports, in headless Chromium with the built
// client against the stand-in. Selecting a report and loading the next page are measured apart;
// prints the longest main-thread task of each and fails when one passes 50 ms.
//   node --import tsx e2e/bench/admin-reports.bench.ts     (needs dist/ from `npm run build`)
import type { Route } from 'playwright-core';
import { StandInControl } from '../stand-in/control';
import { startStandIn } from '../stand-in/server';
import { setSuperAdmin } from '../stand-in/admin-control';
import { launchBrowser } from '../support/browser';
import { signedInBuiltClientContext } from '../support/built-client';
import {
  describeLongTasks,
  LONG_TASK_MS,
  takeLongTasks,
  watchLongTasks,
} from '../support/long-tasks';

const LOADED_REPORTS = 3_000;
const NEXT_PAGE_REPORTS = 30;
const WAIT = { state: 'attached', timeout: 120_000 } as const;

function reports(first: number, count: number) {
  return Array.from({ length: count }, (_, index) => {
    const number = first + index;
    return {
      id: `bench-${number}`,
      reason: ['SPAM', 'FRAUD', 'HARASSMENT'][number % 3] ?? 'SPAM',
      status: 'PENDING',
      targetType: 'POST',
      targetId: `p-bench-${number}`,
      createdAt: new Date(Date.UTC(2026, 2, 1, 8, number % 60)).toISOString(),
      description: `Shikoyat №${number + 1}`,
      reviewedAt: null,
      reviewerNotes: null,
      reporter: { id: 'u-malika', displayName: 'Malika Tursunova', username: 'malika' },
      reportCount: 1,
      target: { kind: 'POST', id: `p-bench-${number}`, body: `Post matni ${number + 1}` },
      account: null,
    };
  });
}

async function answerReports(route: Route): Promise<void> {
  const url = new URL(route.request().url());
  const cursor = url.searchParams.get('cursor');
  const data =
    cursor === null
      ? { items: reports(0, LOADED_REPORTS), nextCursor: String(LOADED_REPORTS), hasMore: true }
      : { items: reports(LOADED_REPORTS, NEXT_PAGE_REPORTS), nextCursor: null, hasMore: false };
  await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ data }) });
}

async function answerReport(route: Route): Promise<void> {
  const id = new URL(route.request().url()).pathname.split('/').pop() ?? '';
  const number = Number(id.replace('bench-', ''));
  const [report] = reports(number, 1);
  await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ data: report }) });
}

async function measure(): Promise<number> {
  const service = await startStandIn({ port: 0 });
  const app = await startStandIn({ port: 0, staticDir: 'dist' });
  const browser = await launchBrowser();
  try {
    const control = new StandInControl(service.url);
    const context = await signedInBuiltClientContext(browser, control);
    await setSuperAdmin(service.url, true);
    const page = await context.newPage();
    await page.route('**/api/v1/*/moderation/reports?**', answerReports);
    await page.route('**/api/v1/*/moderation/reports/bench-*', answerReport);
    await page.goto(app.url);
    await page
      .getByRole('navigation', { name: "Asosiy bo'limlar" })
      .getByRole('button', { name: 'Admin', exact: true })
      .click();
    await page
      .getByRole('list', { name: 'Admin navigatsiyasi' })
      .getByRole('button', { name: 'Shikoyatlar' })
      .click();
    // The list is windowed: a row is in the page only near the view.
    const list = page.locator('.admin-list');
    const more = page.getByRole('button', { name: "Yana ko'rsatish" });
    await more.waitFor(WAIT);
    await list.evaluate((element) => {
      element.scrollTop = element.scrollHeight / 2;
    });
    const middle = page.locator('.admin-virtual-list > li').nth(4).locator('.admin-row');
    await middle.waitFor(WAIT);

    await watchLongTasks(page);
    let started = Date.now();
    await middle.click();
    await page.locator('.admin-detail-body h2').waitFor(WAIT);
    const selecting = await takeLongTasks(page);
    console.log(
      describeLongTasks(
        `selecting one of ${LOADED_REPORTS} reports`,
        Date.now() - started,
        selecting,
      ),
    );

    await watchLongTasks(page);
    started = Date.now();
    await more.click();
    await more.waitFor({ state: 'detached', timeout: WAIT.timeout });
    await list.evaluate((element) => {
      element.scrollTop = element.scrollHeight;
    });
    await page
      .locator(`.admin-virtual-list > li[data-index="${LOADED_REPORTS + NEXT_PAGE_REPORTS - 1}"]`)
      .waitFor(WAIT);
    const paging = await takeLongTasks(page);
    console.log(
      describeLongTasks(
        `loading ${NEXT_PAGE_REPORTS} more after ${LOADED_REPORTS}`,
        Date.now() - started,
        paging,
      ),
    );
    await context.close();
    return Math.max(selecting.longest, paging.longest);
  } finally {
    await browser.close();
    await app.close();
    await service.close();
  }
}

if ((await measure()) > LONG_TASK_MS) process.exit(1);
