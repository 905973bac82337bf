// Benchmark: the admin reports list holding 3,000 reports, in headless Chromium with the built
// client against the stand-in. Selecting a report and loading the next page are measured apart;
// prints the longest main-thread task of each and fails when one passes 50 ms.
//   node --import tsx e2e/bench/admin-reports.bench.ts     (needs dist/ from `npm run build`)
import type { Page, Route } from 'playwright-core';
import { StandInControl } from '../stand-in/control';
import { startStandIn } from '../stand-in/server';
import { setSuperAdmin } from '../stand-in/admin-control';
import { launchBrowser } from '../support/browser';
import { signedInBuiltClientContext } from '../support/built-client';

const TASK_LIMIT_MS = 50;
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

async function watchTasks(page: Page): Promise<void> {
  await page.evaluate(() => {
    const tasks: number[] = [];
    (window as unknown as { benchTasks: number[] }).benchTasks = tasks;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) tasks.push(entry.duration);
    }).observe({ type: 'longtask', buffered: false });
  });
}

async function longestTask(page: Page): Promise<{ worst: number; count: number }> {
  // Two frames, so a task that ends the step is counted too.
  await page.evaluate(
    () =>
      new Promise<void>((resolve) => {
        requestAnimationFrame(() => {
          requestAnimationFrame(() => {
            resolve();
          });
        });
      }),
  );
  const tasks = await page.evaluate(
    () => (window as unknown as { benchTasks: number[] }).benchTasks,
  );
  return { worst: tasks.length === 0 ? 0 : Math.max(...tasks), count: tasks.length };
}

function report(step: string, wall: number, { worst, count }: { worst: number; count: number }) {
  console.log(
    `${step}: ${wall} ms in all, ${count} tasks over 50 ms, longest ${worst.toFixed(0)} ms` +
      (worst > TASK_LIMIT_MS ? ' (OVER)' : ''),
  );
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

    await watchTasks(page);
    let started = Date.now();
    await middle.click();
    await page.locator('.admin-detail-body h2').waitFor(WAIT);
    const selecting = await longestTask(page);
    report(`selecting one of ${LOADED_REPORTS} reports`, Date.now() - started, selecting);

    await watchTasks(page);
    started = Date.now();
    await more.click();
    await more.waitFor({ state: 'detached', timeout: WAIT.timeout });
    await list.evaluate((element) => {
      element.scrollTop = element.scrollHeight;
    });
    await page
      .locator(`.admin-virtual-list > li[data-index="${LOADED_REPORTS + NEXT_PAGE_REPORTS - 1}"]`)
      .waitFor(WAIT);
    const paging = await longestTask(page);
    report(
      `loading ${NEXT_PAGE_REPORTS} more after ${LOADED_REPORTS}`,
      Date.now() - started,
      paging,
    );
    await context.close();
    return Math.max(selecting.worst, paging.worst);
  } finally {
    await browser.close();
    await app.close();
    await service.close();
  }
}

if ((await measure()) > TASK_LIMIT_MS) process.exit(1);
