// One headless browser per suite, opened before its tests and closed after them, with the
// suite's screenshot folder made ready.
import { mkdir } from 'node:fs/promises';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import type { StandInControl } from '../stand-in/control';
import { launchBrowser } from './browser';
import { signedInBuiltClientContext } from './built-client';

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

/**
 * Each test of the suite on a fresh stand-in, in a page of the built client that starts signed
 * in; `open` receives the page (and may prepare it) before the test runs.
 */
export function useSignedInPage(
  screenshots: string,
  standIn: StandInControl,
  open: (page: Page) => void | Promise<void>,
): void {
  const browser = useSuiteBrowser(screenshots);
  let context: BrowserContext | undefined;
  beforeEach(async () => {
    context = await signedInBuiltClientContext(browser(), standIn);
    await open(await context.newPage());
  });
  afterEach(async () => {
    await context?.close();
    context = undefined;
  });
}
