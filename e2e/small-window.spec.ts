// The smallest window the program allows, 960 × 640, in Chromium: the consoles' filter row says
// when it holds more than it shows, the console's search hint and map failure are read whole, a
// rail tooltip goes once its item is pressed, and the pairing code is drawn at its full size.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { launchBrowser } from './support/browser';
import { builtClientContext, signedInBuiltClientContext } from './support/built-client';
import { installFakeShell } from './support/fake-shell';
import { routeMapsScriptToStandIn } from './support/maps-script';
import { qrImage } from './support/pairing-page';
import { serveTestPages, type TestPages } from './support/pages';
import { openRailPage } from './support/rail-pages';
import { CLIENT_START_WAIT } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const WAIT = { timeout: 30_000 };
const LOAD = { timeout: 180_000 };
const WINDOW = { width: 960, height: 640 };
// The console's room in that window: the rail takes 68 pixels, the title bar 48.
const CONSOLE_ROOM = { width: WINDOW.width - 68, height: WINDOW.height - 48 };

let browser: Browser;
let pages: TestPages;

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await serveTestPages(standIn.url);
}, 200_000);

afterAll(async () => {
  await browser.close();
  await pages.close();
});

async function openConsoles(page: Page): Promise<void> {
  await routeMapsScriptToStandIn(page, standIn.url);
  await page.goto(`${pages.url}/consoles.html`, LOAD);
  await page.waitForFunction(() => window.tavloConsoles?.ready === true, null, LOAD);
  const { tokens, user } = await standIn.createSession();
  await page.evaluate(([stored, viewer]) => window.tavloConsoles?.begin(stored, viewer), [
    tokens,
    { ...user, operationsRole: 'BOTH' as const },
  ] as const);
}

/** Whether an element's text (or an input's hint) is drawn whole inside its own box. */
function textFits(page: Page, selector: string): Promise<boolean> {
  return page.locator(selector).evaluate((element) => {
    const style = getComputedStyle(element);
    if (element instanceof HTMLInputElement) {
      const context = document.createElement('canvas').getContext('2d');
      if (context === null) return false;
      context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const room =
        element.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      return context.measureText(element.placeholder).width <= room;
    }
    return (
      element.scrollWidth <= element.clientWidth && element.scrollHeight <= element.clientHeight
    );
  });
}

/** The part of an element's box that no other element covers, as a share of the whole. */
function uncoveredShare(page: Page, selector: string): Promise<number> {
  return page.locator(selector).evaluate((element) => {
    const box = element.getBoundingClientRect();
    let seen = 0;
    let total = 0;
    for (let x = box.left + 2; x < box.right - 1; x += 6) {
      for (let y = box.top + 2; y < box.bottom - 1; y += 4) {
        total += 1;
        const top = document.elementFromPoint(x, y);
        if (top !== null && (top === element || element.contains(top))) seen += 1;
      }
    }
    return total === 0 ? 0 : seen / total;
  });
}

describe('the consoles at the smallest window', { timeout: 400_000 }, () => {
  it.each(['Yetkazish markazi', 'Taksi dispetcher markazi'] as const)(
    '%s: the filter row shows it scrolls, and the search hint fits',
    async (card) => {
      await standIn.reset();
      const page = await browser.newPage({ viewport: CONSOLE_ROOM });
      try {
        await openConsoles(page);
        await page.getByRole('button', { name: new RegExp(card) }).click();
        await page.locator('.delivery-order-card').first().waitFor(WAIT);
        const row = page.locator('.delivery-filter-bar nav');
        await expect
          .poll(() =>
            row.evaluate((nav) => ({
              fits: nav.scrollWidth <= nav.clientWidth,
              sign: nav.getAttribute('data-overflow') !== null,
              mask: getComputedStyle(nav).maskImage !== 'none',
            })),
          )
          .toSatisfy(
            (seen: { fits: boolean; sign: boolean; mask: boolean }) =>
              seen.fits || (seen.sign && seen.mask),
          );
        // Scrolled to its end, the row shows its last filter and says more lie before it.
        await row.evaluate((nav) => {
          nav.scrollLeft = nav.scrollWidth;
        });
        await expect
          .poll(() => row.evaluate((nav) => nav.getAttribute('data-overflow')))
          .toSatisfy((overflow: string | null) => overflow === null || overflow === 'start');
        expect(await textFits(page, '.delivery-operations-search input')).toBe(true);
      } finally {
        await page.close();
      }
    },
  );

  it('tells a map failure whole, beside the dock', async () => {
    await standIn.reset();
    await fetch(`${standIn.url}/__control/maps/knobs`, {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ failLoads: 3 }),
    });
    const page = await browser.newPage({ viewport: CONSOLE_ROOM });
    try {
      await openConsoles(page);
      await page.getByRole('button', { name: /Yetkazish markazi/ }).click();
      const failure = page.getByRole('alert').filter({ hasText: 'Xarita ochilmadi' });
      await failure.waitFor(WAIT);
      for (const part of ['.operations-map-error strong', '.operations-map-error p']) {
        expect({ part, share: await uncoveredShare(page, part) }).toEqual({ part, share: 1 });
      }
    } finally {
      await page.close();
    }
  });
});

describe('the rail tooltip', { timeout: 300_000 }, () => {
  it('goes when its item is pressed, and leaves the chat search free', async () => {
    const context = await signedInBuiltClientContext(browser, standIn);
    try {
      const page = await context.newPage();
      await page.setViewportSize(WINDOW);
      await page.goto(appUrl);
      await page.getByRole('navigation', { name: "Asosiy bo'limlar" }).waitFor(CLIENT_START_WAIT);
      await openRailPage(page, 'Bosh sahifa');
      const chat = page
        .getByRole('navigation', { name: "Asosiy bo'limlar" })
        .getByRole('button', { name: 'Chat', exact: true });
      await chat.hover();
      await page.getByRole('tooltip').waitFor(WAIT);
      await chat.click();
      await page.getByRole('tooltip').waitFor({ state: 'hidden', ...WAIT });
      await page.locator('.sidebar-search input').click();
      await expect
        .poll(() =>
          page.evaluate(() => document.activeElement?.closest('.sidebar-search') !== null),
        )
        .toBe(true);
    } finally {
      await context.close();
    }
  });
});

describe('the pairing code', { timeout: 300_000 }, () => {
  it('is drawn 280 × 280', async () => {
    await standIn.reset();
    const context = await builtClientContext(browser, standIn.url);
    try {
      await installFakeShell(context, { storedSession: null });
      const page = await context.newPage();
      await page.setViewportSize(WINDOW);
      await page.goto(appUrl);
      await qrImage(page).waitFor(CLIENT_START_WAIT);
      const box = await qrImage(page).evaluate((image) => {
        const rect = image.getBoundingClientRect();
        return { width: rect.width, height: rect.height };
      });
      expect(box).toEqual({ width: 280, height: 280 });
    } finally {
      await context.close();
    }
  });
});
