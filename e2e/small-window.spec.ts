// The smallest window the program allows, 960 × 640, in Chromium: a rail tooltip goes once its
// item is pressed, and the pairing code is drawn at its full size. The consoles at that size are
// measured in the real window (e2e/webdriver/small-window-consoles.spec.ts), whose fonts cut them.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { launchBrowser } from './support/browser';
import { builtClientContext, signedInBuiltClientContext } from './support/built-client';
import { installFakeShell } from './support/fake-shell';
import { qrImage } from './support/pairing-page';
import { openRailPage } from './support/rail-pages';
import { CLIENT_START_WAIT } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const WAIT = { timeout: 30_000 };
const WINDOW = { width: 960, height: 640 };

let browser: Browser;

beforeAll(async () => {
  browser = await launchBrowser();
}, 200_000);

afterAll(async () => {
  await browser.close();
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
