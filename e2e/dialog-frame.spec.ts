// Past 500 lines on purpose: one table of every modal dialog and how it opens, read as a whole.
// Every modal dialog of the built client sits where it belongs, at the smallest window and the
// default one: the kit's frame centred in the page area below the title bar (the palette hangs
// from its top), the conversation inspector as a sheet at the page area's right edge, the reels
// viewer over the page beside the rail, and the photo and video viewers over the whole window.
// A screenshot of each is kept. Each takes focus when it opens, and Escape closes it from there.
// The dialogs that change nothing open one after another in one loaded client per window size,
// each from the client's first page with no dialog or menu left open; those that change the
// service or what the client keeps open in a fresh client each, after the others.
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Locator, Page } from 'playwright-core';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { setSuperAdmin } from './stand-in/admin-control';
import { standInFromEnvironment } from './stand-in/control';
import { pressOnHover } from './support/hover-toolbar';
import { WINDOW_SIZES } from './support/layout-boxes';
import { signedInBuiltClientContext } from './support/built-client';
import { openRailPage, RAIL_NAME } from './support/rail-pages';
import {
  CLIENT_CASE_TIMEOUT_MS,
  CLIENT_START_WAIT,
  useSuiteBrowser,
} from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/dialog-frame/', import.meta.url));
const WAIT = { timeout: 30_000 };
/** Pixels a centred box may be off, across font rendering and rounding. */
const TOLERANCE = 2;

const browser = useSuiteBrowser(screenshots);

/** A signed-in page of the built client on a stand-in reset to its seed. */
async function signedInPage(): Promise<{ context: BrowserContext; page: Page }> {
  const context = await signedInBuiltClientContext(browser(), standIn);
  const page = await context.newPage();
  // Generous: each step waits on a client and a stand-in sharing a loaded machine.
  page.setDefaultTimeout(45_000);
  return { context, page };
}

// The loaded client the dialogs that change nothing share, one per window size.
let shared: { context: BrowserContext; page: Page } | undefined;
// The client of a dialog that changes something, for that case alone.
let own: BrowserContext | undefined;

afterEach(async () => {
  await own?.close();
  own = undefined;
});

async function closeShared(): Promise<void> {
  await shared?.context.close();
  shared = undefined;
}
afterAll(closeShared);

const openLayers = (page: Page) => page.locator('dialog[open]:visible, [role="menu"]:visible');

/**
 * Closes what an earlier case left open (a dialog under the one it closed, a menu), one Escape
 * at a time, each once the last has taken effect; then leaves nothing focused or hovered.
 */
async function settle(page: Page): Promise<void> {
  for (let left = await openLayers(page).count(); left > 0;) {
    await page.keyboard.press('Escape');
    const before = left;
    await expect
      .poll(async () => (left = await openLayers(page).count()), WAIT)
      .toBeLessThan(before);
  }
  await page.evaluate(() => {
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  });
  await page.mouse.move(0, 0);
}

/**
 * The client's first page (the chat workspace): loaded afresh in a page of its own, or, in the
 * shared client, reached through the rail with nothing an earlier case opened left open.
 */
async function openShell(page: Page): Promise<void> {
  if (page === shared?.page && (await page.locator('.desktop-shell').count()) > 0) {
    // A case that failed half-way may leave what Escape cannot close: the client starts again.
    const settled = await settle(page).then(
      () => true,
      () => false,
    );
    if (settled) {
      await openRailPage(page, 'Chat');
      await page.locator('.conversation-row').first().waitFor(WAIT);
      return;
    }
  }
  await page.goto(appUrl);
  await page.locator('.desktop-shell').waitFor(CLIENT_START_WAIT);
}

async function openRail(page: Page, label: string, heading: string): Promise<void> {
  await openShell(page);
  await openRailPage(page, label);
  await page.getByRole('heading', { name: heading, level: 1 }).first().waitFor(WAIT);
}

