// Layouts in the real window, at its smallest size and its default one: the conversation header
// and the rail, the delivery and taxi consoles' bars (and past the default), and the sizes each
// density gives the chat list and the messages. The engine's fonts and form controls are not
// Chromium's, so the measures of the built client's suite are taken here again.
import { describe, expect, it } from 'vitest';
import { setSuperAdmin } from '../stand-in/admin-control';
import { groupCallControl } from '../support/group-call-control';
import {
  DENSITY_TARGETS,
  outside,
  overlaps,
  SHOWN_BOXES_SCRIPT,
  WIDE_WINDOW,
  WINDOW_SIZES,
  type Box,
} from '../support/layout-boxes';
import { WebDriverSession, type ElementReference } from './client';
import { RAIL } from './page';
import { useStandIn, useTavlo, type RunningTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const HEADER = '.conversation-header:not(.header-skeleton)';
const TITLE_BAR = '.title-bar';

const CONSOLES = [
  { name: 'Yetkazish markazi', list: 'Yetkazish buyurtmalari', card: '.delivery-order-card' },
  { name: 'Taksi dispetcher markazi', list: 'Taksi safarlari', card: '.taxi-trip-card' },
] as const;
const CONSOLE_CONTROLS = [
  '.delivery-operations-toolbar :is(button, input, select)',
  '.delivery-filter-bar :is(button, select)',
  '.operations-panel-place header',
].join(', ');

/** The title bar's density switch, named for what it turns on. */
const COMPACT_BUTTON = "Ixcham ko'rinishga o'tish";
const MESSAGE = 'Zichlikni tekshirish';

interface DensitySizes {
  readonly heading: number;
  readonly header: number;
  readonly rows: readonly number[];
  readonly messageFont: number;
  /** The message text's line height over its font size. */
  readonly lineHeight: number;
}

const DENSITY_SIZES = `
  const height = (element) => element.getBoundingClientRect().height;
  const [header, message] = arguments;
  const bubble = [...document.querySelectorAll('article.message-row .message-bubble')].find(
    (element) => element.textContent.includes(message),
  );
  const style = getComputedStyle(bubble);
  return {
    heading: height(document.querySelector('.sidebar-heading')),
    header: height(document.querySelector(header)),
    rows: [...document.querySelectorAll('.conversation-row')].map(height),
    messageFont: parseFloat(style.fontSize),
    lineHeight: parseFloat(style.lineHeight) / parseFloat(style.fontSize),
  };`;

async function boxes(
  app: RunningTavlo,
  root: ElementReference | null,
  selector: string,
  cut = false,
): Promise<Box[]> {
  return (await app.session.execute(SHOWN_BOXES_SCRIPT, root, selector, cut)) as Box[];
}

async function boxOf(app: RunningTavlo, selector: string): Promise<Box> {
  const box = (await app.session.execute(
    `const element = document.querySelector(arguments[0]);
     if (element === null) return null;
     const { left, top, right, bottom } = element.getBoundingClientRect();
     return { name: arguments[0], left, top, right, bottom };`,
    selector,
  )) as Box | null;
  if (box === null) throw new Error(`${selector} is not there`);
  return box;
}

async function openOila(app: RunningTavlo): Promise<ElementReference> {
  await app.page.clickButton('Chat', RAIL);
  await app.page.clickWithText('.conversation-row', 'Oila');
  return app.page.waitFor(`${HEADER} h2.conversation-header-title`, 'Oila');
}

describe('layouts in the real window', () => {
  it('keeps the conversation header and the rail whole at the smallest and default sizes', async () => {
    // A running group call puts its join button, the widest control, in the header.
    await groupCallControl(standIn().url).member('c-oila', 'u-dilnoza', true);
    await groupCallControl(standIn().url).member('c-oila', 'u-jasur', true);
    // The longest rail: a super administrator's, with "Admin".
    await setSuperAdmin(standIn().url, true);
    const app = await tavlo.launch(standIn());
    await app.signIn();
    await openOila(app);
    await app.page.waitFor(`${HEADER} .group-call-join-button`);

    for (const size of WINDOW_SIZES) {
      await app.resize(size);
      await app.page.screenshot(`conversation-header-${String(size.width)}`);
      const header = await app.page.waitFor(HEADER);
      const controls = await boxes(
        app,
        header,
        '.conversation-header-title, .conversation-header-subtitle, button, a',
      );
      expect(overlaps(controls), `at ${String(size.width)}`).toEqual([]);
      expect(outside(controls, await boxOf(app, HEADER)), `at ${String(size.width)}`).toEqual([]);
      // One line: the join button is no taller than the header's tabs.
      const join = await boxOf(app, `${HEADER} .group-call-join-button`);
      const tabs = await boxes(app, header, '.conversation-tabs button');
      const tabHeight = Math.max(...tabs.map((tab) => tab.bottom - tab.top));
      expect(join.bottom - join.top).toBeLessThanOrEqual(tabHeight + 12);

      const rail = await app.page.waitFor(RAIL);
      const items = await boxes(app, rail, 'button');
      expect(items.length).toBeGreaterThan(5);
      expect(outside(items, await boxOf(app, RAIL)), `at ${String(size.width)}`).toEqual([]);
      expect(overlaps(items), `at ${String(size.width)}`).toEqual([]);
    }
  });

  it.each(CONSOLES)(
    '$name keeps its bars apart from the smallest size to past the default',
    async ({ name, list, card }) => {
      const app = await tavlo.launch(standIn());
      await app.signIn();
      await app.page.clickButton('Biznes', RAIL);
      await app.page.clickWithText('.business-picker-section button', name);
      await app.page.waitFor(`section[aria-label="${list}"]`);
      // An open detail panel narrows the bar most.
      await app.page.clickWithText(card, '-');
      await app.page.waitFor('.operations-panel-place :is(aside, section)');

      for (const size of [...WINDOW_SIZES, WIDE_WINDOW]) {
        await app.resize(size);
        await app.page.screenshot(`console-${card.slice(1)}-${String(size.width)}`);
        const consolePage = WebDriverSession.element(
          await app.session.execute(
            "return document.querySelector('.operations-console-map')?.parentElement ?? null;",
          ),
        );
        expect(consolePage).not.toBeNull();
        const controls = await boxes(app, consolePage, CONSOLE_CONTROLS, true);
        expect(controls.length).toBeGreaterThan(4);
        // A filter scrolled out of its bar is cut there, and only what shows counts.
        expect(overlaps(controls), `at ${String(size.width)}`).toEqual([]);
      }
    },
  );

  it.each(DENSITY_TARGETS)(
    '$density density gives the chat list and the messages their sizes',
    async (entry) => {
      await standIn().postMessageAs('u-dilnoza', 'c-oila', MESSAGE);
      const app = await tavlo.launch(standIn());
      await app.signIn();
      if (entry.density === 'compact') await app.page.clickButton(COMPACT_BUTTON, TITLE_BAR);
      await app.page.waitForValue(
        `${entry.density} density`,
        "return document.querySelector('.desktop-shell').getAttribute('data-density');",
        entry.density,
      );
      await openOila(app);
      await app.page.waitForValue(
        'the message drawn',
        `return document.querySelector('.message-virtuoso').textContent.includes(${JSON.stringify(MESSAGE)});`,
        true,
      );
      await app.page.screenshot(`density-${entry.density}`);

      const sizes = (await app.session.execute(DENSITY_SIZES, HEADER, MESSAGE)) as DensitySizes;
      expect(sizes.heading).toBeCloseTo(entry.header, 0);
      expect(sizes.header).toBeCloseTo(entry.header, 0);
      expect(sizes.rows.length).toBeGreaterThan(2);
      for (const row of sizes.rows) {
        expect(row).toBeGreaterThanOrEqual(entry.rowAtLeast - 0.5);
        expect(row).toBeLessThanOrEqual(entry.rowAtMost + 0.5);
      }
      expect(sizes.messageFont).toBeCloseTo(entry.messageFont, 1);
      expect(sizes.lineHeight).toBeCloseTo(entry.lineHeight, 1);
    },
  );
});
