// "Exactly one request": the first is waited for, then the condition after which a second would
// already have gone out and been logged, and only then are they counted. A poll for a count of one
// passes the moment the first is logged, before the second it exists to catch.
import type { Page, Request } from 'playwright-core';
import { expect } from 'vitest';

const WAIT = { timeout: 30_000 };

/**
 * The requests a page has sent that are still unanswered, as the browser reports them when it
 * sends them (and so before the page can show anything that came after).
 */
export interface SentRequests {
  /** Until every request sent so far to a path holding `path` is answered or has failed. */
  answered(path: string | RegExp): Promise<void>;
  /** Until the page has run what the last input set going, then as `answered`. */
  settled(path: string | RegExp): Promise<void>;
}

/** Watches what `page` sends from now on, across its reloads. */
export function watchRequests(page: Page): SentRequests {
  const open = new Set<Request>();
  page.on('request', (request) => open.add(request));
  page.on('requestfinished', (request) => open.delete(request));
  page.on('requestfailed', (request) => open.delete(request));
  const matches = (request: Request, path: string | RegExp) => {
    const { pathname } = new URL(request.url());
    return typeof path === 'string' ? pathname.includes(path) : path.test(pathname);
  };
  const answered = async (path: string | RegExp) => {
    await expect
      .poll(() => [...open].filter((request) => matches(request, path)).map((r) => r.url()), WAIT)
      .toEqual([]);
  };
  return {
    answered,
    async settled(path) {
      // A frame drawn and a task run after it: the handlers of the input, the renders they
      // caused and the sends those started have all run, and the browser told of each send
      // before it answers this.
      await page.evaluate(
        () =>
          new Promise<void>((resolve) => {
            requestAnimationFrame(() => {
              setTimeout(resolve, 0);
            });
          }),
      );
      await answered(path);
    },
  };
}

/**
 * Exactly one of what `read` lists: the first is waited for, then `settled` (the condition after
 * which a second would already be there), and then what `read` lists is counted once more.
 */
export async function expectExactlyOne<T>(
  read: () => Promise<readonly T[]>,
  settled: () => Promise<unknown>,
  wait: { timeout: number } = WAIT,
): Promise<T> {
  await expect.poll(async () => (await read()).length, wait).toBeGreaterThanOrEqual(1);
  await settled();
  const found = await read();
  expect(found).toHaveLength(1);
  return found[0] as T;
}
