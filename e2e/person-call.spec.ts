// One-to-one calls between two signed-in users in Chromium, each in a browser context of its own,
// with the call controller in the page, the stand-in's calls and its scripted media room.
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { PersonCallOnPage } from './pages/person-call';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from './support/browser';
import { serveTestPages, type TestPages } from './support/pages';

const standIn = standInFromEnvironment();
const FAKE_DEVICES = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'];
const WAIT = { timeout: 20_000 };
const LOAD = { timeout: 180_000 };

const DILNOZA = {
  id: 'u-dilnoza',
  username: 'dilnoza',
  displayName: 'Dilnoza Yusupova',
  avatarUrl: null,
  isVerified: false,
  isSelf: false,
};

let pages: TestPages;
let browser: Browser;
let contexts: BrowserContext[] = [];

beforeAll(async () => {
  pages = await serveTestPages(standIn.url);
  browser = await chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: [...CHROMIUM_ARGS, ...FAKE_DEVICES],
  });
  // The first load has the dev server build the page; the tests' loads then come quickly.
  const warm = await browser.newPage();
  await warm.goto(`${pages.url}/person-call.html`, LOAD);
  await warm.waitForFunction(() => window.tavloPersonCall !== undefined, null, LOAD);
  await warm.close();
}, 200_000);

afterAll(async () => {
  await browser.close();
  await pages.close();
});

beforeEach(async () => {
  await standIn.reset();
});

afterEach(async () => {
  for (const context of contexts) await context.close();
  contexts = [];
});

/** A page of `userId`, signed in and connected. */
async function userPage(userId: string): Promise<Page> {
  const context = await browser.newContext({ permissions: ['microphone', 'camera'] });
  contexts.push(context);
  const page = await context.newPage();
  await page.goto(`${pages.url}/person-call.html`, LOAD);
  await page.waitForFunction(() => window.tavloPersonCall !== undefined, null, LOAD);
  const { tokens } = await standIn.createSession(userId);
  await page.evaluate(
    (stored) => (window.tavloPersonCall as PersonCallOnPage).signIn(stored),
    tokens,
  );
  await page.waitForFunction(() => window.tavloPersonCall?.connected() === true, null, WAIT);
  return page;
}

function status(page: Page) {
  return page.locator('.person-call-status');
}

async function aCallsB(): Promise<{ a: Page; b: Page }> {
  const [a, b] = await Promise.all([userPage('u-aziz'), userPage('u-dilnoza')]);
  await a.evaluate((peer) => {
    (window.tavloPersonCall as PersonCallOnPage).call(peer, 'AUDIO');
  }, DILNOZA);
  return { a, b };
}

describe('a one-to-one call between two users', { timeout: 120_000 }, () => {
  it('rings, is accepted with the device, and goes active on both sides', async () => {
    const { a, b } = await aCallsB();
    const overlay = b.getByRole('dialog', { name: "Tavlo qo'ng'irog'i" });
    await overlay.getByText("Kiruvchi audio qo'ng'iroq").waitFor(WAIT);
    await overlay.getByText('TAVLO AUDIO').waitFor(WAIT);
    await overlay.getByText('Aziz Karimov').waitFor(WAIT);
    // B's acknowledgement reaches A as ringing.
    await expect.poll(() => status(a).textContent(), WAIT).toBe('Jiringlamoqda…');
    expect(await blockingViolations(b)).toEqual([]);

    await overlay.getByRole('button', { name: "Qo'ng'iroqni qabul qilish" }).click();
    await expect
      .poll(
        async () =>
          (await standIn.requests('/calls/')).filter((r) => r.path.endsWith('/accept')).length,
        WAIT,
      )
      .toBe(1);
    const [accept] = (await standIn.requests('/calls/')).filter((r) => r.path.endsWith('/accept'));
    expect(Object.keys(accept?.body ?? {})).toEqual(['deviceId']);
    for (const page of [a, b]) {
      await expect.poll(() => status(page).textContent(), WAIT).toMatch(/^\d{2}:\d{2}/);
    }
    expect(await blockingViolations(a)).toEqual([]);
    await expect
      .poll(
        async () =>
          (await standIn.requests('/calls/')).filter((r) => r.path.endsWith('/heartbeat')).length,
        WAIT,
      )
      .toBeGreaterThanOrEqual(2);

    await a.getByRole('button', { name: 'Yakunlash' }).click();
    await expect.poll(() => status(b).textContent(), WAIT).toBe("Qo'ng'iroq yakunlandi");
  });

  it('a decline reaches the caller as "Qo\'ng\'iroq rad etildi"', async () => {
    const { a, b } = await aCallsB();
    await b.getByRole('button', { name: 'Rad etish' }).click();
    await expect.poll(() => status(b).textContent(), WAIT).toBe("Qo'ng'iroqni rad etdingiz");
    await expect.poll(() => status(a).textContent(), WAIT).toBe("Qo'ng'iroq rad etildi");
  });

  it('the caller cancels a ringing call', async () => {
    const { a, b } = await aCallsB();
    await b.getByText("Kiruvchi audio qo'ng'iroq").waitFor(WAIT);
    await a.getByRole('button', { name: 'Bekor qilish' }).click();
    await expect
      .poll(
        async () => (await standIn.requests('/calls/')).some((r) => r.path.endsWith('/cancel')),
        WAIT,
      )
      .toBe(true);
    await expect.poll(() => status(b).textContent(), WAIT).toBe("Javobsiz qo'ng'iroq");
  });

  it('an answer on another device ends the ringing with "Boshqa qurilmada javob berildi"', async () => {
    const { b } = await aCallsB();
    await b.getByText("Kiruvchi audio qo'ng'iroq").waitFor(WAIT);
    await standIn.peerCallAction('accept');
    await expect.poll(() => status(b).textContent(), WAIT).toBe('Boshqa qurilmada javob berildi');
  });
});
