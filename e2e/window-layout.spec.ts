// The window's layouts measured in the built client: the conversation header and the rail at the
// smallest window and the default one, the delivery and taxi consoles' bars from the smallest to
// past the default; focus rings inside lists that clip; the admin navigation at the smallest
// window; the chat list's search field; message toasts below the title bar; and the sizes each
// density gives.
import { fileURLToPath } from 'node:url';
import type { Locator } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { setSuperAdmin } from './stand-in/admin-control';
import { standInFromEnvironment } from './stand-in/control';
import { groupCallControl } from './support/group-call-control';
import { drawnAtFoot } from './support/virtual-list';
import {
  DENSITY_TARGETS,
  hiddenRingSides,
  overlaps,
  outside,
  shownBoxes,
  WIDE_WINDOW,
  WINDOW_SIZES,
  type Box,
} from './support/layout-boxes';
import { openRailPage } from './support/rail-pages';
import {
  CLIENT_CASE_TIMEOUT_MS,
  CLIENT_START_WAIT,
  useLoadedSignedInPage,
} from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/window-layout/', import.meta.url));
const WAIT = { timeout: 30_000 };

const page = useLoadedSignedInPage(screenshots, standIn);

/** The shown boxes of `selector` inside `scope` (see `shownBoxes`). */
const boxes = (scope: Locator, selector: string, cut = false): Promise<Box[]> =>
  scope.evaluate(shownBoxes, [selector, cut] as const);

async function boxOf(locator: Locator, name = 'element'): Promise<Box> {
  const rect = await locator.boundingBox();
  if (rect === null) throw new Error(`${name} has no box`);
  return {
    name,
    left: rect.x,
    top: rect.y,
    right: rect.x + rect.width,
    bottom: rect.y + rect.height,
  };
}

async function openShell(size?: { width: number; height: number }): Promise<void> {
  if (size) await page().setViewportSize(size);
  await page().goto(appUrl);
  await page().locator('.desktop-shell').waitFor(CLIENT_START_WAIT);
}

async function openOila(): Promise<Locator> {
  await openRailPage(page(), 'Chat');
  await page().locator('.conversation-row', { hasText: 'Oila' }).first().click();
  const header = page().locator('.conversation-header:not(.header-skeleton)');
  await header.getByRole('heading', { name: 'Oila' }).waitFor(WAIT);
  return header;
}

const shot = (name: string) => page().screenshot({ path: `${screenshots}${name}.png` });

describe('the conversation header and the rail', () => {
  for (const size of WINDOW_SIZES) {
    it(
      `keep every control apart and whole at ${String(size.width)}×${String(size.height)}`,
      async () => {
        // A running group call puts its join button, the widest control, in the header.
        await groupCallControl(standIn.url).member('c-oila', 'u-dilnoza', true);
        await groupCallControl(standIn.url).member('c-oila', 'u-jasur', true);
        // The longest rail: a super administrator's, with "Admin".
        await setSuperAdmin(standIn.url, true);
        await openShell(size);
        const header = await openOila();
        await header.locator('.group-call-join-button').waitFor(WAIT);
        await shot(`conversation-header-${String(size.width)}`);

        const controls = await boxes(
          header,
          '.conversation-header-title, .conversation-header-subtitle, button, a',
        );
        expect(overlaps(controls)).toEqual([]);
        expect(outside(controls, await boxOf(header))).toEqual([]);
        // One line: the join button is no taller than its neighbours.
        const join = await boxOf(header.locator('.group-call-join-button'));
        const tab = await boxOf(header.getByRole('button', { name: 'Chat', exact: true }));
        expect(join.bottom - join.top).toBeLessThanOrEqual(tab.bottom - tab.top + 12);

        const rail = page().getByRole('navigation', { name: "Asosiy bo'limlar" });
        const items = await boxes(rail, 'button');
        expect(items.length).toBeGreaterThan(5);
        expect(outside(items, await boxOf(rail))).toEqual([]);
        expect(overlaps(items)).toEqual([]);
      },
      CLIENT_CASE_TIMEOUT_MS,
    );
  }
});

const CONSOLES = [
  { name: 'Yetkazish markazi', list: 'Yetkazish buyurtmalari', card: '.delivery-order-card' },
  { name: 'Taksi dispetcher markazi', list: 'Taksi safarlari', card: '.taxi-trip-card' },
] as const;

async function openConsole(name: string, list: string): Promise<void> {
  await openRailPage(page(), 'Biznes');
  await page().locator('.business-picker-section button', { hasText: name }).click();
  await page().getByRole('region', { name: list }).waitFor(WAIT);
}

