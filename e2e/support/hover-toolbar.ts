import type { Locator } from 'playwright-core';
import { vi } from 'vitest';

/** How long one hover-and-press may take before both are tried again. */
const ATTEMPT_MS = 5_000;

/**
 * Hovers a row of a virtual list and presses `control`, which is drawn only while the pointer is
 * over the row (its hover toolbar). The list may draw the row anew while it settles: the new
 * element is not hovered, so its toolbar never shows. Hence the hover and the press are tried
 * again together until the press lands.
 */
export async function pressOnHover(
  row: Locator,
  control: Locator,
  timeout = 45_000,
): Promise<void> {
  await vi.waitFor(
    async () => {
      await row.hover({ timeout: ATTEMPT_MS });
      await control.click({ timeout: ATTEMPT_MS });
    },
    { timeout, interval: 100 },
  );
}
