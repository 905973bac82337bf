// One headless browser per suite, opened before its tests and closed after them, with the
// suite's screenshot folder made ready.
import { mkdir } from 'node:fs/promises';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
import { launchBrowser } from './browser';

/** Registers the suite's hooks; the returned function gives the open browser inside tests. */
export function useSuiteBrowser(screenshots: string): () => Browser {
  let browser: Browser | undefined;
  beforeAll(async () => {
    browser = await launchBrowser();
    await mkdir(screenshots, { recursive: true });
  });
  afterAll(async () => {
    await browser?.close();
  });
  return () => {
    if (!browser) throw new Error('the suite browser is not open');
    return browser;
  };
}
