// Benchmark: the privacy section's blocked list holding 1,470 of 1,500 accounts (49 pages of 30)
// unblocks one and then loads the last page, in headless Chromium with the built client against
// the stand-in. Prints the longest main-thread task of each and fails when one passes 50 ms.
//   node --import tsx e2e/bench/blocked.bench.ts     (needs dist/ from `npm run build`)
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

const BLOCKED = 1_500;
const PAGE_SIZE = 30;
const WAIT = { state: 'attached', timeout: 120_000 } as const;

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

    await watchLongTasks(page);
    let started = Date.now();
    await rows.first().getByRole('button').click();
    await region.getByText(/ blokdan chiqarildi\.$/).waitFor(WAIT);
    const unblockWall = Date.now() - started;
    const unblock = await takeLongTasks(page);

    await watchLongTasks(page);
    started = Date.now();
    await more.click();
    await rows.nth(BLOCKED - 2).waitFor(WAIT);
    const nextWall = Date.now() - started;
    const next = await takeLongTasks(page);

    console.log(describeLongTasks(`unblocking one of ${loaded}`, unblockWall, unblock));
    console.log(describeLongTasks(`the last page of ${PAGE_SIZE}`, nextWall, next));
    await context.close();
    return Math.max(unblock.longest, next.longest);
  } finally {
    await browser.close();
    await app.close();
    await service.close();
  }
}

if ((await run()) > LONG_TASK_MS) process.exit(1);
