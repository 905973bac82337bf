// Rows of a virtualised list exist only in its drawn window: a row outside it is not in the page
// at all, so a test scrolls the list to where the row is before it looks for it.
import type { Locator } from 'playwright-core';
import { expect } from 'vitest';

/** Scrolls `list` (its scroller, or the element itself) to its foot until `target` is drawn. */
export async function drawnAtFoot(
  list: Locator,
  target: Locator,
  wait = { timeout: 20_000 },
): Promise<Locator> {
  await expect
    .poll(async () => {
      await list.evaluate((element) => {
        const inner = element.querySelector('[data-virtuoso-scroller]') ?? element;
        inner.scrollTop = inner.scrollHeight;
        element.scrollTop = element.scrollHeight;
      });
      return target.count();
    }, wait)
    .toBe(1);
  return target;
}
