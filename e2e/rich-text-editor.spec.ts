// The rich-text editor in Chromium, mounted on a test page against the stand-in: its keys, the
// toolbar, lazy loading and mentions.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { EDITOR_NAME, EDITOR_WAIT, POLL_WAIT, useRichTextPage } from './support/rich-text-page';

const standIn = standInFromEnvironment();
const SEARCH_PATH = '/users/search';
/** Longer than the mention search's 200 ms pause, so a search would have gone out. */
const PAST_DEBOUNCE_MS = 400;

let page: Page;
const { openPage, closePage, onPage, textbox, mountEditor, lastChange, submits } = useRichTextPage(
  standIn,
  (opened) => {
    page = opened;
  },
);

describe('keys', () => {
  beforeAll(async () => {
    await openPage();
  });
  afterAll(closePage);

  it('compact: Enter submits, Shift+Enter breaks the line', async () => {
    await mountEditor({ expanded: false });
    await page.keyboard.type('salom');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.type('dunyo');
    expect(await submits()).toEqual([]);
    await page.keyboard.press('Enter');
    expect(await submits()).toEqual([{ body: 'salom\ndunyo', format: null }]);
    // The owner decides when to clear the editor.
    expect(await textbox().textContent()).toBe('salomdunyo');
  });

  it('expanded: Enter starts a paragraph, Ctrl+Enter submits', async () => {
    await mountEditor({ expanded: true });
    await page.keyboard.type('bir');
    await page.keyboard.press('Enter');
    await page.keyboard.type('ikki');
    expect(await submits()).toEqual([]);
    await page.keyboard.press('Control+Enter');
    expect(await submits()).toEqual([{ body: 'bir\nikki', format: null }]);
  });

  it('ignores Enter while an input method composes', async () => {
    const editable = await mountEditor({ expanded: false });
    await page.keyboard.type('salom');
    await editable.evaluate((element) => {
      element.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true }));
      element.dispatchEvent(
        new KeyboardEvent('keydown', {
          key: 'Enter',
          isComposing: true,
          bubbles: true,
          cancelable: true,
        }),
      );
      element.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true, data: '' }));
    });
    expect(await submits()).toEqual([]);
  });

  it.each([
    ['an empty editor hands Arrow-Up to its owner', '', ['arrow-up']],
    ['a non-empty one keeps it', 'matn', []],
  ])('%s', async (_name, body, expected) => {
    await mountEditor({ body, expanded: false, arrowUpHandled: true });
    await page.keyboard.press('ArrowUp');
    const kinds = await onPage((richText) => richText.events.map((event) => event.kind), null);
    expect(kinds.filter((kind) => kind === 'arrow-up')).toEqual(expected);
  });

  it('reports Escape to its owner', async () => {
    await mountEditor({ expanded: false });
    await page.keyboard.press('Escape');
    const kinds = await onPage((richText) => richText.events.map((event) => event.kind), null);
    expect(kinds).toContain('escape');
  });

  it('inserts text from its handle at the selection', async () => {
    await mountEditor({ body: 'salom', expanded: false });
    await onPage((richText) => {
      richText.insertText(' 😀');
    }, null);
    expect((await lastChange())?.body).toBe('salom 😀');
  });
});