describe('the operations consoles', () => {
  for (const size of [...WINDOW_SIZES, WIDE_WINDOW]) {
    it.each(CONSOLES)(
      `$name keeps its bars apart at ${String(size.width)}×${String(size.height)}`,
      async ({ name, list, card }) => {
        await openShell(size);
        await openConsole(name, list);
        // An open detail panel narrows the bar most.
        await page().locator(card).first().click();
        await page().locator('.operations-panel-place :is(aside, section)').first().waitFor(WAIT);
        await shot(`console-${name.replace(/\W+/g, '-')}-${String(size.width)}`);

        const consolePage = page().locator('.operations-console-map').locator('xpath=..');
        const controls = await boxes(
          consolePage,
          [
            '.delivery-operations-toolbar :is(button, input, select)',
            '.delivery-filter-bar :is(button, select)',
            '.operations-panel-place header',
          ].join(', '),
          true,
        );
        expect(controls.length).toBeGreaterThan(4);
        // A filter scrolled out of its bar is cut there, and only what shows counts.
        expect(overlaps(controls)).toEqual([]);
      },
      CLIENT_CASE_TIMEOUT_MS,
    );
  }
});

const RING_PLACES = [
  {
    place: "the chat list's section toggles",
    controls: '.conversation-section-toggle',
    open: async () => {
      await openRailPage(page(), 'Chat');
      await page().locator('.conversation-section-toggle').first().waitFor(WAIT);
    },
  },
  ...CONSOLES.map(({ name, list }) => ({
    place: `the filter tabs of ${name}`,
    controls: '.delivery-filter-bar nav button',
    open: () => openConsole(name, list),
  })),
];

describe('focus rings', () => {
  for (const size of WINDOW_SIZES) {
    it.each(RING_PLACES)(
      `show whole around $place at ${String(size.width)}×${String(size.height)}`,
      async ({ controls, open }) => {
        await openShell(size);
        await open();
        const found = await page().locator(controls).all();
        expect(found.length).toBeGreaterThan(1);
        const cut: { control: string; hidden: string[] }[] = [];
        for (const control of found) {
          await control.evaluate((element: HTMLElement) => {
            element.focus({ focusVisible: true });
          });
          const hidden = await control.evaluate(hiddenRingSides);
          if (hidden.length > 0) cut.push({ control: await control.innerText(), hidden });
        }
        expect(cut).toEqual([]);
      },
      CLIENT_CASE_TIMEOUT_MS,
    );
  }
});

describe('the admin navigation', () => {
  it(
    'keeps every icon whole and every label inside its item, the selected one too, at 960×640',
    async () => {
      await setSuperAdmin(standIn.url, true);
      await openShell({ width: 960, height: 640 });
      await openRailPage(page(), 'Admin');
      const nav = page().getByRole('navigation', { name: "Super admin bo'limlari" });
      await nav.getByRole('button', { name: 'Foydalanuvchilar' }).click();
      await expect
        .poll(() => nav.locator('.admin-nav-item.is-active').innerText(), WAIT)
        .toBe('Foydalanuvchilar');
      await shot('admin-navigation-960');
      const squeezed = await nav.locator('.admin-nav-item').evaluateAll((items) =>
        items.flatMap((item) => {
          const icon = item.querySelector('svg')?.getBoundingClientRect();
          const label = item.querySelector('.admin-nav-label');
          const text = document.createRange();
          if (label !== null) text.selectNodeContents(label);
          const words = text.getBoundingClientRect();
          // The label stays inside the item's padding, within its highlight.
          const box = item.getBoundingClientRect();
          const end = box.right - parseFloat(getComputedStyle(item).paddingRight);
          const whole =
            icon !== undefined &&
            Math.round(icon.width) === 18 &&
            Math.round(icon.height) === 18 &&
            words.right <= end + 0.5;
          return whole
            ? []
            : [
                {
                  item: label?.textContent,
                  icon: icon?.width,
                  textRight: words.right,
                  end,
                },
              ];
        }),
      );
      expect(squeezed).toEqual([]);
    },
    CLIENT_CASE_TIMEOUT_MS,
  );
});

describe('the chat list search field', () => {
  it(
    'has one clear button and its focus ring around the whole field',
    async () => {
      await openShell();
      await openRailPage(page(), 'Chat');
      const field = page().locator('.sidebar-search');
      const input = field.getByRole('searchbox', { name: 'Suhbatlarni qidirish' });
      await input.fill('Oila');
      await field.getByRole('button').waitFor(WAIT);
      expect(await field.getByRole('button').count()).toBe(1);

      // Where the engine draws its own clear button, a click clears nothing.
      const box = await boxOf(input);
      await page().mouse.click(box.right - 8, (box.top + box.bottom) / 2);
      expect(await input.inputValue()).toBe('Oila');

      await input.focus();
      const rings = await field.evaluate((element) => {
        const inner = element.querySelector('input');
        return {
          field: getComputedStyle(element).outlineStyle,
          input: inner === null ? null : getComputedStyle(inner).outlineStyle,
        };
      });
      expect(rings).toEqual({ field: 'solid', input: 'none' });
    },
    CLIENT_CASE_TIMEOUT_MS,
  );
});

