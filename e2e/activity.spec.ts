// The activity page of the built client against the stand-in: the seeded ten days by day,
// paging, filters, opening a chat notification, one with another link, marking all read and its
// rollback, and a notification arriving in real time.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { SEEDED_UNREAD } from './stand-in/activity';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { expectExactlyOne, watchRequests } from './support/exactly-one';
import { dayNamesSince } from './support/local-day';
import { openRailPage, RAIL_NAME } from './support/rail-pages';
import { useSignedInPage } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/activity/', import.meta.url));
const WAIT = { timeout: 15_000 };
const PAGE_SIZE = 40;
const SEEDED = 60;

let page: Page;

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
});

const rows = () => page.locator('.activity-row');

/**
 * How many notifications the list holds: it draws only those near the view, so the page is
 * scrolled through from the top and the lines that held a row are counted, then back to the top.
 */
async function listedRows(): Promise<number> {
  return page.evaluate(async () => {
    const scroller = document.querySelector('.activity-page');
    if (!(scroller instanceof HTMLElement)) return 0;
    const frame = () =>
      new Promise((done) => {
        requestAnimationFrame(() => requestAnimationFrame(done));
      });
    const seen = new Set<string>();
    scroller.scrollTop = 0;
    for (;;) {
      await frame();
      for (const line of scroller.querySelectorAll('[data-index]')) {
        if (line.querySelector('.activity-row') !== null)
          seen.add(line.getAttribute('data-index') ?? '');
      }
      const end = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;
      if (end) break;
      scroller.scrollTop += scroller.clientHeight / 2;
    }
    scroller.scrollTop = 0;
    return seen.size;
  });
}
const unreadRows = () => page.locator('.activity-row[data-unread]');
const isPatch = (entry: { method: string }) => entry.method === 'PATCH';
const patches = async () => (await standIn.requests('/notifications/read')).filter(isPatch);

async function openActivity() {
  await page.goto(appUrl);
  await openRailPage(page, 'Faollik');
  await page.getByRole('heading', { name: 'Faollik', level: 1 }).waitFor(WAIT);
  await expect.poll(listedRows, WAIT).toBe(PAGE_SIZE);
}

