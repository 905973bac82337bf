// The built client, served from dist/, in a plain browser with the default service address
// sent to the stand-in.
import type { Browser, BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { DEFAULT_SERVICE_ORIGIN, launchBrowser } from './support/browser';
import { builtClientContext } from './support/built-client';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';

let browser: Browser;
let context: BrowserContext;

beforeAll(async () => {
  browser = await launchBrowser();
  context = await builtClientContext(browser, standIn.url);
});

afterAll(async () => {
  await browser.close();
});

describe('built client', () => {
  it('loads from dist/ and reaches the stand-in at the default service address', async () => {
    await standIn.reset();
    const page = await context.newPage();
    await page.goto(appUrl);
    await expect(page.title()).resolves.toBe('Tavlo');

    const answer = await page.evaluate(async (origin) => {
      const response = await fetch(`${origin}/api/v1/development/chat/conversations/unread`, {
        headers: { Accept: 'application/json', Authorization: 'Bearer nobody' },
      });
      return { status: response.status, body: (await response.json()) as unknown };
    }, DEFAULT_SERVICE_ORIGIN);
    expect(answer).toEqual({
      status: 401,
      body: { message: 'Sessiya muddati tugadi', code: 'SESSION_EXPIRED' },
    });
    const [logged] = await standIn.requests();
    expect(logged?.headers.origin).toBe(new URL(appUrl).origin);

    // The real-time handshake over long-polling, the transport that reaches the stand-in.
    const handshake = await page.evaluate(async (origin) => {
      const response = await fetch(`${origin}/realtime/?EIO=4&transport=polling`);
      return response.text();
    }, DEFAULT_SERVICE_ORIGIN);
    expect(handshake.startsWith('0{')).toBe(true);
    await page.close();
  });
});
