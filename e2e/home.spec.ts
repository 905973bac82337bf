// The home page of the built client against the stand-in: the greeting, today's focus from the
// unread counters, the four newest conversations and notifications, each panel failing on its
// own, and an activity row that only leads to the activity page.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { openRailPage, RAIL_NAME } from './support/rail-pages';
import { useSignedInPage } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/home/', import.meta.url));
const WAIT = { timeout: 15_000 };

let page: Page;

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
});

const railCurrent = (label: string) =>
  page
    .getByRole('navigation', { name: RAIL_NAME })
    .locator('[aria-current="page"]', { hasText: label });

async function openHome() {
  await page.goto(appUrl);
  await openRailPage(page, 'Bosh sahifa');
  await page.getByRole('heading', { name: 'Salom, Aziz.', level: 1 }).waitFor(WAIT);
}

describe('the home page', () => {
  it('shows the day, the newest conversations and activity, and leads to each page @clock', async () => {
    await openHome();
    await page.locator('.home-conversation-row').first().waitFor(WAIT);
    await page.locator('.home-activity-row').first().waitFor(WAIT);
    expect(await page.locator('.home-activity-row').count()).toBe(4);
    expect(await page.locator('.page-header-note').getAttribute('datetime')).toMatch(
      /^\d{4}-\d{2}-\d{2}$/,
    );
    const metrics = page.getByRole('group', { name: "Bugungi ko'rsatkichlar" });
    await metrics.getByRole('button', { name: /O'qilmagan xabarlar/ }).waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await page.screenshot({ path: `${screenshots}home.png` });

    // An activity row only leads to the activity page: nothing is marked read.
    await page.locator('.home-activity-row').first().click();
    await railCurrent('Faollik').waitFor(WAIT);
    expect(
      (await standIn.requests('/notifications/read')).filter((entry) => entry.method === 'PATCH'),
    ).toEqual([]);

    await openRailPage(page, 'Bosh sahifa');
    await page.locator('.home-conversation-row').first().click();
    await railCurrent('Chat').waitFor(WAIT);

    await openRailPage(page, 'Bosh sahifa');
    await page
      .getByRole('group', { name: "Asosiy bo'limlar" })
      .getByRole('button', { name: /Kashf/ })
      .click();
    await railCurrent('Kashf').waitFor(WAIT);
  });

  it('fails each panel on its own and loads it again on retry', async () => {
    // Enough failures to outlast the client's own retries.
    await standIn.script({ method: 'GET', path: '/chat/conversations', status: 500, times: 6 });
    await openHome();
    const chats = page.getByRole('region', { name: 'Suhbatni davom ettiring' });
    await chats.getByText("Suhbatlarni yuklab bo'lmadi.").waitFor(WAIT);
    // The activity panel is unaffected.
    await page.locator('.home-activity-row').first().waitFor(WAIT);
    await standIn.clearScripts();
    await chats.getByRole('button', { name: 'Qayta urinish' }).click();
    await page.locator('.home-conversation-row').first().waitFor(WAIT);
  });
});