describe('the activity page', () => {
  it('shows the days, pages on and filters the loaded items @clock', async () => {
    await openActivity();
    await page.getByText(`${String(SEEDED_UNREAD)} ta yangi bildirishnoma`).waitFor(WAIT);
    // The newest notification lies on the day the stand-in seeded it; the page names days as it
    // draws them, which may be past a midnight that came since.
    const [newest] = await standIn.activity();
    const firstDay = page.getByRole('heading', { level: 2 }).first();
    await expect
      .poll(
        async () =>
          newest !== undefined &&
          dayNamesSince(newest.createdAt, newest.createdAt).includes(
            (await firstDay.textContent()) ?? '',
          ),
        WAIT,
      )
      .toBe(true);
    await page.getByRole('heading', { name: 'Kecha', level: 2 }).waitFor(WAIT);
    // A like standing for five; the list draws its rows anew after the count scrolled it back.
    await expect.poll(() => rows().filter({ hasText: '+4' }).count(), WAIT).toBeGreaterThan(0);
    expect(await blockingViolations(page)).toEqual([]);
    await page.screenshot({ path: `${screenshots}days.png` });

    await page.getByRole('button', { name: "Yana ko'rsatish" }).click();
    await expect.poll(listedRows, WAIT).toBe(SEEDED);
    const lists = await standIn.waitForRequests(
      '/notifications',
      (entry) => entry.method === 'GET',
      {
        count: 2,
      },
    );
    expect(lists.map((entry) => entry.query.cursor)).toEqual([undefined, expect.any(String)]);

    await page.getByRole('button', { name: 'Eslatmalar' }).click();
    await expect.poll(listedRows, WAIT).toBe(SEEDED / 10);
    await page.getByRole('button', { name: "O'qilmagan" }).click();
    await expect.poll(listedRows, WAIT).toBe(SEEDED_UNREAD);
  });

  it('lets Tab walk every loaded notification although only those near the view are drawn', async () => {
    await openActivity();
    // Counting the rows scrolled to the end and back: until the top lines are drawn again, the
    // first row drawn may be one near the end.
    await page.locator('.activity-page [data-index="0"]').waitFor(WAIT);
    await rows().first().focus();
    // The line of the focused notification, or the focused control's text: the next line may be
    // drawn, and focused, a few frames after the key.
    const focused = () =>
      page.evaluate(() => {
        const active = document.activeElement;
        return active?.classList.contains('activity-row') === true
          ? Number(active.closest('[data-index]')?.getAttribute('data-index'))
          : active?.textContent;
      });
    let line = await focused();
    // The lines the focus went through, so a failure shows where a Tab went astray.
    const trail = [line];
    for (let step = 1; step < PAGE_SIZE; step += 1) {
      await page.keyboard.press('Tab');
      const previous = line;
      await expect
        .poll(focused, {
          ...WAIT,
          message: `Tab ${String(step)} after the lines ${trail.join(' → ')}`,
        })
        .toSatisfy(
          (value) => typeof value === 'number' && typeof previous === 'number' && value > previous,
        );
      line = await focused();
      trail.push(line);
    }
    await page.keyboard.press('Tab');
    await expect.poll(focused, WAIT).toBe("Yana ko'rsatish");
  });

  it('opens a chat notification and marks it read once; another link stays unread', async () => {
    await openActivity();
    await rows().filter({ hasText: 'Buyurtmangiz tayyor' }).first().waitFor(WAIT);
    // A like points to a post: the mobile client opens it.
    await rows().filter({ hasText: 'postingizni yoqtirdi' }).first().click();
    await page.getByText('Bu bildirishnomani mobil Tavlo ilovasida oching.').waitFor(WAIT);

    await rows().first().click();
    await page
      .getByRole('navigation', { name: RAIL_NAME })
      .locator('[aria-current="page"]', { hasText: 'Chat' })
      .waitFor(WAIT);
    // The first PATCH is that of the chat notification: the like sent none.
    const [marked] = await standIn.waitForRequests('/notifications/read', isPatch);
    expect(marked?.body).toEqual({ ids: ['n-1'] });

    await openRailPage(page, 'Faollik');
    await expect.poll(() => unreadRows().count(), WAIT).toBe(SEEDED_UNREAD - 1);
    const sent = watchRequests(page);
    await rows().first().click();
    await openRailPage(page, 'Faollik');
    await page.getByRole('heading', { name: 'Faollik', level: 1 }).waitFor(WAIT);
    // The click on the read row is what would send a second mark.
    await expectExactlyOne(patches, () => sent.settled('/notifications/read'));
  });

  it('marks all read at once and takes it back when the service refuses', async () => {
    await openActivity();
    await standIn.script({
      method: 'PATCH',
      path: '/notifications/read',
      status: 500,
      delayMs: 800,
    });
    await page.getByRole('button', { name: "Hammasini o'qildi qilish" }).click();
    await page.getByText('Xabarlar, reaksiyalar va muhim yangiliklar').waitFor(WAIT);
    expect(await unreadRows().count()).toBe(0);
    await page.getByText("O'qilgan holatini saqlab bo'lmadi. Qayta urinib ko'ring.").waitFor(WAIT);
    await expect.poll(() => unreadRows().count(), WAIT).toBe(SEEDED_UNREAD);

    await page.getByRole('button', { name: "Hammasini o'qildi qilish" }).click();
    await expect.poll(() => unreadRows().count(), WAIT).toBe(0);
    await page.getByText('Xabarlar, reaksiyalar va muhim yangiliklar').waitFor(WAIT);
    const marks = await standIn.waitForRequests('/notifications/read', isPatch, { count: 2 });
    expect(marks.map((entry) => entry.body)).toEqual([{}, {}]);
  });

  it('shows a notification that arrives while the page is open @clock', async () => {
    await openActivity();
    await standIn.newActivity('Kamola Aliyeva sizni guruhga qo‘shdi', '/chat/c-oila');
    await rows().first().filter({ hasText: 'Kamola Aliyeva sizni guruhga qo‘shdi' }).waitFor(WAIT);
    await page.getByText(`${String(SEEDED_UNREAD + 1)} ta yangi bildirishnoma`).waitFor(WAIT);
  });
});
