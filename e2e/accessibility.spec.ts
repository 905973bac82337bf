// The accessibility engine over every state of the client a person meets: the rail's pages, the
// open conversation with a message's actions menu, the reels viewer and the main dialogs of the
// built client, the two operations consoles and the one-to-one call window, each in the light and
// the dark theme. Any serious or critical violation fails, and so does a placeholder or key cap
// too faint to read, which the engine does not judge; the table of every state's violations by
// impact is printed at the end.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { callDilnoza, PersonCallUsers, WAIT as CALL_WAIT } from './person-call-users';
import { standInFromEnvironment } from './stand-in/control';
import { axeSummary, type AxeSummary } from './support/axe';
import { launchBrowser } from './support/browser';
import { signedInBuiltClientContext } from './support/built-client';
import { faintTexts } from './support/contrast';
import { pressOnHover } from './support/hover-toolbar';
import { routeMapsScriptToStandIn } from './support/maps-script';
import { serveTestPages, type TestPages } from './support/pages';
import { openRailPage, RAIL_PAGES } from './support/rail-pages';
import { CLIENT_START_WAIT } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const WAIT = { timeout: 30_000 };
const LOAD = { timeout: 180_000 };
const THEMES = ['light', 'dark'] as const;
type Theme = (typeof THEMES)[number];

interface Row {
  readonly state: string;
  readonly theme: Theme;
  readonly summary: AxeSummary;
}
const rows: Row[] = [];

async function record(page: Page, state: string, theme: Theme): Promise<void> {
  const summary = await axeSummary(page);
  rows.push({ state, theme, summary });
  const faint = await faintTexts(page);
  expect({ state, theme, blocking: summary.blocking, faint }).toEqual({
    state,
    theme,
    blocking: [],
    faint: [],
  });
}

function printTable(): void {
  const lines = [
    'page state | theme | critical | serious | moderate | minor | lesser rules',
    '--- | --- | --- | --- | --- | --- | ---',
    ...rows.map(
      ({ state, theme, summary: { counts, lesser } }) =>
        `${state} | ${theme} | ${String(counts.critical)} | ${String(counts.serious)} | ` +
        `${String(counts.moderate)} | ${String(counts.minor)} | ${lesser.join(', ') || '-'}`,
    ),
  ];
  console.log(`\naxe by page state, theme and impact\n${lines.join('\n')}\n`);
}

let browser: Browser;
let pages: TestPages;

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await serveTestPages(standIn.url);
}, 200_000);

afterAll(async () => {
  printTable();
  await browser.close();
  await pages.close();
});

describe.each(THEMES)('the built client in the %s theme', { timeout: 600_000 }, (theme) => {
  it('has no serious violation on any page, the open conversation or the main dialogs', async () => {
    const context = await signedInBuiltClientContext(browser, standIn);
    try {
      const page = await context.newPage();
      await page.emulateMedia({ colorScheme: theme });
      page.setDefaultTimeout(45_000);
      await page.goto(appUrl);
      await page.getByRole('navigation', { name: "Asosiy bo'limlar" }).waitFor(CLIENT_START_WAIT);

      for (const [label, heading] of RAIL_PAGES) {
        await openRailPage(page, label);
        if (heading === null) {
          await page.locator('.conversation-row').first().waitFor(WAIT);
        } else {
          await page.getByRole('heading', { name: heading, level: 1 }).waitFor(WAIT);
        }
        await record(page, `page: ${label}`, theme);
      }

      await openRailPage(page, 'Chat');
      await page.locator('.conversation-row').first().click();
      await page.locator('.conversation-panel .message-row').first().waitFor(WAIT);
      await record(page, 'chat: open conversation', theme);

      const row = page.locator('.conversation-panel article.message-row').last();
      await pressOnHover(row, row.getByRole('button', { name: 'Xabar amallari' }));
      await page.getByRole('menu').waitFor(WAIT);
      await record(page, 'chat: message actions menu', theme);
      await page.keyboard.press('Escape');
      await page.getByRole('menu').waitFor({ state: 'detached', ...WAIT });

      await page.keyboard.press('Control+K');
      await page
        .getByRole('dialog', { name: 'Suhbatlar, odamlar va amallarni qidirish' })
        .waitFor(WAIT);
      await record(page, 'dialog: command palette', theme);
      await page.keyboard.press('Escape');
      await page.getByRole('dialog').waitFor({ state: 'detached', ...WAIT });

      await page.getByRole('button', { name: 'Yangi suhbat', exact: true }).first().click();
      await page.getByRole('dialog', { name: 'Yangi suhbat' }).waitFor(WAIT);
      await record(page, 'dialog: new conversation', theme);
      await page.keyboard.press('Escape');
      await page.getByRole('dialog').waitFor({ state: 'detached', ...WAIT });

      await openRailPage(page, 'Lenta');
      await page.getByRole('button', { name: 'Reels', exact: true }).click();
      const reels = page.getByRole('dialog', { name: 'Reels' });
      await reels.getByRole('navigation', { name: 'Reels navigatsiyasi' }).waitFor(WAIT);
      await record(page, 'feed: reels viewer', theme);
    } finally {
      await context.close();
    }
  });
});

describe.each(THEMES)('the operations consoles in the %s theme', { timeout: 600_000 }, (theme) => {
  it('have no serious violation in either console', async () => {
    await standIn.reset();
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    try {
      await page.emulateMedia({ colorScheme: theme });
      await routeMapsScriptToStandIn(page, standIn.url);
      await page.goto(`${pages.url}/consoles.html`, LOAD);
      await page.waitForFunction(() => window.tavloConsoles?.ready === true, null, LOAD);
      const { tokens, user } = await standIn.createSession();
      await page.evaluate(([stored, viewer]) => window.tavloConsoles?.begin(stored, viewer), [
        tokens,
        { ...user, operationsRole: 'BOTH' as const },
      ] as const);
      for (const card of ['Yetkazish markazi', 'Taksi dispetcher markazi'] as const) {
        await page.getByRole('button', { name: new RegExp(card) }).click();
        await page.locator('.delivery-order-card').first().waitFor(WAIT);
        await record(page, `console: ${card}`, theme);
        await page.locator('.operations-hub-back').click();
      }
    } finally {
      await page.close();
    }
  });
});

describe.each(THEMES)('the call window in the %s theme', { timeout: 600_000 }, (theme) => {
  const users = new PersonCallUsers(standIn);
  beforeAll(async () => {
    await standIn.reset();
    await users.open();
  }, 300_000);
  afterAll(async () => {
    await users.closeContexts();
    await users.close();
  });

  it('has no serious violation while ringing, nor once the call is active', async () => {
    const [a, b] = await Promise.all([users.page('u-aziz'), users.page('u-dilnoza')]);
    await Promise.all([a, b].map((page) => page.emulateMedia({ colorScheme: theme })));
    await callDilnoza(a);
    const overlay = b.getByRole('dialog', { name: "Tavlo qo'ng'irog'i" });
    await overlay.getByText("Kiruvchi audio qo'ng'iroq").waitFor(CALL_WAIT);
    await record(b, 'call: incoming', theme);
    await record(a, 'call: outgoing', theme);
    await overlay.getByRole('button', { name: "Qo'ng'iroqni qabul qilish" }).click();
    await expect
      .poll(() => a.locator('.person-call-status').textContent(), CALL_WAIT)
      .toMatch(/^\d{2}:\d{2}/);
    await record(a, 'call: active', theme);
  });
});
