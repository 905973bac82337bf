// Dialogs in the real window: each opens centred in the page area below the title bar, at the
// smallest window and the default one, and Escape closes it from the control that has focus
// inside it, a search field included (the engine's search field takes Escape for itself). The
// dialog's scrolling regions must have been given a height.
import { describe, expect, it } from 'vitest';
import { setSuperAdmin } from '../stand-in/admin-control';
import { WINDOW_SIZES } from '../support/layout-boxes';
import { WebDriverSession } from './client';
import { RAIL } from './page';
import { useStandIn, useTavlo, type RunningTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const HEADER = '.conversation-header:not(.header-skeleton)';
const ESCAPE = '\uE00C';
const CONTROL = '\uE009';
/** Lets go of the modifier keys held. */
const RELEASE = '\uE000';
/** Pixels a centred box may be off, across font rendering and rounding. */
const TOLERANCE = 2;
const BUSINESS_TABS = 'nav[aria-label="Biznes boshqaruvi"]';

/** Where the open dialog sits once its opening animation has ended. */
const PLACEMENT = `
  const done = arguments[arguments.length - 1];
  const dialog = document.querySelector(arguments[0]);
  const bar = document.querySelector('.title-bar');
  if (dialog === null || bar === null) {
    done(null);
    return;
  }
  Promise.all(dialog.getAnimations().map((animation) => animation.finished.catch(() => null)))
    .then(() => {
      const box = dialog.getBoundingClientRect();
      // Scrolling regions with content that the dialog's layout gave no height.
      const collapsed = [...dialog.querySelectorAll('*')]
        .filter((element) => {
          const { overflowY } = getComputedStyle(element);
          return (overflowY === 'auto' || overflowY === 'scroll') &&
            element.childElementCount > 0 && element.clientHeight < 1;
        })
        .map((element) => element.className || element.tagName);
      done({
        top: box.top, left: box.left, right: box.right, bottom: box.bottom,
        barBottom: bar.getBoundingClientRect().bottom,
        width: window.innerWidth, height: window.innerHeight,
        collapsed,
      });
    });`;

interface Placement {
  readonly top: number;
  readonly left: number;
  readonly right: number;
  readonly bottom: number;
  readonly barBottom: number;
  readonly width: number;
  readonly height: number;
  readonly collapsed: readonly string[];
}

/** Expects the open `dialog` centred below the title bar, its content laid out. */
async function expectCentred(app: RunningTavlo, dialog: string): Promise<void> {
  const placed = (await app.session.executeAsync(PLACEMENT, dialog)) as Placement | null;
  expect(placed, `${dialog} is open`).not.toBeNull();
  if (placed === null) return;
  expect(placed.top).toBeGreaterThanOrEqual(placed.barBottom - 0.5);
  expect(placed.bottom).toBeLessThanOrEqual(placed.height + 0.5);
  expect(Math.abs(placed.left - (placed.width - placed.right))).toBeLessThanOrEqual(TOLERANCE);
  expect(
    Math.abs(placed.top - placed.barBottom - (placed.height - placed.bottom)),
  ).toBeLessThanOrEqual(TOLERANCE);
  expect(placed.collapsed, 'regions with no height').toEqual([]);
}

/** Presses Escape where focus is, which must be inside `dialog`, and waits for it to close. */
async function escapeFromFocus(app: RunningTavlo, dialog: string): Promise<void> {
  const focused = WebDriverSession.element(
    await app.session.execute(
      `const focused = document.activeElement;
       return focused !== null && focused.closest(arguments[0]) !== null ? focused : null;`,
      dialog,
    ),
  );
  expect(focused, `focus inside ${dialog}`).not.toBeNull();
  if (focused === null) return;
  await app.session.sendKeys(focused, ESCAPE);
  await app.page.waitForNone(dialog);
}

async function openBusiness(app: RunningTavlo, name: string, tab: string): Promise<void> {
  await app.page.clickButton('Biznes', RAIL);
  await app.page.clickWithText('button.business-card', name);
  await app.page.waitFor('.business-main h1', name);
  await app.page.clickButton(tab, BUSINESS_TABS);
}

interface DialogCase {
  readonly name: string;
  /** The open dialog's selector. */
  readonly dialog: string;
  /** Before the program starts. */
  readonly prepare?: () => Promise<unknown>;
  /** Goes once to where the dialog opens from. */
  readonly visit: (app: RunningTavlo) => Promise<void>;
  readonly open: (app: RunningTavlo) => Promise<void>;
}

const NEW_CONVERSATION_CASE: DialogCase = {
  name: 'Yangi suhbat',
  dialog: 'dialog.new-conversation-dialog[open]',
  visit: () => Promise.resolve(),
  open: (app) => app.page.clickButton('Yangi suhbat'),
};

const MEMBERS_CASE: DialogCase = {
  name: "A'zolar",
  dialog: 'dialog.members-dialog[open]',
  visit: async (app) => {
    await app.page.clickButton('Chat', RAIL);
    await app.page.clickWithText('.conversation-row', 'Oila');
    await app.page.clickButton('Suhbat tafsilotlari', HEADER);
  },
  open: async (app) => {
    await app.page.clickButton('Barchasi', '.conversation-inspector');
    await app.page.waitFor('dialog.members-dialog[open] li.member-row');
  },
};

const DIALOGS: readonly DialogCase[] = [
  NEW_CONVERSATION_CASE,
  MEMBERS_CASE,
  {
    name: 'Post yaratish',
    dialog: 'dialog.post-composer[open]',
    visit: async (app) => {
      await app.page.clickButton('Lenta', RAIL);
      await app.page.waitFor('.tavlo-feed-page h1', 'Lenta');
    },
    open: (app) => app.page.clickButton('Post yaratish', '.tavlo-feed-page'),
  },
  {
    name: 'Yangi biznes',
    dialog: 'dialog.business-modal[open]',
    visit: async (app) => {
      await app.page.clickButton('Biznes', RAIL);
      await app.page.waitFor('.business-picker-page h1', 'Biznes');
    },
    open: (app) => app.page.clickButton('Yangi biznes'),
  },
  {
    name: "Xizmat qo'shish",
    dialog: 'dialog.business-modal[open]',
    visit: (app) => openBusiness(app, 'Chilonzor Barber', 'Xizmatlar'),
    open: (app) => app.page.clickButton("Xizmat qo'shish", '[aria-label="Xizmatlar katalogi"]'),
  },
  {
    name: 'Rad etish (admin)',
    dialog: 'dialog.admin-dialog[open]',
    prepare: () => setSuperAdmin(standIn().url, true),
    visit: async (app) => {
      await app.page.clickButton('Admin', RAIL);
      await app.page.clickButton('Shikoyatlar', 'ul[aria-label="Admin navigatsiyasi"]');
      await app.page.clickWithText('.admin-row', 'SPAM');
      await app.page.waitFor('.admin-detail-body h2', 'Arzon Telefonlar');
    },
    open: (app) => app.page.clickButton('Rad etish', '.admin-detail-body'),
  },
  {
    name: 'Klaviatura yorliqlari',
    dialog: 'dialog.keyboard-shortcuts[open]',
    visit: () => Promise.resolve(),
    open: async (app) => {
      const body = await app.page.waitFor('body');
      await app.session.sendKeys(body, `${CONTROL}/${RELEASE}`);
    },
  },
  {
    name: 'Hisobdan chiqasizmi?',
    dialog: 'dialog.sign-out-dialog[open]',
    visit: () => Promise.resolve(),
    open: async (app) => {
      await app.page.clickButton('Akkaunt menyusi');
      await app.page.clickButton('Hisobdan chiqish');
    },
  },
  {
    name: 'Yangi qabul',
    dialog: 'dialog.business-modal[open]',
    visit: async (app) => {
      await openBusiness(app, 'Chilonzor Barber', 'Qabul va navbat');
      // The overview, left behind, has a button of the same name.
      await app.page.waitFor('.appointments-console .appointment-column');
    },
    open: (app) => app.page.clickButton('Yangi qabul', '.appointments-console'),
  },
  {
    name: "Yangi jamoa a'zosi",
    dialog: 'dialog.business-modal[open]',
    visit: (app) => openBusiness(app, 'Chilonzor Barber', 'Jamoa'),
    open: (app) => app.page.clickButton("A'zo qo'shish", '[aria-label="Jamoa ro\'yxati"]'),
  },
  {
    name: 'Yangi taom',
    dialog: 'dialog.business-modal[open]',
    visit: async (app) => {
      await openBusiness(app, 'Lavash Markaz', 'Restoran');
      await app.page.clickButton('Menyu');
    },
    open: (app) => app.page.clickButton("Taom qo'shish"),
  },
  {
    name: "Hisobni butunlay o'chirish",
    dialog: 'dialog.account-closure-dialog[open]',
    visit: async (app) => {
      await app.page.clickButton('Sozlamalar', RAIL);
      await app.page.clickButton('Hisobni boshqarish', 'nav[aria-label="Sozlamalar"]');
    },
    open: (app) => app.page.clickButton("Hisobni o'chirish"),
  },
  {
    name: 'Yangi reklama',
    dialog: 'dialog.admin-editor[open]',
    prepare: () => setSuperAdmin(standIn().url, true),
    visit: async (app) => {
      await app.page.clickButton('Admin', RAIL);
      await app.page.clickButton('Hikoya reklamasi', 'ul[aria-label="Admin navigatsiyasi"]');
    },
    open: (app) => app.page.clickButton('Yangi reklama'),
  },
];

/** Dialogs with a search field, which the engine gives Escape to first. */
const SEARCHING_DIALOGS: readonly DialogCase[] = [
  NEW_CONVERSATION_CASE,
  {
    ...MEMBERS_CASE,
    open: async (app) => {
      await MEMBERS_CASE.open(app);
      // The search for people to add.
      await app.page.clickButton("A'zo qo'shish", MEMBERS_CASE.dialog);
    },
  },
];

describe('dialogs in the real window', () => {
  it.each(DIALOGS)(
    '$name opens centred below the title bar and closes on Escape from inside',
    async (entry) => {
      await entry.prepare?.();
      const app = await tavlo.launch(standIn());
      await app.signIn();
      await entry.visit(app);
      for (const size of WINDOW_SIZES) {
        await app.resize(size);
        await entry.open(app);
        await app.page.waitFor(entry.dialog);
        await expectCentred(app, entry.dialog);
        await app.page.screenshot(
          `dialog-${entry.name.replace(/\W+/g, '-')}-${String(size.width)}`,
        );
        await escapeFromFocus(app, entry.dialog);
      }
    },
  );

  it.each(SEARCHING_DIALOGS)(
    '$name closes on Escape from its search field, typed in or empty',
    async (entry) => {
      const app = await tavlo.launch(standIn());
      await app.signIn();
      await entry.visit(app);
      const { page, session } = app;

      for (const typed of ['Dil', '']) {
        await entry.open(app);
        const search = await page.waitFor(`${entry.dialog} input[type="search"]`);
        await session.click(search);
        if (typed !== '') await session.sendKeys(search, typed);
        await session.sendKeys(search, ESCAPE);
        await page.waitForNone(entry.dialog);
      }
    },
  );
});
