// The harness of the consoles' Chromium suites (e2e/consoles-*.spec.ts): a fresh stand-in world
// and page per test, entered from the business picker, with the maps over the stand-in's fake
// Maps script. The suites are split so that they run side by side.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach } from 'vitest';
import type { LoggedRequest } from '../stand-in/control-context';
import { standInFromEnvironment } from '../stand-in/control';
import { launchBrowser } from './browser';
import { routeMapsScriptToStandIn } from './maps-script';
import { serveTestPages, type TestPages } from './pages';

export const standIn = standInFromEnvironment();
export const WAIT = { timeout: 20_000 };
const LOAD = { timeout: 180_000 };

let pages: TestPages;
let browser: Browser;
// Live: each test gets a new page.
export let page: Page;
let openPage: Page | null = null;

export async function control<T>(method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${standIn.url}/__control${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return ((await response.json()) as { data: T }).data;
}

/** Sets up the browser, the test pages and a fresh page per test, for the calling suite. */
export function useConsolesPage(): void {
  beforeAll(async () => {
    pages = await serveTestPages(standIn.url);
    browser = await launchBrowser();
  }, 200_000);

  afterAll(async () => {
    await browser.close();
    await pages.close();
  });

  beforeEach(async () => {
    await standIn.reset();
    await openPage?.close();
    page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    openPage = page;
    await routeMapsScriptToStandIn(page, standIn.url);
    await page.goto(`${pages.url}/consoles.html`, LOAD);
    await page.waitForFunction(() => window.tavloConsoles?.ready === true, null, LOAD);
    const { tokens, user } = await standIn.createSession();
    await page.evaluate(([stored, viewer]) => window.tavloConsoles?.begin(stored, viewer), [
      tokens,
      { ...user, operationsRole: 'BOTH' as const },
    ] as const);
  }, 200_000);
}

export async function enter(card: 'Yetkazish markazi' | 'Taksi dispetcher markazi') {
  await page.getByRole('button', { name: new RegExp(card) }).click();
  await page.locator('.delivery-order-card').first().waitFor(WAIT);
}

export async function dashboardRequests(kind: 'delivery' | 'taxi'): Promise<LoggedRequest[]> {
  return standIn.requests(`/operations/${kind}/dashboard`);
}

export async function mapReady() {
  await page.waitForFunction(
    () => document.querySelector('[role="application"]')?.getAttribute('aria-busy') === 'false',
    null,
    WAIT,
  );
}

export const sortedEntries = (query: Record<string, string>) =>
  JSON.stringify(Object.entries(query).sort(([a], [b]) => a.localeCompare(b)));

/** Waits until `check` holds, asking again after each animation frame's worth of time. */
export async function until(check: () => Promise<boolean>, timeoutMs = WAIT.timeout) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error('the condition did not hold in time');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export const inspector = (name: string) => page.getByRole('complementary', { name });
export const toast = (text: string) => page.getByText(text, { exact: true }).first().waitFor(WAIT);
