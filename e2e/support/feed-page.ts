// The feed page of the built client for its suites: opening it, its cards and dialogs, and the
// requests the stand-in logged for it.
import type { Locator, Page } from 'playwright-core';
import { expect } from 'vitest';
import type { StandInControl } from '../stand-in/control';
import type { LoggedRequest } from '../stand-in/control-context';
import { openRailPage } from './rail-pages';

export const WAIT = { timeout: 15_000 };
export const POLL = { timeout: 15_000 };
const REVEAL = { timeout: 60_000, interval: 100 };

export const plain = (text: string | null) => (text ?? '').replace(/[\u00a0\u202f]/g, ' ');

export function bodyOf(entry: LoggedRequest | undefined): Record<string, unknown> {
  return (entry?.body ?? {}) as Record<string, unknown>;
}

/** The feed's helpers over the running test's page. */
export function feedPage(page: () => Page, standIn: StandInControl) {
  const appUrl = process.env.TAVLO_APP_URL ?? '';
  async function openFeed() {
    await page().goto(appUrl);
    await openRailPage(page(), 'Lenta');
    await page().getByRole('heading', { name: 'Lenta', level: 1 }).waitFor(WAIT);
  }

  const card = (text: string) => page().locator('article.feed-post', { hasText: text });
  const postCard = (id: string) => page().locator(`article.feed-post[data-post-id="${id}"]`);
  /** The platform's Uzbek number formats, compact and standard, as the page has them. */
  const pageCount = (count: number, compact: boolean) =>
    page().evaluate(
      ([n, isCompact]) =>
        new Intl.NumberFormat('uz-UZ', {
          maximumFractionDigits: 1,
          ...(isCompact ? { notation: 'compact' } : {}),
        }).format(n),
      [count, compact] as const,
    );
  const toast = (text: string) => page().locator('[data-sonner-toast]', { hasText: text });
  const reels = () => page().getByRole('dialog', { name: 'Reels' });
  const composer = () => page().getByRole('dialog', { name: 'Post yaratish' });

  async function requestsOf(path: string, method?: string): Promise<LoggedRequest[]> {
    return (await standIn.requests(path)).filter(
      (entry) => entry.path === path && (method === undefined || entry.method === method),
    );
  }

  async function waitForRequests(path: string, method: string, count = 1) {
    await expect
      .poll(async () => (await requestsOf(path, method)).length, POLL)
      .toBeGreaterThanOrEqual(count);
    return requestsOf(path, method);
  }

  async function scrollFeedTo(position: 'end' | 'top' | number) {
    await page()
      .locator('main.tavlo-feed-page')
      .evaluate((main, to) => {
        main.scrollTop = to === 'end' ? main.scrollHeight : to === 'top' ? 0 : to;
      }, position);
  }

  /**
   * Scrolls the windowed list until the post is drawn, and brings it into view. A post far down
   * takes many steps, and a loaded machine takes its time over each.
   */
  async function reveal(post: Locator): Promise<Locator> {
    await expect
      .poll(async () => {
        if ((await post.count()) > 0) {
          // The list may drop the post again as it measures; then it is looked for anew.
          return post.scrollIntoViewIfNeeded({ timeout: 10_000 }).then(
            () => post.isVisible(),
            () => false,
          );
        }
        await page()
          .locator('main.tavlo-feed-page')
          .evaluate((main) => {
            main.scrollTop += 500;
          });
        return false;
      }, REVEAL)
      .toBe(true);
    return post;
  }

  async function positionOf(viewer: Locator) {
    return viewer.locator('.reels-position').textContent();
  }
  return {
    openFeed,
    card,
    postCard,
    pageCount,
    toast,
    reels,
    composer,
    requestsOf,
    waitForRequests,
    scrollFeedTo,
    reveal,
    positionOf,
  };
}
