// Formatted message bodies and the rich-text editor in Chromium, mounted on a test page against
// the stand-in: the editor's round trip, keys, mentions, toolbar and lazy loading; the safety of
// drawn bodies and pasted markup; the emoji-only size; and an accessibility scan of both.
import type { Browser, JSHandle, Locator, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { ROUND_TRIP_CASES } from '../web/conversation/rich-text/round-trip-cases.test-support';
import type { FormattedBody } from '../web/conversation';
import type { MessageFormat } from '../web/service/types';
import type { DrawnMessage, EditorOptions, RichTextOnPage } from './pages/rich-text';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { launchBrowser } from './support/browser';
import { serveTestPages, type TestPages } from './support/pages';

// Conditions the page or the stand-in reach on their own time: room for a loaded machine.
const POLL_WAIT = { timeout: 30_000 };

const standIn = standInFromEnvironment();
const EDITOR_NAME = 'Oila uchun xabar';
const SEARCH_PATH = '/users/search';
const PAGE_LOAD_MS = 120_000;
/** Longer than the mention search's 200 ms pause, so a search would have gone out. */
const PAST_DEBOUNCE_MS = 400;

let pages: TestPages;
let browser: Browser;
let page: Page;
let richText: JSHandle<RichTextOnPage>;

beforeAll(async () => {
  pages = await serveTestPages(standIn.url);
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser.close();
  await pages.close();
});

/** The test page, fresh; the tests of a group share one and mount what they need on it. */
async function openPage(): Promise<void> {
  page = await browser.newPage();
  // The first load has the test server prepare the page's modules: slow on a busy machine.
  await page.goto(`${pages.url}/rich-text.html`, {
    waitUntil: 'domcontentloaded',
    timeout: PAGE_LOAD_MS,
  });
  richText = (await page.waitForFunction(() => window.tavloRichText, null, {
    timeout: PAGE_LOAD_MS,
  })) as JSHandle<RichTextOnPage>;
}

async function closePage(): Promise<void> {
  await page.close();
}

beforeEach(async () => {
  await standIn.reset();
});

/** Runs `call` on the page with its rich-text handle. */
function onPage<A, R>(call: (richText: RichTextOnPage, arg: A) => R, arg: A): Promise<R> {
  // The page's arguments arrive unboxed; ours are plain data, so A is what arrives.
  const unboxed = call as (on: RichTextOnPage, arg: unknown) => R;
  return richText.evaluate<R, A>(unboxed, arg);
}

function textbox(): Locator {
  return page.getByRole('textbox', { name: EDITOR_NAME });
}

async function mountEditor(options: EditorOptions): Promise<Locator> {
  await onPage((richText, given) => {
    richText.mountEditor(given);
  }, options);
  const editable = textbox();
  await editable.waitFor();
  await page.waitForFunction(() =>
    window.tavloRichText?.events.some((event) => event.kind === 'editable'),
  );
  if (options.autoFocus !== false && options.disabled !== true) {
    // The engine puts the cursor at the end right after it mounts.
    await page.waitForFunction(() => document.activeElement?.getAttribute('role') === 'textbox');
  }
  return editable;
}

const lastChange = () => onPage((richText) => richText.lastChange(), null);
const submits = () => onPage((richText) => richText.submits(), null);
const normalize = (content: FormattedBody) =>
  onPage((richText, given) => richText.normalize(given), content);

async function drawnHtml(message: DrawnMessage): Promise<string> {
  await onPage((richText, given) => {
    richText.drawMessages([given]);
  }, message);
  return page.locator('.message-rich-body').innerHTML();
}

/** A letter typed at the end and taken back: the editor reports its document once more. */
async function touch(editable: Locator): Promise<FormattedBody> {
  await editable.press('End');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('x');
  await page.keyboard.press('Backspace');
  const reported = await lastChange();
  if (!reported) throw new Error('the editor reported no change');
  return reported;
}

describe('round trip through the editor', () => {
  beforeAll(async () => {
    await openPage();
  });
  afterAll(closePage);

  // The starter kit keeps a paragraph after a last block of another kind: the report ends in its
  // line feed, which the clean-up before sending takes away. Compared after that clean-up.
  it.each(ROUND_TRIP_CASES)('$name', async ({ body, format, back, drawnSame = true, second }) => {
    const expected = back ?? { body, format };
    const first = await touch(await mountEditor({ body, format, expanded: true }));
    expect(await normalize(first)).toEqual(await normalize(expected));
    if (drawnSame) expect(await drawnHtml(first)).toBe(await drawnHtml({ body, format }));

    const again = await touch(await mountEditor({ ...first, expanded: true }));
    expect(await normalize(again)).toEqual(await normalize(second ?? first));
  });

  it('starts a message with a spoiler with all its text and its other marks', async () => {
    const editable = await mountEditor({
      body: 'sir bu yerda',
      format: {
        blocks: [],
        entities: [
          { type: 'bold', offset: 0, length: 3 },
          { type: 'spoiler', offset: 4, length: 8 },
        ],
      },
      expanded: true,
    });
    await expect.poll(() => editable.textContent(), POLL_WAIT).toBe('sir bu yerda');
    expect(await editable.locator('strong').textContent()).toBe('sir');
  });
});

describe('safety', () => {
  beforeAll(async () => {
    await openPage();
  });
  afterAll(closePage);

  it('draws markup in a body as text', async () => {
    const body = '<img src=x onerror="window.hacked=1"><script>window.hacked=2</script>';
    await onPage((richText, given) => {
      richText.drawMessages([{ body: given, format: null }]);
    }, body);
    const drawn = page.locator('.message-rich-body');
    await expect.poll(() => drawn.textContent(), POLL_WAIT).toBe(body);
    expect(await drawn.locator('img, script').count()).toBe(0);
    expect(await page.evaluate(() => (window as { hacked?: number }).hacked)).toBeUndefined();
  });

  it('draws no link of a scheme other than http or https', async () => {
    const bodies = [
      'javascript:alert(1) JAVASCRIPT://x data:text/html,<b>x</b> vbscript:x',
      'mailto:ali@tavlo.uz tel:+998901234567 file:///etc/passwd http:// https://',
      'HTTPS://TAVLO.UZ va (https://tavlo.uz/a). https://a.uz/<b>',
      'xjavascript:https://a.uz "https://a.uz/\'x\'"',
    ];
    await onPage((richText, given) => {
      richText.drawMessages(given.map((body) => ({ body, format: null })));
    }, bodies);
    const hrefs = await page
      .locator('a')
      .evaluateAll((links) => links.map((link) => (link as HTMLAnchorElement).href));
    expect(hrefs.length).toBeGreaterThan(0);
    for (const href of hrefs) expect(new URL(href).protocol).toMatch(/^https?:$/);
  });

  it('keeps no script link from pasted markup', async () => {
    const editable = await mountEditor({ expanded: true });
    await editable.evaluate((element) => {
      const data = new DataTransfer();
      data.setData(
        'text/html',
        '<p><a href="javascript:alert(1)">bosing</a> va <a href="https://tavlo.uz">tavlo</a></p>',
      );
      data.setData('text/plain', 'bosing va tavlo');
      element.dispatchEvent(
        new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
      );
    });
    await expect.poll(() => editable.textContent(), POLL_WAIT).toContain('bosing va tavlo');
    expect(
      await editable
        .locator('a[href]')
        .evaluateAll((links) => links.map((link) => link.getAttribute('href'))),
    ).toEqual(['https://tavlo.uz']);
    // A link shown while editing is no entity of the message.
    expect((await lastChange())?.format).toBeNull();
  });
});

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

describe('reported format', () => {
  beforeAll(async () => {
    await openPage();
  });
  afterAll(closePage);

  it.each<[string, string[], FormattedBody]>([
    [
      'a heading typed with three number signs is heading2',
      ['### Sarlavha'],
      {
        body: 'Sarlavha',
        format: { blocks: [{ type: 'heading2', offset: 0, length: 8 }], entities: [] },
      },
    ],
    [
      'one number sign is heading1',
      ['# Katta'],
      {
        body: 'Katta',
        format: { blocks: [{ type: 'heading1', offset: 0, length: 5 }], entities: [] },
      },
    ],
    [
      'a dash starts a bullet list',
      ['- olma', 'Enter', 'nok'],
      {
        body: 'olma\nnok',
        format: {
          blocks: [
            { type: 'bullet', offset: 0, length: 4 },
            { type: 'bullet', offset: 5, length: 3 },
          ],
          entities: [],
        },
      },
    ],
    [
      '"1." starts an ordered list',
      ['1. bir'],
      {
        body: 'bir',
        format: { blocks: [{ type: 'ordered', offset: 0, length: 3 }], entities: [] },
      },
    ],
    [
      'a greater-than sign starts a quote',
      ['> iqtibos'],
      {
        body: 'iqtibos',
        format: { blocks: [{ type: 'quote', offset: 0, length: 7 }], entities: [] },
      },
    ],
    [
      'three backticks start a code block',
      ['``` ', 'a = 1'],
      {
        body: 'a = 1',
        format: { blocks: [{ type: 'code', offset: 0, length: 5 }], entities: [] },
      },
    ],
    [
      'a typed link is no entity',
      ['https://tavlo.uz '],
      { body: 'https://tavlo.uz ', format: null },
    ],
    [
      'bold typed with its key',
      ['a ', 'Control+b', 'qalin'],
      {
        body: 'a qalin',
        format: {
          blocks: [{ type: 'paragraph', offset: 0, length: 7 }],
          entities: [{ type: 'bold', offset: 2, length: 5 }],
        },
      },
    ],
  ])('%s', async (_name, steps, expected) => {
    await mountEditor({ expanded: true });
    for (const step of steps) {
      if (/^(Enter|Control\+\w)$/.test(step)) await page.keyboard.press(step);
      else await page.keyboard.type(step);
    }
    const reported = await lastChange();
    if (!reported) throw new Error('no change reported');
    expect(await normalize(reported)).toEqual(await normalize(expected));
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
    await openPage();
  });
  afterEach(closePage);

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
    await textbox().waitFor();
    expect(requested.filter(isEditorModule)).toHaveLength(1);
  });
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

describe('drawn messages', () => {
  beforeAll(async () => {
    await openPage();
  });
  afterAll(closePage);

  const spoilerMessage: DrawnMessage = {
    body: 'Javob: kalit 1234',
    format: {
      blocks: [{ type: 'quote', offset: 0, length: 17 }],
      entities: [{ type: 'spoiler', offset: 7, length: 10 }],
    } satisfies MessageFormat,
  };

  it('covers a spoiler until it is pressed', async () => {
    await onPage((richText, message) => {
      richText.drawMessages([message]);
    }, spoilerMessage);
    const cover = page.getByRole('button', { name: "Yashirilgan matnni ko'rsatish" });
    expect(await cover.evaluate((element) => getComputedStyle(element).color)).toBe(
      'rgba(0, 0, 0, 0)',
    );
    await cover.click();
    expect(await cover.count()).toBe(0);
    expect(await page.locator('.message-rich-body').textContent()).toBe('Javob: kalit 1234');
  });

  it('a message with a spoiler has no serious accessibility findings', async () => {
    await onPage((richText, message) => {
      richText.drawMessages([message, { body: 'bu https://tavlo.uz', format: null }]);
    }, spoilerMessage);
    expect(await blockingViolations(page)).toEqual([]);
  });

  it.each([
    ['three emoji', '🎉 👍🏽 🇺🇿', true],
    ['an emoji with text', '🎉 zo‘r', false],
  ])('%s: emoji bubble %s', async (_name, body, emoji) => {
    await onPage((richText, given) => {
      richText.drawMessages([{ body: given, format: null }]);
    }, body);
    const bubble = page.locator('article.message-bubble');
    expect((await bubble.getAttribute('class'))?.includes('message-bubble-emoji')).toBe(emoji);
    const size = await bubble
      .locator('.message-rich-body')
      .evaluate((element) => getComputedStyle(element).fontSize);
    if (emoji) expect(size).toBe('36px');
    else expect(size).not.toBe('36px');
  });
});
