// The rich-text test page for its suites: served beside the stand-in, opened fresh per group of
// tests, with the editor mounted and the messages drawn through the page's own handle.
import type { Browser, JSHandle, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach } from 'vitest';
import type { FormattedBody } from '../../web/conversation';
import type { DrawnMessage, EditorOptions, RichTextOnPage } from '../pages/rich-text';
import type { StandInControl } from '../stand-in/control';
import { launchBrowser } from './browser';
import { serveTestPages, type TestPages } from './pages';

// Conditions the page or the stand-in reach on their own time: room for a loaded machine.
export const POLL_WAIT = { timeout: 30_000 };

export const EDITOR_NAME = 'Oila uchun xabar';
const PAGE_LOAD_MS = 120_000;
/** An editor drawn, its chunk fetched: the first on a page waits on the test server. */
export const EDITOR_WAIT = { timeout: PAGE_LOAD_MS };

/**
 * Registers the suite's hooks; `openPage` gives a group of tests a fresh test page, handed to
 * `onOpen`. Returns the helpers over that page.
 */
export function useRichTextPage(standIn: StandInControl, onOpen: (page: Page) => void) {
  let pages: TestPages | undefined;
  let browser: Browser | undefined;
  let current: Page | undefined;
  let richText: JSHandle<RichTextOnPage> | undefined;

  beforeAll(async () => {
    pages = await serveTestPages(standIn.url);
    browser = await launchBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await pages?.close();
  });

  beforeEach(async () => {
    await standIn.reset();
  });

  const page = (): Page => {
    if (!current) throw new Error('the test page is not open');
    return current;
  };

  /**
   * The test page, fresh; the tests of a group share one and mount what they need on it. The
   * editor's lazy chunk is loaded here, in the hook's time, unless `loadEditor` is false.
   */
  async function openPage({ loadEditor = true }: { loadEditor?: boolean } = {}): Promise<void> {
    if (!browser || !pages) throw new Error('the suite browser is not open');
    current = await browser.newPage();
    // The first load has the test server prepare the page's modules: slow on a busy machine.
    await current.goto(`${pages.url}/rich-text.html`, {
      waitUntil: 'domcontentloaded',
      timeout: PAGE_LOAD_MS,
    });
    richText = (await current.waitForFunction(() => window.tavloRichText, null, {
      timeout: PAGE_LOAD_MS,
    })) as JSHandle<RichTextOnPage>;
    onOpen(current);
    if (loadEditor) {
      // The first editor drawn on a page fetches the chunk, which the test server prepares on
      // first use: on a busy machine that is longer than a test may take.
      await mountEditor({ autoFocus: false });
    }
  }

  async function closePage(): Promise<void> {
    await page().close();
  }

  /** Runs `call` on the page with its rich-text handle. */
  function onPage<A, R>(call: (richText: RichTextOnPage, arg: A) => R, arg: A): Promise<R> {
    // The page's arguments arrive unboxed; ours are plain data, so A is what arrives.
    const unboxed = call as (on: RichTextOnPage, arg: unknown) => R;
    if (!richText) throw new Error('the test page is not open');
    return richText.evaluate<R, A>(unboxed, arg);
  }

  function textbox(): Locator {
    return page().getByRole('textbox', { name: EDITOR_NAME });
  }

  async function mountEditor(options: EditorOptions): Promise<Locator> {
    await onPage((richText, given) => {
      richText.mountEditor(given);
    }, options);
    const editable = textbox();
    await editable.waitFor(EDITOR_WAIT);
    await page().waitForFunction(
      () => window.tavloRichText?.events.some((event) => event.kind === 'editable'),
      null,
      EDITOR_WAIT,
    );
    if (options.autoFocus !== false && options.disabled !== true) {
      // The engine puts the cursor at the end right after it mounts.
      await page().waitForFunction(
        () => document.activeElement?.getAttribute('role') === 'textbox',
      );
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
    return page().locator('.message-rich-body').innerHTML();
  }

  /** A letter typed at the end and taken back: the editor reports its document once more. */
  async function touch(editable: Locator): Promise<FormattedBody> {
    await editable.press('End');
    await page().keyboard.press('Control+End');
    await page().keyboard.type('x');
    await page().keyboard.press('Backspace');
    const reported = await lastChange();
    if (!reported) throw new Error('the editor reported no change');
    return reported;
  }

  return {
    openPage,
    closePage,
    onPage,
    textbox,
    mountEditor,
    lastChange,
    submits,
    normalize,
    drawnHtml,
    touch,
  };
}
