// The conversation "Oila" of the built client for the thread and search suites: each test on a
// fresh stand-in in a signed-in page, the panes beside the timeline, and the stand-in's thread
// controls.
import type { BrowserContext, Locator, Page } from 'playwright-core';
import { afterEach, beforeEach, expect } from 'vitest';
import type { StandInControl } from '../stand-in/control';
import { signedInBuiltClientContext } from './built-client';
import { pressOnHover } from './hover-toolbar';
import { drawnAtFoot } from './virtual-list';
import { useSuiteBrowser } from './suite-browser';

export const WAIT = { timeout: 15_000 };

interface ThreadSeed {
  readonly replies: number;
  readonly rootBody: string;
  readonly deleted?: boolean;
}

/**
 * Registers the suite's hooks: each test gets a fresh stand-in and a signed-in page, handed to
 * `open` before the test runs. Returns the helpers over that page.
 */
export function useConversationPanes(
  screenshots: string,
  standIn: StandInControl,
  open: (page: Page) => void,
) {
  const appUrl = process.env.TAVLO_APP_URL ?? '';
  const browser = useSuiteBrowser(screenshots);
  let context: BrowserContext | undefined;
  let current: Page | undefined;

  beforeEach(async () => {
    context = await signedInBuiltClientContext(browser(), standIn);
    current = await context.newPage();
    await current.goto(appUrl);
    await current.locator('.desktop-shell').waitFor();
    open(current);
  });

  afterEach(async () => {
    await context?.close();
    context = undefined;
    current = undefined;
  });

  const page = (): Page => {
    if (!current) throw new Error('no page is open');
    return current;
  };

  async function steer<T>(method: string, path: string, body?: unknown): Promise<T> {
    const response = await fetch(`${standIn.url}/__control${path}`, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = (await response.json()) as { data: T };
    if (!response.ok) throw new Error(`control ${method} ${path}: ${String(response.status)}`);
    return answer.data;
  }

  async function seedThread(seed: ThreadSeed): Promise<string> {
    const { rootId } = await steer<{ rootId: string }>('POST', '/threads', seed);
    return rootId;
  }

  const timeline = () => page().locator('.message-virtuoso');
  const threadPane = () => page().getByRole('complementary', { name: "Xabar tarmog'i" });
  const searchPane = () =>
    page().getByRole('complementary', { name: 'Suhbatdagi xabarlarni qidirish' });
  const activeId = () => page().evaluate(() => document.activeElement?.id ?? '');
  const toast = (text: string) => page().locator('[data-sonner-toast]', { hasText: text });

  async function openOila(): Promise<void> {
    await page().locator('button.conversation-row', { hasText: 'Oila' }).click();
    await page().locator('#conversation-heading[aria-label="Oila"]').waitFor(WAIT);
    await timeline().locator('[data-message-id]').first().waitFor(WAIT);
  }

  function row(id: string): Locator {
    return page().locator(`.message-virtuoso article[data-message-id="${id}"]`);
  }

  /** A new message from Dilnoza at the foot of "Oila"; its id. */
  async function addMessage(body: string): Promise<string> {
    const { ids } = await steer<{ ids: string[] }>('POST', '/threads/search-texts', {
      body,
      count: 1,
    });
    return ids[0] ?? '';
  }

  /** The row of a message, scrolling the timeline down to it. */
  async function rowAtFoot(id: string): Promise<Locator> {
    const target = await drawnAtFoot(timeline(), row(id));
    await target.scrollIntoViewIfNeeded();
    return target;
  }

  /** Opens a thread by its root's reply counter, the root scrolled into the drawn rows first. */
  async function openThreadByCounter(rootId: string): Promise<void> {
    await (await rowAtFoot(rootId)).locator('.message-thread-count').click();
    await threadPane().waitFor(WAIT);
  }

  async function openThreadFromToolbar(target: Locator): Promise<void> {
    await pressOnHover(target, target.getByRole('button', { name: 'Tarmoqda javob berish' }));
    await threadPane().waitFor(WAIT);
  }

  async function threadRequests(rootId: string) {
    const requests = await standIn.requests(`/chat/messages/${rootId}/thread`);
    return requests.filter((request) => request.method === 'GET');
  }

  async function openMenu(target: Locator): Promise<Locator> {
    await pressOnHover(target, target.getByRole('button', { name: 'Xabar amallari' }));
    const menu = page().getByRole('menu');
    await menu.waitFor(WAIT);
    return menu;
  }

  /** Scrolls a virtual list to its end until `done` holds. */
  async function scrollToEnd(list: Locator, done: () => Promise<boolean>): Promise<void> {
    await expect
      .poll(
        async () => {
          await list.evaluate((element) => {
            const inner = element.querySelector('[data-virtuoso-scroller]') ?? element;
            inner.scrollTop = inner.scrollHeight;
            element.scrollTop = element.scrollHeight;
          });
          return done();
        },
        { timeout: 20_000 },
      )
      .toBe(true);
  }

  async function openSearch(): Promise<Locator> {
    await page().locator('#conversation-search-trigger').click();
    await searchPane().waitFor(WAIT);
    const input = searchPane().getByRole('searchbox', { name: 'Xabar matnini qidirish' });
    await expect
      .poll(() => input.evaluate((element) => element === document.activeElement), WAIT)
      .toBe(true);
    return input;
  }

  async function searchQueries(): Promise<{ q: string; scope: string }[]> {
    const requests = await standIn.requests('/chat/conversations/c-oila/messages/search');
    return requests.map((request) => ({
      q: request.query.q ?? '',
      scope: request.query.scope ?? '',
    }));
  }

  const searchState = () => searchPane().locator('.conversation-search-state');
  const hits = () => searchPane().locator('.conversation-search-hit');

  return {
    steer,
    seedThread,
    timeline,
    threadPane,
    searchPane,
    activeId,
    toast,
    openOila,
    row,
    addMessage,
    rowAtFoot,
    openThreadByCounter,
    openThreadFromToolbar,
    threadRequests,
    openMenu,
    scrollToEnd,
    openSearch,
    searchQueries,
    searchState,
    hits,
  };
}
