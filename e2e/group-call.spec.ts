// Group calls between members of one group in Chromium, each in a browser context of its own,
// with the call inside the page (a plain browser has no call windows), the stand-in's group calls
// and its scripted media room.
import { type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { GroupCallOnPage } from './pages/group-call';
import { standInFromEnvironment } from './stand-in/control';
import type { LoggedRequest } from './stand-in/control-context';
import { blockingViolations } from './support/axe';
import { FAKE_MEDIA_DEVICES, launchBrowser } from './support/browser';
import { groupCallControl } from './support/group-call-control';
import { serveTestPages, type TestPages } from './support/pages';

const standIn = standInFromEnvironment();
const control = groupCallControl(standIn.url);
const WAIT = { timeout: 20_000 };
const LOAD = { timeout: 180_000 };
const OILA = 'c-oila';
const HEARTBEAT_MS = 15_000;

let pages: TestPages;
let browser: Browser;
let contexts: BrowserContext[] = [];

beforeAll(async () => {
  pages = await serveTestPages(standIn.url);
  browser = await launchBrowser(FAKE_MEDIA_DEVICES);
  // The first load has the dev server build the page; the tests' loads then come quickly.
  const warm = await browser.newPage();
  await warm.goto(`${pages.url}/group-call.html`, LOAD);
  await warm.waitForFunction(() => window.tavloGroupCall !== undefined, null, LOAD);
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

/** A page of `userId`, signed in and connected; `clock` installs Playwright's clock first. */
async function memberPage(userId: string, clock = false): Promise<Page> {
  const context = await browser.newContext({ permissions: ['microphone', 'camera'] });
  contexts.push(context);
  const page = await context.newPage();
  if (clock) await page.clock.install();
  await page.goto(`${pages.url}/group-call.html`, LOAD);
  await page.waitForFunction(() => window.tavloGroupCall !== undefined, null, LOAD);
  const { tokens } = await standIn.createSession(userId);
  await page.evaluate(
    (stored) => (window.tavloGroupCall as GroupCallOnPage).signIn(stored),
    tokens,
  );
  await page.waitForFunction(() => window.tavloGroupCall?.connected() === true, null, WAIT);
  return page;
}

function overlay(page: Page) {
  return page.getByRole('dialog', { name: "Guruh qo'ng'irog'i" });
}

function lobby(page: Page) {
  return page.getByRole('dialog', { name: "Qo'ng'iroqqa tayyorgarlik" });
}

const postedTo = (suffix: string) => (request: LoggedRequest) =>
  request.method === 'POST' && request.path.endsWith(suffix);

/** The POSTs to paths ending in `suffix` logged so far. */
async function posts(suffix: string): Promise<LoggedRequest[]> {
  return (await standIn.requests('/calls/group/')).filter(postedTo(suffix));
}

/** The POSTs to paths ending in `suffix`, once one has arrived: the page may still be sending. */
function postsArrived(suffix: string): Promise<LoggedRequest[]> {
  return standIn.waitForRequests('/calls/group/', postedTo(suffix));
}

async function joinCall(page: Page, callId: string): Promise<void> {
  await page.evaluate((id) => {
    (window.tavloGroupCall as GroupCallOnPage).join('c-oila', 'Oila', id, 'VIDEO');
  }, callId);
  await lobby(page).getByRole('button', { name: "Qo'shilish" }).click();
  await overlay(page).getByRole('button', { name: 'Chiqish', exact: true }).waitFor(WAIT);
}

function headerLine(page: Page) {
  return overlay(page).locator('.group-call-count');
}

function tileOrder(page: Page): Promise<(string | null)[]> {
  return overlay(page)
    .locator('.group-call-tile:not(.group-call-self)')
    .evaluateAll((tiles) => tiles.map((tile) => tile.getAttribute('data-identity')));
}

describe('a group call among the members of Oila', { timeout: 420_000 }, () => {
  it('starts, is joined, raises a hand, loses a member and ends for everyone', async () => {
    const [a, b, c] = await Promise.all([
      memberPage('u-aziz'),
      memberPage('u-dilnoza'),
      memberPage('u-jasur'),
    ]);

    await a.evaluate(() => {
      (window.tavloGroupCall as GroupCallOnPage).start('c-oila', 'Oila', 'VIDEO');
    });
    await lobby(a)
      .getByText("Qo'ng'iroqqa qo'shilishdan oldin qurilmalarni tekshiring")
      .waitFor(WAIT);
    expect(
      await lobby(a).getByRole('button', { name: 'Kamera' }).getAttribute('aria-pressed'),
    ).toBe('true');
    expect(await blockingViolations(a)).toEqual([]);
    await lobby(a).getByRole('button', { name: "Qo'ng'iroqni boshlash" }).click();
    await overlay(a)
      .getByText(/Boshqalar qo'shilishini kutyapmiz/)
      .waitFor(WAIT);
    const [started] = await postsArrived(`/conversations/${OILA}`);
    expect(started?.body).toEqual({ kind: 'VIDEO' });
    await expect.poll(() => headerLine(a).textContent(), WAIT).toBe('1 ishtirokchi · Video');
    const id = (await control.running(OILA))?.id ?? '';
    expect(id).not.toBe('');

    await joinCall(b, id);
    const [joined] = await postsArrived(`/${id}/join`);
    expect(joined?.body).toEqual({});
    await expect.poll(() => headerLine(b).textContent(), WAIT).toBe('2 ishtirokchi · Video');
    await expect.poll(() => headerLine(a).textContent(), WAIT).toBe('2 ishtirokchi · Video');
    await joinCall(c, id);
    await expect.poll(() => tileOrder(a), WAIT).toEqual(['u-dilnoza', 'u-jasur']);
    expect(await blockingViolations(a)).toEqual([]);

    // Jasur's raised hand puts his tile first for Aziz, with its mark.
    await c.getByRole('button', { name: "Qo'l ko'tarish" }).click();
    await c.getByRole('button', { name: "Qo'lni tushirish" }).waitFor(WAIT);
    await expect.poll(() => tileOrder(a), WAIT).toEqual(['u-jasur', 'u-dilnoza']);
    await overlay(a)
      .locator('.group-call-tile[data-identity="u-jasur"]')
      .getByLabel("Qo'l ko'tarilgan")
      .waitFor(WAIT);

    await c.getByRole('button', { name: 'Chiqish', exact: true }).click();
    await expect.poll(async () => (await posts(`/${id}/leave`)).length, WAIT).toBe(1);
    await overlay(c).waitFor({ state: 'detached', ...WAIT });
    await expect.poll(() => headerLine(a).textContent(), WAIT).toBe('2 ishtirokchi · Video');

    // Only the member who started it may end it for everyone.
    expect(await b.getByRole('button', { name: 'Hamma uchun yakunlash' }).count()).toBe(0);
    await a.getByRole('button', { name: 'Hamma uchun yakunlash' }).click();
    await overlay(a).waitFor({ state: 'detached', ...WAIT });
    await overlay(b).waitFor({ state: 'detached', ...WAIT });
    expect(await postsArrived(`/${id}/end`)).toHaveLength(1);
    // The others close on the event, asking nothing of the service.
    expect(await posts(`/${id}/leave`)).toHaveLength(1);
  });

  it("shows the media room's remark in the call", async () => {
    const a = await memberPage('u-aziz');
    await a.evaluate(() => {
      (window.tavloGroupCall as GroupCallOnPage).start('c-oila', 'Oila', 'AUDIO');
    });
    await lobby(a).getByRole('button', { name: "Qo'ng'iroqni boshlash" }).click();
    await overlay(a)
      .getByText(/Boshqalar qo'shilishini kutyapmiz/)
      .waitFor(WAIT);
    const id = (await control.running(OILA))?.id ?? '';
    const silent = 'Mikrofondan ovoz kelmayapti. Qurilma va tizim sozlamalarini tekshiring.';
    await fetch(`${standIn.url}/__control/call-rooms/script`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ callId: id, script: { type: 'silence' } }),
    });
    await overlay(a).getByRole('status').filter({ hasText: silent }).waitFor(WAIT);
  });

  it('has no serious accessibility issue while joining, with its selectors open, and minimized', async () => {
    const a = await memberPage('u-aziz');
    // The start's answer is held back, so the joining screen stays while it is scanned, even
    // by a slow scan on a loaded machine; held less than the client's 30 s request limit, past
    // which the start would end as no connection.
    await standIn.script({
      method: 'POST',
      path: `/calls/group/conversations/${OILA}`,
      delayMs: 20_000,
    });
    await a.evaluate(() => {
      (window.tavloGroupCall as GroupCallOnPage).start('c-oila', 'Oila', 'VIDEO');
    });
    await lobby(a).getByRole('button', { name: "Qo'ng'iroqni boshlash" }).click();
    await overlay(a).getByText('Xavfsiz media xonasi tayyorlanmoqda').waitFor(WAIT);
    expect(await blockingViolations(a)).toEqual([]);

    await overlay(a).getByRole('button', { name: 'Chiqish', exact: true }).waitFor(LOAD);
    await overlay(a).getByRole('button', { name: 'Qurilma' }).click();
    const selectors = overlay(a).getByRole('region', { name: 'Media qurilmalari' });
    await selectors.waitFor(WAIT);
    // The empty first entry of every list is the system's own device.
    expect(await selectors.locator('select option:first-child').allTextContents()).toEqual([
      'Tizim qurilmasi',
      'Tizim qurilmasi',
      'Tizim qurilmasi',
    ]);
    expect(await blockingViolations(a)).toEqual([]);

    await overlay(a)
      .getByRole('button', { name: "Qo'ng'iroqni kichraytirish yoki kattalashtirish" })
      .click();
    await a.getByRole('region', { name: "Guruh qo'ng'irog'i" }).waitFor(WAIT);
    expect(await blockingViolations(a)).toEqual([]);
  });

  it('keeps the call when ending for everyone fails', async () => {
    const a = await memberPage('u-aziz');
    await a.evaluate(() => {
      (window.tavloGroupCall as GroupCallOnPage).start('c-oila', 'Oila', 'AUDIO');
    });
    expect(
      await lobby(a).getByRole('button', { name: 'Kamera' }).count(),
      'no camera switch in an audio lobby',
    ).toBe(0);
    await lobby(a).getByRole('button', { name: "Qo'ng'iroqni boshlash" }).click();
    await overlay(a).getByRole('button', { name: 'Chiqish', exact: true }).waitFor(WAIT);
    await standIn.script({
      method: 'POST',
      path: '/calls/group/*/end',
      status: 503,
      body: { message: "Qo'ng'iroqni yakunlab bo'lmadi" },
    });
    await a.getByRole('button', { name: 'Hamma uchun yakunlash' }).click();
    await overlay(a).getByRole('alert').getByText("Qo'ng'iroqni yakunlab bo'lmadi").waitFor(WAIT);
    expect(await headerLine(a).textContent()).toBe('1 ishtirokchi · Audio');
  });

  it('keeps the call alive, goes on after a 500 and leaves on a 404', async () => {
    const a = await memberPage('u-aziz', true);
    await a.evaluate(() => {
      (window.tavloGroupCall as GroupCallOnPage).start('c-oila', 'Oila', 'AUDIO');
    });
    await lobby(a).getByRole('button', { name: "Qo'ng'iroqni boshlash" }).click();
    await overlay(a).getByRole('button', { name: 'Chiqish', exact: true }).waitFor(WAIT);
    // From here the page's time moves only when told to; the unit tests pin the first beat's time.
    // The pause lies two seconds ahead: on a loaded machine the page's clock runs on between
    // reading it and pausing, and pausing in the past is refused. Two seconds stay well inside
    // the first beat.
    await a.clock.pauseAt((await a.evaluate(() => Date.now())) + 2_000);
    const id = (await control.running(OILA))?.id ?? '';
    await a.clock.runFor(HEARTBEAT_MS);
    await expect
      .poll(async () => (await posts(`/${id}/heartbeat`)).length, WAIT)
      .toBeGreaterThanOrEqual(1);

    await control.heartbeatFailure(500);
    await a.clock.runFor(HEARTBEAT_MS);
    await overlay(a)
      .getByText("Qo'ng'iroqni tekshirib bo'lmadi. Aloqani tekshiring.")
      .waitFor(WAIT);
    expect(await headerLine(a).textContent()).toBe('1 ishtirokchi · Audio');

    await control.heartbeatFailure(404);
    await a.clock.runFor(HEARTBEAT_MS);
    await overlay(a).waitFor({ state: 'detached', ...WAIT });
  });
});