describe('toolbar', () => {
  beforeAll(async () => {
    await openPage();
  });
  afterAll(closePage);

  const LABELS = [
    'Qalin',
    'Qiya',
    'Tagiga chizish',
    'Ustidan chizish',
    'Kod',
    'Sarlavha',
    "Belgili ro'yxat",
    "Raqamli ro'yxat",
    'Iqtibos',
    'Kod bloki',
  ];

  it('shows only when expanded, ten buttons with their names', async () => {
    await mountEditor({ expanded: false });
    expect(await page.getByRole('toolbar').count()).toBe(0);
    await mountEditor({ expanded: true });
    const toolbar = page.getByRole('toolbar', { name: 'Matnni formatlash' });
    const names = await toolbar
      .getByRole('button')
      .evaluateAll((buttons) => buttons.map((button) => button.getAttribute('aria-label')));
    expect(names).toEqual(LABELS);
    expect(await toolbar.getByRole('button', { name: 'Qalin' }).getAttribute('title')).toBe(
      'Qalin',
    );
  });

  it('a button toggles its mark, keeps focus in the text and shows it pressed', async () => {
    const editable = await mountEditor({ expanded: true });
    const bold = page.getByRole('button', { name: 'Qalin' });
    await bold.click();
    await expect.poll(() => bold.getAttribute('class'), POLL_WAIT).toContain('active');
    expect(await editable.evaluate((element) => element === document.activeElement)).toBe(true);
    await page.keyboard.type('qalin');
    expect(await lastChange()).toEqual({
      body: 'qalin',
      format: {
        blocks: [{ type: 'paragraph', offset: 0, length: 5 }],
        entities: [{ type: 'bold', offset: 0, length: 5 }],
      },
    });
    await page.getByRole('button', { name: 'Iqtibos' }).click();
    await expect
      .poll(
        () => page.getByRole('button', { name: 'Iqtibos' }).getAttribute('aria-pressed'),
        POLL_WAIT,
      )
      .toBe('true');
    expect((await lastChange())?.format?.blocks).toEqual([{ type: 'quote', offset: 0, length: 5 }]);
  });

  it('disabled: buttons disabled and the text not editable', async () => {
    const editable = await mountEditor({ expanded: true });
    await onPage((richText) => {
      richText.setDisabled(true);
    }, null);
    await expect.poll(() => editable.getAttribute('contenteditable'), POLL_WAIT).toBe('false');
    const states = await page
      .getByRole('toolbar')
      .getByRole('button')
      .evaluateAll((buttons) => buttons.map((button) => (button as HTMLButtonElement).disabled));
    expect(states).toEqual(LABELS.map(() => true));
  });
});

describe('lazy loading', () => {
  // A page that has never drawn an editor.
  beforeEach(async () => {
    await openPage({ loadEditor: false });
  });
  afterEach(closePage);

  // The chunk's first fetch is the test, so it has a page load's time (set at its end).
  it('fetches the editor only when the first one is drawn, with a placeholder meanwhile', async () => {
    const requested: string[] = [];
    page.on('request', (request) => requested.push(request.url()));
    const isEditorModule = (url: string | URL) =>
      String(url).includes('/rich-text-editor/rich-text-editor.tsx');
    expect(requested.some(isEditorModule)).toBe(false);

    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    await page.route(isEditorModule, async (route) => {
      await held;
      await route.continue();
    });
    await onPage((richText) => {
      richText.mountEditor({ expanded: true });
    }, null);
    const placeholder = page.getByRole('status', { name: EDITOR_NAME });
    await placeholder.waitFor();
    expect(await placeholder.getAttribute('class')).toBe('rich-editor-loading');
    release();
    await textbox().waitFor(EDITOR_WAIT);
    expect(requested.filter(isEditorModule)).toHaveLength(1);
  }, 180_000);
});

