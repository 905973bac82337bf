// The call history page of the built client against the stand-in: the seeded week, the missed
// filter, paging with the cursor, a failed first load and its retry, and the row's buttons.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { openRailPage, RAIL_NAME } from './support/rail-pages';
import { useSignedInPage } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/call-history/', import.meta.url));
// Generous: the page and the stand-in share a loaded machine.
const WAIT = { timeout: 30_000 };
// The client tries a failed load three times, a second and then two apart, before it says so.
const FAILED_LOAD = { timeout: 60_000 };
const SEEDED_CALLS = 7;
const PAGE_SIZE = 40;

let page: Page;

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
  page.setDefaultTimeout(WAIT.timeout);
});

const rows = () => page.locator('.call-history-row');
const pad = (value: number) => String(value).padStart(2, '0');

/**
 * The day of the month and the time of day of `iso` in this process's time zone, the one the
 * browser has too: the list shows each call in the viewer's own zone, even on another day.
 */
function localDayAndTime(iso: string): { day: string; time: string } {
  const at = new Date(iso);
  return { day: pad(at.getDate()), time: `${pad(at.getHours())}:${pad(at.getMinutes())}` };
}

async function openHistory() {
  await page.goto(appUrl);
  await openRailPage(page, "Qo'ng'iroqlar");
  await page.getByRole('heading', { name: "Qo'ng'iroqlar", level: 1 }).waitFor(WAIT);
}

describe('the call history', () => {
  it('lists the seeded calls newest first and filters the missed ones @clock', async () => {
    await openHistory();
    await expect.poll(() => rows().count(), WAIT).toBe(SEEDED_CALLS);
    const newest = rows().first();
    expect(await newest.textContent()).toContain('Dilnoza Yusupova');
    // 1,264 seconds talked.
    expect(await newest.locator('.call-history-time span').textContent()).toBe('21:04');
    const started = await newest.locator('time').getAttribute('datetime');
    const { day, time } = localDayAndTime(started ?? '');
    const label = await newest.locator('time').textContent();
    expect(label).toMatch(new RegExp(`^${day} [A-Z][a-z]{2}, ${time}$`));
    expect(await blockingViolations(page)).toEqual([]);

    await page.getByRole('button', { name: "O'tkazib yuborilgan" }).click();
    // The viewer missed the video call and the one Dilnoza cancelled; her missing the viewer's
    // call is not the viewer's miss.
    await expect.poll(() => rows().count(), WAIT).toBe(2);
    expect(await page.locator('.call-history-missed').count()).toBe(2);
    await page.screenshot({ path: `${screenshots}missed.png` });
  });

  it('loads older calls with the cursor @clock', async () => {
    await standIn.addOlderCalls(45);
    await openHistory();
    await expect.poll(() => rows().count(), WAIT).toBe(PAGE_SIZE);
    await page.getByRole('button', { name: "Avvalgi qo'ng'iroqlar" }).click();
    await expect.poll(() => rows().count(), WAIT).toBe(SEEDED_CALLS + 45);
    expect(await page.getByRole('button', { name: "Avvalgi qo'ng'iroqlar" }).count()).toBe(0);
    const pages = await standIn.waitForRequests('/calls', (entry) => entry.path === '/calls', {
      count: 2,
    });
    expect(pages.map((entry) => entry.query.cursor)).toEqual([undefined, expect.any(String)]);
  });

  it('says a failed first load and loads again on retry', async () => {
    // Enough failures to outlast the client's own retries.
    await standIn.script({ method: 'GET', path: '/calls', status: 500, times: 4 });
    await openHistory();
    const alert = page.getByRole('alert').filter({ hasText: 'Tarix yuklanmadi' });
    await alert.waitFor(FAILED_LOAD);
    expect(await blockingViolations(page)).toEqual([]);
    await standIn.clearScripts();
    await page.getByRole('button', { name: 'Qayta urinish' }).click();
    await expect.poll(() => rows().count(), WAIT).toBe(SEEDED_CALLS);
  });

  it("opens a call's conversation in the chat page", async () => {
    await openHistory();
    await page
      .getByRole('button', { name: 'Dilnoza Yusupova bilan suhbatni ochish' })
      .first()
      .click();
    await page
      .getByRole('navigation', { name: RAIL_NAME })
      .locator('[aria-current="page"]', { hasText: 'Chat' })
      .waitFor(WAIT);
  });
});
