// Benchmark: the privacy section's blocked list holding 1,470 of 1,500 accounts (49 pages of 30)
// unblocks one and then loads the last page, in headless Chromium with the built client against
// the stand-in. Prints the longest main-thread task of each and fails when one passes 50 ms.
//   node --import tsx e2e/bench/blocked.bench.ts     (needs dist/ from `npm run build`)
import type { Page } from 'playwright-core';
import { StandInControl } from '../stand-in/control';
import { startStandIn } from '../stand-in/server';
import { launchBrowser } from '../support/browser';
import { signedInBuiltClientContext } from '../support/built-client';

const TASK_LIMIT_MS = 50;
const BLOCKED = 1_500;
const PAGE_SIZE = 30;
const WAIT = { state: 'attached', timeout: 120_000 } as const;

async function watchTasks(page: Page): Promise<void> {
  await page.evaluate(() => {
    const tasks: number[] = [];
    (window as unknown as { benchTasks: number[] }).benchTasks = tasks;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) tasks.push(entry.duration);
    }).observe({ type: 'longtask', buffered: false });
  });
}

/** The longest task seen since `watchTasks`, after two more frames. */
async function longestTask(page: Page): Promise<{ worst: number; over: number }> {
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
  return { worst: tasks.length === 0 ? 0 : Math.max(...tasks), over: tasks.length };
}

async function run(): Promise<number> {
  const service = await startStandIn({ port: 0 });
  const app = await startStandIn({ port: 0, staticDir: 'dist' });
  const browser = await launchBrowser();
  try {
    const context = await signedInBuiltClientContext(browser, new StandInControl(service.url));
    await fetch(`${service.url}/__control/privacy/blocked`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ count: BLOCKED }),
    });
    const page = await context.newPage();
    await page.goto(app.url);
    await page
      .getByRole('navigation', { name: "Asosiy bo'limlar" })
      .getByRole('button', { name: 'Sozlamalar', exact: true })
      .click();
    await page
      .getByRole('navigation', { name: 'Sozlamalar' })
      .getByRole('button', { name: 'Maxfiylik', exact: true })
      .click();
    const region = page.getByRole('region', { name: "Bloklangan hisoblar ro'yxati" });
    const rows = region.locator('.account-blocked-row');
    const more = region.getByRole('button', { name: "Ko'proq ko'rsatish" });
    const lastPage = BLOCKED / PAGE_SIZE;
    for (let pages = 1; pages < lastPage - 1; pages += 1) {
      await rows.nth(pages * PAGE_SIZE - 1).waitFor(WAIT);
      await more.click();
    }
    const loaded = (lastPage - 1) * PAGE_SIZE;
    await rows.nth(loaded - 1).waitFor(WAIT);

    await watchTasks(page);
    let started = Date.now();
    await rows.first().getByRole('button').click();
    await region.getByText(/ blokdan chiqarildi\.$/).waitFor(WAIT);
    const unblockWall = Date.now() - started;
    const unblock = await longestTask(page);

    await watchTasks(page);
    started = Date.now();
    await more.click();
    await rows.nth(BLOCKED - 2).waitFor(WAIT);
    const nextWall = Date.now() - started;
    const next = await longestTask(page);

    console.log(
      `unblocking one of ${loaded}: ${unblockWall} ms in all, ${unblock.over} tasks over 50 ms, ` +
        `longest ${unblock.worst.toFixed(0)} ms${unblock.worst > TASK_LIMIT_MS ? ' (OVER)' : ''}`,
    );
    console.log(
      `the last page of ${PAGE_SIZE}: ${nextWall} ms in all, ${next.over} tasks over 50 ms, ` +
        `longest ${next.worst.toFixed(0)} ms${next.worst > TASK_LIMIT_MS ? ' (OVER)' : ''}`,
    );
    await context.close();
    return Math.max(unblock.worst, next.worst);
  } finally {
    await browser.close();
    await app.close();
    await service.close();
  }
}

if ((await run()) > TASK_LIMIT_MS) process.exit(1);