describe('mentions', () => {
  beforeAll(async () => {
    await openPage();
  });
  afterAll(closePage);
  beforeEach(async () => {
    const { tokens } = await standIn.createSession();
    await onPage((richText, stored) => richText.signIn(stored), tokens);
    await standIn.clearRequests();
  });

  const searches = async () =>
    (await standIn.requests(SEARCH_PATH)).map((request) => request.query.q ?? '');
  // Only for showing that nothing was searched: the absence of a request has no event to await.
  const settle = () => page.waitForTimeout(PAST_DEBOUNCE_MS);
  const list = () => page.getByRole('listbox', { name: 'Eslatish uchun odamlar' });
  /** The list once the search for "@al" has come back. */
  const foundForAl = () =>
    list()
      .getByRole('option', { name: /@malika/ })
      .waitFor();

  it.each([
    ['"@" and one letter', ['@a']],
    ['"@" right after a letter', ['x@al']],
    ['"@" in a code block', ['``` ', '@al']],
  ])('%s searches nothing', async (_name, steps) => {
    await mountEditor({ expanded: true });
    for (const step of steps) await page.keyboard.type(step);
    await settle();
    expect(await list().count()).toBe(0);
    // A query afterwards does search, so the lack of a request above is no lost request.
    await mountEditor({ expanded: true });
    await page.keyboard.type('@zz');
    await settle();
    await list().getByText('Hech kim topilmadi.').waitFor();
    expect(await searches()).toEqual(['zz']);
  });

  it('searches once after 200 ms, wraps with the arrows and picks with Enter', async () => {
    await mountEditor({ expanded: false });
    await page.keyboard.type('@a');
    // Taken before the last key, so the pause it starts ends at least 200 ms after this.
    const typed = Date.now();
    await page.keyboard.type('l');
    await foundForAl();
    expect(await searches()).toEqual(['al']);
    const request = (await standIn.requests(SEARCH_PATH))[0];
    expect(request?.query.limit).toBe('20');
    expect(Date.parse(request?.at ?? '') - typed).toBeGreaterThanOrEqual(200);

    const options = list().getByRole('option');
    // Only people with a username, in the service's order.
    expect(await options.allTextContents()).toEqual([
      'Malika Tursunova@malika',
      'Vali Alimov@vali',
      'Aliya Qodirova@aliya',
    ]);
    const selected = () => list().locator('[aria-selected="true"]').textContent();
    expect(await selected()).toBe('Malika Tursunova@malika');
    await page.keyboard.press('ArrowUp');
    expect(await selected()).toBe('Aliya Qodirova@aliya');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    expect(await selected()).toBe('Vali Alimov@vali');
    await page.keyboard.press('Enter');
    expect(await submits()).toEqual([]);
    expect(await lastChange()).toEqual({ body: '@vali ', format: null });
    expect(await list().count()).toBe(0);
  });

  it('shows at most six people', async () => {
    await mountEditor({ expanded: false });
    await page.keyboard.type('@ov');
    await settle();
    await list()
      .getByRole('option', { name: /@dilnoza/ })
      .waitFor();
    expect(await list().getByRole('option').count()).toBe(6);
  });

  it('with nobody found Enter submits', async () => {
    await mountEditor({ expanded: false });
    await page.keyboard.type('@zz');
    await settle();
    await list().getByText('Hech kim topilmadi.').waitFor();
    await page.keyboard.press('Enter');
    expect(await submits()).toEqual([{ body: '@zz', format: null }]);
  });

  it('a failed search says so', async () => {
    await standIn.script({ method: 'GET', path: SEARCH_PATH, status: 400, times: 5 });
    await mountEditor({ expanded: false });
    await page.keyboard.type('@al');
    await settle();
    await list().getByText("Odamlarni yuklab bo'lmadi.").waitFor();
  });

  it('Escape closes the list before it reaches the owner', async () => {
    await mountEditor({ expanded: false });
    await page.keyboard.type('@al');
    await settle();
    await foundForAl();
    await page.keyboard.press('Escape');
    expect(await list().count()).toBe(0);
    const kinds = await onPage((richText) => richText.events.map((event) => event.kind), null);
    expect(kinds).not.toContain('escape');
  });

  it.each([
    ['the query typed again', ['Backspace', 'Backspace', 'Backspace'], '@al'],
    ['the cursor back after leaving the query', ['Home', 'End'], ''],
  ])('a dismissed list shows again for %s', async (_name, keys, typed) => {
    await mountEditor({ expanded: false });
    await page.keyboard.type('@al');
    await foundForAl();
    await page.keyboard.press('Escape');
    expect(await list().count()).toBe(0);
    for (const key of keys) await page.keyboard.press(key);
    await page.keyboard.type(typed);
    await foundForAl();
  });

  it('has no serious accessibility findings with the toolbar and an open list', async () => {
    await mountEditor({ expanded: true });
    await page.keyboard.type('@al');
    await settle();
    await foundForAl();
    expect(await blockingViolations(page)).toEqual([]);
  });
});