/** The fuller inbox of the chat suites: groups, more direct chats and message requests. */
async function addDemoInbox(): Promise<void> {
  const response = await fetch(`${standIn.url}/__control/chats/demo`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: '{}',
  });
  if (!response.ok) throw new Error(`the demo inbox failed: ${String(response.status)}`);
}

const chatRow = (page: Page, title: string) =>
  page.locator('.conversation-row-shell', {
    has: page.locator('.conversation-row-title').getByText(title, { exact: true }),
  });

async function openChats(page: Page): Promise<void> {
  await openShell(page);
  await openRailPage(page, 'Chat');
  await page.locator('.conversation-row').first().waitFor(WAIT);
}

async function openConversation(page: Page, title: string): Promise<void> {
  await openChats(page);
  await chatRow(page, title).locator('button.conversation-row').click();
  await page.locator(`#conversation-heading[aria-label="${title}"]`).waitFor(WAIT);
  await page.locator('.message-virtuoso [data-message-id]').first().waitFor(WAIT);
}

/** The inspector of a conversation of the chat list, from its row's menu. */
async function openInspector(page: Page, title: string): Promise<Locator> {
  await chatRow(page, title).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Tafsilotlar' }).click();
  const inspector = page.locator('dialog.inspector-dialog[open]');
  await inspector.locator('.conversation-inspector').waitFor(WAIT);
  return inspector;
}

/** Opens the menu of the conversation's last message and picks `item`. */
async function lastMessageAction(page: Page, item: string): Promise<void> {
  const message = page.locator('.message-virtuoso article.message-row').last();
  await pressOnHover(message, message.getByRole('button', { name: 'Xabar amallari' }));
  await page.getByRole('menu').getByRole('menuitem', { name: item }).click();
}

const STILL_STEPS_AT_END = 5;

/**
 * Scrolls `list` by `step` pixels at a time until `target` is drawn, then brings it into view. A
 * virtual list may drop a drawn row again while it measures, so the row is brought into view the
 * moment it is seen, and looked for again (without scrolling on) when it went first; a row gone
 * again before it could be brought into view is looked for anew. A list that no longer moves is
 * at its end: the row lies the other way (an earlier case may have left the list past it).
 */
async function reveal(list: Locator, target: Locator, step: number): Promise<Locator> {
  let seen = false;
  // Seen once and gone since, the list has passed it: back the other way.
  let direction = 1;
  // Steps the list has not moved: a page it asks for at its end may still be on its way.
  let still = 0;
  await expect
    .poll(
      async () => {
        if ((await target.count()) > 0) {
          seen = true;
          const centred = await target
            .first()
            .evaluate(
              (element) => {
                element.scrollIntoView({ block: 'center' });
              },
              null,
              { timeout: 10_000 },
            )
            .then(
              () => true,
              () => false,
            );
          if (!centred) return false;
          return target
            .first()
            .scrollIntoViewIfNeeded({ timeout: 10_000 })
            .then(
              () => true,
              () => false,
            );
        }
        if (seen || still >= STILL_STEPS_AT_END) {
          seen = false;
          still = 0;
          direction = -direction;
        }
        const moved = await list.evaluate((element, by) => {
          // A virtual list scrolls itself or an inner scroller, whichever overflows.
          const inner = element.querySelector('[data-virtuoso-scroller]') ?? element;
          const scrollers = [...new Set([element, inner])];
          const before = scrollers.map((scroller) => scroller.scrollTop);
          for (const scroller of scrollers) scroller.scrollTop += by;
          return scrollers.some((scroller, index) => scroller.scrollTop !== before[index]);
        }, direction * step);
        still = moved ? 0 : still + 1;
        return false;
      },
      { timeout: 90_000 },
    )
    .toBe(true);
  return target.first();
}

async function openBusiness(page: Page, name: string, section: string): Promise<void> {
  await openRail(page, 'Biznes', 'Biznes');
  await page.getByRole('button', { name: new RegExp(name) }).click();
  await page.getByRole('heading', { level: 1, name }).waitFor(WAIT);
  await page
    .getByRole('navigation', { name: 'Biznes boshqaruvi' })
    .getByRole('button', { name: new RegExp(`^${section}`) })
    .click();
}

