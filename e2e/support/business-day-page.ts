// The business day of the built client for its suites: a business opened in Tashkent's time zone
// on a fixed Monday against a fresh stand-in, and the requests the stand-in logged.
import type { BrowserContext, Page } from 'playwright-core';
import { afterEach, expect } from 'vitest';
import type { StandInControl } from '../stand-in/control';
import type { LoggedRequest } from '../stand-in/control-context';
import { blockingViolations } from './axe';
import { builtClientContext } from './built-client';
import { installFakeShell } from './fake-shell';
import { openRailPage } from './rail-pages';
import { useSuiteBrowser } from './suite-browser';

export const BARBER = 'b-barber';
export const CAFE = 'b-lavash';
export const TODAY = '2026-03-02';
// 10:00 in Tashkent on a Monday, when the barber shop is open.
const NOW = new Date(`${TODAY}T10:00:00+05:00`);

export async function expectAccessible(page: Page, what: string): Promise<void> {
  expect(await blockingViolations(page), what).toEqual([]);
}

/** Registers the suite's hooks; returns the helpers that open a business and read the log. */
export function useBusinessDay(screenshots: string, standIn: StandInControl) {
  const appUrl = process.env.TAVLO_APP_URL ?? '';
  const browser = useSuiteBrowser(screenshots);
  let context: BrowserContext | undefined;

  afterEach(async () => {
    await context?.close();
    context = undefined;
  });

  async function openBusinessAt(
    name: string,
    section: string,
    prepare: () => Promise<unknown> = () => Promise.resolve(),
    now: Date = NOW,
  ): Promise<Page> {
    await standIn.reset();
    await standIn.setQueueToday(TODAY);
    await prepare();
    context = await builtClientContext(browser(), standIn.url, { timezoneId: 'Asia/Tashkent' });
    // Generous: each step waits on a client and a stand-in sharing a loaded machine.
    context.setDefaultTimeout(30_000);
    const { tokens } = await standIn.createSession();
    await installFakeShell(context, { storedSession: JSON.stringify(tokens) });
    const page = await context.newPage();
    await page.clock.install({ time: now });
    await page.goto(appUrl);
    await openRailPage(page, 'Biznes');
    await page.getByRole('button', { name: new RegExp(name) }).click();
    await page.getByRole('heading', { level: 1, name }).waitFor();
    await page
      .getByRole('navigation', { name: 'Biznes boshqaruvi' })
      .getByRole('button', { name: new RegExp(`^${section}`) })
      .click();
    return page;
  }

  /** The `method` requests under `pathPrefix` logged so far: for what the page already showed. */
  async function requests(pathPrefix: string, method: string) {
    return (await standIn.requests(pathPrefix)).filter((request) => request.method === method);
  }

  /**
   * The `method` requests under `pathPrefix` that `match`, once at least one has arrived: for a
   * request the page may still be sending when the test asks.
   */
  function arrived(
    pathPrefix: string,
    method: string,
    match: (request: LoggedRequest) => boolean = () => true,
  ): Promise<LoggedRequest[]> {
    return standIn.waitForRequests(
      pathPrefix,
      (request) => request.method === method && match(request),
    );
  }

  return { openBusinessAt, requests, arrived };
}
