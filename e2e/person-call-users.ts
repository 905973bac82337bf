// Two (or more) signed-in users of the one-to-one call page, each in a browser context of its
// own, for the call suites; and the stand-in's call knobs they steer.
import { type Browser, type BrowserContext, type Page } from 'playwright-core';
import type { PersonCallOnPage } from './pages/person-call';
import type { StandInControl } from './stand-in/control';
import { FAKE_MEDIA_DEVICES, launchBrowser } from './support/browser';
import { serveTestPages, type TestPages } from './support/pages';

export const WAIT = { timeout: 30_000 };
export const LOAD = { timeout: 180_000 };

export const DILNOZA = {
  id: 'u-dilnoza',
  username: 'dilnoza',
  displayName: 'Dilnoza Yusupova',
  avatarUrl: null,
  isVerified: false,
  isSelf: false,
};

export interface UserPageOptions {
  /** Installs Playwright's clock before the page loads. */
  readonly clock?: boolean;
  /** Shows the lobby before an outgoing call. */
  readonly prejoin?: boolean;
  /** getUserMedia refuses as a user who says no, until `allowDevices` is called. */
  readonly refuseDevices?: boolean;
}

export class PersonCallUsers {
  private pages: TestPages | null = null;
  private browser: Browser | null = null;
  private contexts: BrowserContext[] = [];

  constructor(private readonly standIn: StandInControl) {}

  async open(): Promise<void> {
    this.pages = await serveTestPages(this.standIn.url);
    this.browser = await launchBrowser(FAKE_MEDIA_DEVICES);
    // The first load has the dev server build the page; the tests' loads then come quickly.
    const warm = await this.browser.newPage();
    await warm.goto(`${this.pages.url}/person-call.html`, LOAD);
    await warm.waitForFunction(() => window.tavloPersonCall !== undefined, null, LOAD);
    await warm.close();
  }

  async close(): Promise<void> {
    await this.browser?.close();
    await this.pages?.close();
  }

  /**
   * A fresh world whose calls ring until a test ends them: on a loaded machine the callee's page
   * may take longer than the service's 45 s to answer, and the tests that wait for the client's
   * own minute must not race the service's give-up either.
   */
  async reset(): Promise<void> {
    await this.standIn.reset();
    await control(this.standIn.url, 'PUT', '/calls/ring-timeout', { ms: 600_000 });
  }

  async closeContexts(): Promise<void> {
    for (const context of this.contexts) await context.close();
    this.contexts = [];
  }

  /** A page of `userId`, signed in and connected. */
  async page(userId: string, options: UserPageOptions = {}): Promise<Page> {
    if (this.browser === null || this.pages === null) throw new Error('open() first');
    const context = await this.browser.newContext({ permissions: ['microphone', 'camera'] });
    this.contexts.push(context);
    if (options.refuseDevices === true) {
      await context.addInitScript(() => {
        const devices = navigator.mediaDevices;
        const real = devices.getUserMedia.bind(devices);
        const flags = window as unknown as { refuseDevices: boolean };
        flags.refuseDevices = true;
        devices.getUserMedia = (constraints) =>
          flags.refuseDevices
            ? Promise.reject(new DOMException('Permission denied', 'NotAllowedError'))
            : real(constraints);
      });
    }
    const page = await context.newPage();
    if (options.clock === true) await page.clock.install();
    const query = options.prejoin === true ? '?prejoin' : '';
    await page.goto(`${this.pages.url}/person-call.html${query}`, LOAD);
    await page.waitForFunction(() => window.tavloPersonCall !== undefined, null, LOAD);
    const { tokens } = await this.standIn.createSession(userId);
    await page.evaluate(
      (stored) => (window.tavloPersonCall as PersonCallOnPage).signIn(stored),
      tokens,
    );
    await page.waitForFunction(() => window.tavloPersonCall?.connected() === true, null, WAIT);
    return page;
  }
}

export function status(page: Page) {
  return page.locator('.person-call-status');
}

/** Aziz's page calls Dilnoza. */
export function callDilnoza(page: Page, kind: 'AUDIO' | 'VIDEO' = 'AUDIO'): Promise<void> {
  return page.evaluate(
    ([peer, callKind]) => {
      (window.tavloPersonCall as PersonCallOnPage).call(peer, callKind);
    },
    [DILNOZA, kind] as const,
  );
}

export function tonesPlayed(page: Page): Promise<readonly string[]> {
  return page.evaluate(() => (window.tavloPersonCall as PersonCallOnPage).tones());
}

export function allowDevices(page: Page): Promise<void> {
  return page.evaluate(() => {
    (window as unknown as { refuseDevices: boolean }).refuseDevices = false;
  });
}

/** A /__control route of the stand-in, answering its data. */
export async function control<T = unknown>(
  standInUrl: string,
  method: string,
  path: string,
  body?: unknown,
): Promise<T> {
  const response = await fetch(`${standInUrl}/__control${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = (await response.json()) as { data?: T; message?: string };
  if (!response.ok) throw new Error(`control ${path}: ${answer.message ?? 'failed'}`);
  return answer.data as T;
}