async function openFeedPost(page: Page, id: string): Promise<Locator> {
  await openRail(page, 'Lenta', 'Lenta');
  const post = page.locator(`article.feed-post[data-post-id="${id}"]`);
  return reveal(page.locator('main.tavlo-feed-page'), post, 500);
}

/** Where a dialog belongs. */
type Frame =
  /** The kit's frame: centred across the window and down the page area below the title bar. */
  | 'centred'
  /** Centred across, hanging from the top of the page area (the command palette). */
  | 'hanging'
  /** A sheet at the page area's right edge (the conversation inspector). */
  | 'sheet'
  /** Over the page area beside the rail (the reels viewer). */
  | 'page'
  /** Over the whole window, title bar included (the photo and video viewers). */
  | 'window';

interface DialogCase {
  readonly name: string;
  /** Opens the dialog as a user would and gives it. */
  readonly open: (page: Page) => Promise<Locator>;
  /** By default the kit's centred frame. */
  readonly frame?: Frame;
  /** Opening it changes the stand-in or what the client keeps: a fresh client of its own. */
  readonly changes?: true;
}

const byName = (page: Page, name: string) => page.getByRole('dialog', { name, exact: true });

const DIALOGS: readonly DialogCase[] = [
  {
    name: 'Yangi suhbat',
    open: async (page) => {
      await openShell(page);
      await page.getByRole('button', { name: 'Yangi suhbat', exact: true }).first().click();
      return byName(page, 'Yangi suhbat');
    },
  },
  {
    name: 'the command palette',
    frame: 'hanging',
    open: async (page) => {
      await openShell(page);
      await page.keyboard.press('Control+K');
      return page.locator('dialog.command-dialog[open]');
    },
  },
  {
    name: 'Klaviatura yorliqlari',
    open: async (page) => {
      await openShell(page);
      await page.keyboard.press('Control+/');
      return byName(page, 'Klaviatura yorliqlari');
    },
  },
  {
    name: 'Hisobdan chiqasizmi?',
    open: async (page) => {
      await openShell(page);
      await page.getByRole('button', { name: 'Akkaunt menyusi' }).click();
      await page.getByRole('menuitem', { name: 'Hisobdan chiqish' }).click();
      return byName(page, 'Hisobdan chiqasizmi?');
    },
  },
  {
    name: 'Post yaratish',
    open: async (page) => {
      await openRail(page, 'Lenta', 'Lenta');
      await page.getByRole('button', { name: 'Post yaratish' }).first().click();
      return byName(page, 'Post yaratish');
    },
  },
  {
    name: 'Yangi biznes',
    open: async (page) => {
      await openRail(page, 'Biznes', 'Biznes');
      await page.getByRole('button', { name: 'Yangi biznes' }).first().click();
      return byName(page, 'Yangi biznes');
    },
  },
  {
    name: "Xizmat qo'shish",
    open: async (page) => {
      await openBusiness(page, 'Chilonzor Barber', 'Xizmatlar');
      await page
        .getByRole('region', { name: 'Xizmatlar katalogi' })
        .getByRole('button', { name: "Xizmat qo'shish" })
        .click();
      return byName(page, 'Yangi xizmat');
    },
  },
  {
    name: 'Rad etish (admin)',
    changes: true,
    open: async (page) => {
      await setSuperAdmin(standIn.url, true);
      await openRail(page, 'Admin', 'Boshqaruv paneli');
      await page
        .getByRole('list', { name: 'Admin navigatsiyasi' })
        .getByRole('button', { name: 'Shikoyatlar' })
        .click();
      await page.locator('.admin-row', { hasText: 'SPAM' }).first().click();
      await page.getByRole('button', { name: 'Rad etish' }).click();
      return page.locator('dialog.admin-dialog[open]');
    },
  },
  {
    name: 'Yangi reklama (admin editor)',
    changes: true,
    open: async (page) => {
      await setSuperAdmin(standIn.url, true);
      await openRail(page, 'Admin', 'Boshqaruv paneli');
      await page
        .getByRole('list', { name: 'Admin navigatsiyasi' })
        .getByRole('button', { name: 'Hikoya reklamasi' })
        .click();
      await page.getByRole('heading', { name: 'Hikoya va reels reklamasi', level: 1 }).waitFor();
      await page.getByRole('button', { name: 'Yangi reklama' }).click();
      const editor = page.locator('dialog.admin-editor[open]');
      await editor.getByRole('heading', { name: 'Yangi reklama' }).waitFor(WAIT);
      return editor;
    },
  },
  {
    name: 'Suhbat tafsilotlari (inspector)',
    frame: 'sheet',
    open: async (page) => {
      await openChats(page);
      return openInspector(page, 'Oila');
    },
  },
  {
    name: "A'zolar (members)",
    open: async (page) => {
      await openChats(page);
      const inspector = await openInspector(page, 'Oila');
      await inspector.getByRole('button', { name: 'Barchasi' }).click();
      const members = page.locator('dialog.members-dialog[open]');
      await members.locator('li.member-row').first().waitFor(WAIT);
      return members;
    },
  },
  {
    name: "A'zoni olib tashlash",
    open: async (page) => {
      await openChats(page);
      const inspector = await openInspector(page, 'Oila');
      await inspector.getByRole('button', { name: 'Barchasi' }).click();
      await page
        .locator('dialog.members-dialog[open]')
        .getByRole('button', { name: "Malika Tursunova: a'zoni olib tashlash" })
        .click();
      return byName(page, "A'zoni olib tashlash");
    },
  },
  {
    name: 'Suhbatni tark etish',
    open: async (page) => {
      await openChats(page);
      const inspector = await openInspector(page, 'Oila');
      await inspector.getByRole('button', { name: 'Suhbatni tark etish' }).click();
      return byName(page, 'Suhbatni tark etish');
    },
  },
  {
    name: 'Tarixni tozalash',
    open: async (page) => {
      await openChats(page);
      const inspector = await openInspector(page, 'Dilnoza Yusupova');
      await inspector.getByRole('button', { name: 'Tarixni tozalash' }).click();
      return byName(page, 'Tarixni tozalash');
    },
  },
  {
    name: "So'rovni rad etish",
    changes: true,
    open: async (page) => {
      await addDemoInbox();
      await openChats(page);
      await page.getByRole('button', { name: 'Chat tanlovlari' }).click();
      await page.getByRole('menuitem', { name: "So'rovlar" }).click();
      const inspector = await openInspector(page, "Ulug'bek Hasanov");
      await inspector.getByRole('button', { name: 'Rad etish' }).click();
      return byName(page, "So'rovni rad etish");
    },
  },
  {
    name: "Xabarni yo'naltirish",
    open: async (page) => {
      await openConversation(page, 'Oila');
      await lastMessageAction(page, "Yo'naltirish");
      const dialog = byName(page, "Xabarni yo'naltirish");
      await dialog.getByRole('button', { name: 'Dilnoza Yusupova' }).waitFor(WAIT);
      return dialog;
    },
  },
  {
    name: 'Xabar ustidan shikoyat',
    open: async (page) => {
      await openConversation(page, 'Oila');
      await lastMessageAction(page, 'Shikoyat qilish');
      return byName(page, 'Xabar ustidan shikoyat');
    },
  },
  {
    name: "Xabarni o'chirish",
    open: async (page) => {
      await openConversation(page, 'Dilnoza Yusupova');
      const own = page.locator('.message-virtuoso article.message-row-own').last();
      await pressOnHover(own, own.getByRole('button', { name: "O'chirish" }));
      return byName(page, "Xabarni o'chirish");
    },
  },
  {
    name: 'the photo viewer',
    frame: 'window',
    open: async (page) => {
      await openConversation(page, 'Oila');
      const tile = page.getByRole('button', { name: "Rasmni ko'rish 1/5" });
      await (await reveal(page.locator('.message-virtuoso'), tile, -400)).click();
      return byName(page, 'Rasm 1/5');
    },
  },
  {
    name: 'the video viewer',
    frame: 'window',
    open: async (page) => {
      await openConversation(page, 'Oila');
      const play = page.getByRole('button', { name: 'Videoni katta oynada ijro etish' });
      await reveal(page.locator('.message-virtuoso'), play, -400);
      // The tile draws no box in the timeline (a fault of its own), so the keyboard opens it.
      await play.focus();
      await page.keyboard.press('Enter');
      return byName(page, 'Video xabar');
    },
  },
  {
    name: 'Reels',
    frame: 'page',
    open: async (page) => {
      const post = await openFeedPost(page, 'post-reel-registon');
      await post.getByRole('button', { name: /Reels'da/ }).click();
      return byName(page, 'Reels');
    },
  },
  {
    name: 'Ovoz berganlar',
    changes: true,
    open: async (page) => {
      const post = await openFeedPost(page, 'post-poll-taom');
      const poll = post.getByRole('region', { name: "So'rovnoma" });
      // Voters show once the viewer has voted.
      await poll.getByRole('button', { name: 'Manti' }).click();
      await poll.getByRole('button', { name: 'Ovoz berganlar' }).click();
      const voters = byName(page, 'Ovoz berganlar');
      await voters.getByText('Aziz Karimov').waitFor(WAIT);
      return voters;
    },
  },
  {
    name: 'Yangi qabul (booking)',
    open: async (page) => {
      await openBusiness(page, 'Chilonzor Barber', 'Qabul va navbat');
      await page.getByRole('button', { name: 'Yangi qabul' }).click();
      return byName(page, 'Yangi qabul');
    },
  },
  {
    name: "Yangi jamoa a'zosi (staff)",
    open: async (page) => {
      await openBusiness(page, 'Chilonzor Barber', 'Jamoa');
      await page
        .getByRole('region', { name: "Jamoa ro'yxati" })
        .getByRole('button', { name: "A'zo qo'shish" })
        .click();
      return byName(page, 'Yangi jamoa a’zosi');
    },
  },
  {
    name: "Jamoa a'zosini olib tashlash",
    open: async (page) => {
      await openBusiness(page, 'Chilonzor Barber', 'Jamoa');
      await page
        .getByRole('region', { name: "Jamoa ro'yxati" })
        .getByRole('button', { name: 'Javlon Ergashev: olib tashlash' })
        .click();
      return byName(page, "Jamoa a'zosini olib tashlash");
    },
  },
  {
    name: 'Yangi taom (dish)',
    open: async (page) => {
      await openBusiness(page, 'Lavash Markaz', 'Restoran');
      await page.getByRole('button', { name: 'Menyu', exact: true }).click();
      await page.getByRole('button', { name: "Taom qo'shish" }).click();
      return byName(page, 'Yangi taom');
    },
  },
  {
    name: "Hisobni butunlay o'chirish",
    open: async (page) => {
      await openRail(page, 'Sozlamalar', 'Profil va hisob');
      await page
        .getByRole('navigation', { name: 'Sozlamalar' })
        .getByRole('button', { name: 'Hisobni boshqarish' })
        .click();
      await page.getByRole('button', { name: "Hisobni o'chirish" }).click();
      return byName(page, "Hisobni butunlay o'chirish");
    },
  },
];

interface Rect {
  readonly top: number;
  readonly left: number;
  readonly right: number;
  readonly bottom: number;
}

interface Placement {
  readonly box: Rect;
  /** How far the dialog's content reaches past its box sideways. */
  readonly overflowX: number;
  readonly titleBarBottom: number;
  readonly railRight: number;
  readonly width: number;
  readonly height: number;
}

/** Where the dialog sits once its opening animation has ended. */
async function placement(dialog: Locator): Promise<Placement> {
  await dialog.waitFor(WAIT);
  await dialog.evaluate((element) =>
    Promise.all(element.getAnimations().map((animation) => animation.finished.catch(() => null))),
  );
  return dialog.evaluate((element, railName) => {
    const rect = element.getBoundingClientRect();
    const titleBar = document.querySelector('.title-bar');
    const rail = document.querySelector(`nav[aria-label="${railName}"]`);
    return {
      box: { top: rect.top, left: rect.left, right: rect.right, bottom: rect.bottom },
      overflowX: element.scrollWidth - element.clientWidth,
      titleBarBottom: titleBar?.getBoundingClientRect().bottom ?? Number.NaN,
      railRight: rail?.getBoundingClientRect().right ?? Number.NaN,
      width: window.innerWidth,
      height: window.innerHeight,
    };
  }, RAIL_NAME);
}

/** Expects `box` to be `area`, edge by edge. */
function expectCovers(box: Rect, area: Rect): void {
  for (const edge of ['top', 'left', 'right', 'bottom'] as const) {
    expect(Math.abs(box[edge] - area[edge]), edge).toBeLessThanOrEqual(TOLERANCE);
  }
}

function expectPlaced(frame: Frame, where: Placement): void {
  const { box, titleBarBottom, railRight, width, height } = where;
  expect(titleBarBottom).toBeGreaterThan(0);
  if (frame === 'window') {
    expectCovers(box, { top: 0, left: 0, right: width, bottom: height });
    return;
  }
  if (frame === 'page') {
    expect(railRight).toBeGreaterThan(0);
    expectCovers(box, { top: titleBarBottom, left: railRight, right: width, bottom: height });
    return;
  }
  expect(where.overflowX, 'content wider than the dialog').toBeLessThanOrEqual(TOLERANCE);
  expect(box.top).toBeGreaterThanOrEqual(titleBarBottom - 0.5);
  expect(box.bottom).toBeLessThanOrEqual(height + 0.5);
  expect(box.left).toBeGreaterThanOrEqual(0);
  expect(box.right).toBeLessThanOrEqual(width + 0.5);
  const [left, right] = [box.left, width - box.right];
  if (frame === 'sheet') {
    // Against the right edge, well clear of the left one.
    expect(right).toBeLessThanOrEqual(32);
    expect(left).toBeGreaterThan(right);
    return;
  }
  expect(Math.abs(left - right)).toBeLessThanOrEqual(TOLERANCE);
  if (frame === 'centred') {
    const above = box.top - titleBarBottom;
    expect(Math.abs(above - (height - box.bottom))).toBeLessThanOrEqual(TOLERANCE);
  }
}

async function placedAndClosed(page: Page, entry: DialogCase, size: WindowSize): Promise<void> {
  await page.setViewportSize(size);
  const dialog = await entry.open(page);
  const where = await placement(dialog);
  await page.screenshot({
    path: `${screenshots}${entry.name.replace(/[^\w]+/g, '-')}-${String(size.width)}.png`,
  });
  expectPlaced(entry.frame ?? 'centred', where);

  // Escape from the control that has focus, which the dialog took when it opened.
  expect(
    await dialog.evaluate((element) => element.contains(document.activeElement)),
    'focus inside the dialog',
  ).toBe(true);
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'hidden', ...WAIT });
}

type WindowSize = (typeof WINDOW_SIZES)[number];

describe('every dialog sits where it belongs and closes on Escape', () => {
  for (const size of WINDOW_SIZES) {
    const title = `$name at ${String(size.width)}×${String(size.height)}`;
    it.each(DIALOGS.filter((entry) => entry.changes !== true))(
      title,
      async (entry) => {
        shared ??= await signedInPage();
        await placedAndClosed(shared.page, entry, size);
      },
      CLIENT_CASE_TIMEOUT_MS,
    );
    // After the shared client's cases: each of these starts the stand-in afresh.
    it.each(DIALOGS.filter((entry) => entry.changes === true))(
      title,
      async (entry) => {
        await closeShared();
        const fresh = await signedInPage();
        own = fresh.context;
        await placedAndClosed(fresh.page, entry, size);
      },
      CLIENT_CASE_TIMEOUT_MS,
    );
  }
});
