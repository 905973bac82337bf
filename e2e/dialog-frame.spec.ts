// Every dialog of the built client sits in the page area: below the title bar, centred across
// the window and (but the palette, which hangs from the top) centred down the page area, at the
// smallest window and the default one. A screenshot of each is kept.
import { fileURLToPath } from 'node:url';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { setSuperAdmin } from './stand-in/admin-control';
import { standInFromEnvironment } from './stand-in/control';
import { openRailPage } from './support/rail-pages';
import { useSignedInPage } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/dialog-frame/', import.meta.url));
const WAIT = { timeout: 30_000 };
// Start-up loads the whole client: room for a loaded two-core machine.
const START_WAIT = { timeout: 90_000 };
/** Pixels a centred box may be off, across font rendering and rounding. */
const TOLERANCE = 2;

let page: Page;

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
  // Generous: each step waits on a client and a stand-in sharing a loaded machine.
  page.setDefaultTimeout(45_000);
});
/** A whole case, from a fresh start, on a loaded machine. */
const CASE_TIMEOUT_MS = 180_000;

const WINDOWS = [
  { width: 960, height: 640 },
  { width: 1380, height: 860 },
] as const;

async function openShell(): Promise<void> {
  await page.goto(appUrl);
  await page.locator('.desktop-shell').waitFor(START_WAIT);
}

async function openRail(label: string, heading: string): Promise<void> {
  await openShell();
  await openRailPage(page, label);
  await page.getByRole('heading', { name: heading, level: 1 }).first().waitFor(WAIT);
}

interface DialogCase {
  readonly name: string;
  /** Opens the dialog and gives it. */
  readonly open: () => Promise<Locator>;
  /** The palette hangs from the top of the page area instead of being centred down it. */
  readonly fromTop?: boolean;
}

const byName = (name: string) => page.getByRole('dialog', { name });

const DIALOGS: readonly DialogCase[] = [
  {
    name: 'Yangi suhbat',
    open: async () => {
      await openShell();
      await page.getByRole('button', { name: 'Yangi suhbat', exact: true }).first().click();
      return byName('Yangi suhbat');
    },
  },
  {
    name: 'the command palette',
    fromTop: true,
    open: async () => {
      await openShell();
      await page.keyboard.press('Control+K');
      return page.locator('dialog.command-dialog[open]');
    },
  },
  {
    name: 'Klaviatura yorliqlari',
    open: async () => {
      await openShell();
      await page.keyboard.press('Control+/');
      return byName('Klaviatura yorliqlari');
    },
  },
  {
    name: 'Hisobdan chiqasizmi?',
    open: async () => {
      await openShell();
      await page.getByRole('button', { name: 'Akkaunt menyusi' }).click();
      await page.getByRole('menuitem', { name: 'Hisobdan chiqish' }).click();
      return byName('Hisobdan chiqasizmi?');
    },
  },
  {
    name: 'Post yaratish',
    open: async () => {
      await openRail('Lenta', 'Lenta');
      await page.getByRole('button', { name: 'Post yaratish' }).first().click();
      return byName('Post yaratish');
    },
  },
  {
    name: 'Yangi biznes',
    open: async () => {
      await openRail('Biznes', 'Biznes');
      await page.getByRole('button', { name: 'Yangi biznes' }).first().click();
      return byName('Yangi biznes');
    },
  },
  {
    name: "Xizmat qo'shish",
    open: async () => {
      await openRail('Biznes', 'Biznes');
      await page.getByRole('button', { name: /Chilonzor Barber/ }).click();
      await page.getByRole('heading', { level: 1, name: 'Chilonzor Barber' }).waitFor(WAIT);
      await page
        .getByRole('navigation', { name: 'Biznes boshqaruvi' })
        .getByRole('button', { name: 'Xizmatlar', exact: true })
        .click();
      await page
        .getByRole('region', { name: 'Xizmatlar katalogi' })
        .getByRole('button', { name: "Xizmat qo'shish" })
        .click();
      return byName('Yangi xizmat');
    },
  },
  {
    name: 'Rad etish (admin)',
    open: async () => {
      await setSuperAdmin(standIn.url, true);
      await openRail('Admin', 'Boshqaruv paneli');
      await page
        .getByRole('list', { name: 'Admin navigatsiyasi' })
        .getByRole('button', { name: 'Shikoyatlar' })
        .click();
      await page.locator('.admin-row', { hasText: 'SPAM' }).first().click();
      await page.getByRole('button', { name: 'Rad etish' }).click();
      return page.locator('dialog.admin-dialog[open]');
    },
  },
];

interface Placement {
  readonly box: { top: number; left: number; right: number; bottom: number };
  readonly titleBarBottom: number;
  readonly width: number;
  readonly height: number;
}

/** Where the dialog sits once its opening animation has ended. */
async function placement(dialog: Locator): Promise<Placement> {
  await dialog.waitFor(WAIT);
  await dialog.evaluate((element) =>
    Promise.all(element.getAnimations().map((animation) => animation.finished.catch(() => null))),
  );
  return dialog.evaluate((element) => {
    const rect = element.getBoundingClientRect();
    const titleBar = document.querySelector('.title-bar');
    return {
      box: { top: rect.top, left: rect.left, right: rect.right, bottom: rect.bottom },
      titleBarBottom: titleBar?.getBoundingClientRect().bottom ?? Number.NaN,
      width: window.innerWidth,
      height: window.innerHeight,
    };
  });
}

describe('every dialog sits in the page area', () => {
  for (const size of WINDOWS) {
    it.each(DIALOGS)(
      `$name at ${String(size.width)}×${String(size.height)}`,
      async (entry) => {
        await page.setViewportSize(size);
        const dialog = await entry.open();
        const { box, titleBarBottom, width, height } = await placement(dialog);
        await page.screenshot({
          path: `${screenshots}${entry.name.replace(/[^\w]+/g, '-')}-${String(size.width)}.png`,
        });

        expect(titleBarBottom).toBeGreaterThan(0);
        expect(box.top).toBeGreaterThanOrEqual(titleBarBottom - 0.5);
        expect(box.bottom).toBeLessThanOrEqual(height + 0.5);
        expect(box.left).toBeGreaterThanOrEqual(0);
        expect(Math.abs(box.left - (width - box.right))).toBeLessThanOrEqual(TOLERANCE);
        if (entry.fromTop !== true) {
          const above = box.top - titleBarBottom;
          expect(Math.abs(above - (height - box.bottom))).toBeLessThanOrEqual(TOLERANCE);
        }
      },
      CASE_TIMEOUT_MS,
    );
  }
});
