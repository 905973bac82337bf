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

/** Start-up loads the whole client: room for a loaded two-core machine. */
export const CLIENT_START_WAIT = { timeout: 90_000 };

/** A whole test that starts the whole client afresh, on a loaded machine. */
export const CLIENT_CASE_TIMEOUT_MS = 180_000;

/**
 * `useSignedInPage` for suites whose tests each load the whole client; the returned function
 * gives the running test's page.
 */
export function useLoadedSignedInPage(screenshots: string, standIn: StandInControl): () => Page {
  let page: Page | undefined;
  useSignedInPage(screenshots, standIn, (opened) => {
    page = opened;
    // Generous: each step waits on a client and a stand-in sharing a loaded machine.
    page.setDefaultTimeout(45_000);
  });
  return () => {
    if (!page) throw new Error('no test page is open');
    return page;
  };
}