describe('message toasts', () => {
  it(
    'sit below the title bar, clear of its avatar and window buttons',
    async () => {
      await openShell({ width: 960, height: 640 });
      await openRailPage(page(), 'Fayllar');
      await standIn.postMessageAs('u-dilnoza', 'c-oila', 'Salom');
      const toast = page().locator('.desktop-message-toast');
      await toast.waitFor(WAIT);
      await expect
        .poll(() => toast.evaluate((element) => element.getBoundingClientRect().top), WAIT)
        .toBeGreaterThanOrEqual(
          await page()
            .locator('.title-bar')
            .evaluate((bar) => bar.getBoundingClientRect().bottom),
        );
      await shot('message-toast');
    },
    CLIENT_CASE_TIMEOUT_MS,
  );
});

const DENSITY_KEY = 'tavlo-desktop-density';

interface DensityCase {
  readonly density: 'comfortable' | 'compact';
  readonly header: number;
  readonly rowAtLeast: number;
  readonly rowAtMost: number;
  readonly messageFont: number;
  readonly lineHeight: number;
  /** Padding of a group's first row (top, bottom) and of its last, grouped row. */
  readonly firstRow: readonly [number, number];
  readonly lastRow: readonly [number, number];
  readonly callRowPadding: number;
}

/** Padding of a group's first row (top, bottom) and of its last, grouped row, by density. */
const ROW_PADDINGS = {
  comfortable: { firstRow: [6, 2], lastRow: [1, 8], callRowPadding: 12 },
  compact: { firstRow: [1, 1], lastRow: [1, 12], callRowPadding: 9 },
} as const;

const DENSITIES: readonly DensityCase[] = DENSITY_TARGETS.map((sizes) => ({
  ...sizes,
  ...ROW_PADDINGS[sizes.density],
}));

const padding = (locator: Locator) =>
  locator.evaluate((element) => {
    const style = getComputedStyle(element);
    return [parseFloat(style.paddingTop), parseFloat(style.paddingBottom)];
  });

describe('density', () => {
  it.each(DENSITIES)(
    '$density gives its sizes',
    async (entry) => {
      await page().addInitScript(
        ([key, value]) => {
          localStorage.setItem(key, value);
        },
        [DENSITY_KEY, entry.density] as const,
      );
      // Two messages in a row from one sender: a group of a first row and a grouped last one.
      await standIn.postMessageAs('u-dilnoza', 'c-oila', 'Birinchi xabar');
      await standIn.postMessageAs('u-dilnoza', 'c-oila', 'Ikkinchi xabar');
      await openShell({ width: 1380, height: 860 });
      await expect
        .poll(() => page().locator('.desktop-shell').getAttribute('data-density'), WAIT)
        .toBe(entry.density);
      const header = await openOila();
      const row = (text: string) => page().locator('.message-row', { hasText: text }).last();
      // Sizes are laid out while the list still hides its rows, until it has taken itself to the
      // unread ones; on a loaded machine that once took longer than the wait, and no size here
      // depends on it.
      // The list may also open with the two new rows below its drawn window.
      await drawnAtFoot(page().locator('.message-virtuoso'), row('Ikkinchi xabar'));
      await row('Ikkinchi xabar').waitFor({ ...WAIT, state: 'attached' });
      await shot(`density-${entry.density}`);

      const height = (locator: Locator) =>
        locator.evaluate((element) => element.getBoundingClientRect().height);
      expect(await height(page().locator('.sidebar-heading'))).toBeCloseTo(entry.header, 0);
      expect(await height(header)).toBeCloseTo(entry.header, 0);
      const rows = await page().locator('.conversation-row').all();
      expect(rows.length).toBeGreaterThan(2);
      for (const each of rows) {
        const rowHeight = await height(each);
        expect(rowHeight).toBeGreaterThanOrEqual(entry.rowAtLeast - 0.5);
        expect(rowHeight).toBeLessThanOrEqual(entry.rowAtMost + 0.5);
      }

      const text = await row('Birinchi xabar')
        .getByText('Birinchi xabar', { exact: true })
        .evaluate((element) => {
          const style = getComputedStyle(element);
          return { size: parseFloat(style.fontSize), line: parseFloat(style.lineHeight) };
        });
      expect(text.size).toBeCloseTo(entry.messageFont, 1);
      expect(text.line / text.size).toBeCloseTo(entry.lineHeight, 1);
      expect(await padding(row('Birinchi xabar'))).toEqual(entry.firstRow);
      expect(await row('Ikkinchi xabar').getAttribute('class')).toContain('message-row-compact');
      expect(await padding(row('Ikkinchi xabar'))).toEqual(entry.lastRow);

      await openRailPage(page(), "Qo'ng'iroqlar");
      const callRow = page().locator('.call-history-row').first();
      await callRow.waitFor(WAIT);
      expect(await padding(callRow)).toEqual([entry.callRowPadding, entry.callRowPadding]);
    },
    CLIENT_CASE_TIMEOUT_MS,
  );
});
