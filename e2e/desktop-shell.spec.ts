// The signed-in main window of the built client against the stand-in: the title bar and the
// navigation rail, the page (or the empty place) of every rail value, a new message of another
// user announced by the in-app toast with the unread counters following it, and sign-out back to
// pairing, after which a new pairing shows nothing of the previous account.
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { expectExactlyOne, watchRequests } from './support/exactly-one';
import { useSuiteBrowser } from './support/suite-browser';
import { signedInBuiltClientContext } from './support/built-client';
import { fakeShellState } from './support/fake-shell';
import { nextTicket, qrImage } from './support/pairing-page';
import { RAIL_NAME, RAIL_PAGES } from './support/rail-pages';

// Conditions the page or the stand-in reach on their own time: room for a loaded machine.
const POLL_WAIT = { timeout: 30_000 };

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/desktop-shell/', import.meta.url));

const VIEWER_NAME = 'Aziz Karimov';
const SENDER_ID = 'u-dilnoza';
const SENDER_NAME = 'Dilnoza Yusupova';
const NEXT_ACCOUNT_ID = 'u-jasur';
const NEXT_ACCOUNT_NAME = 'Jasur Rahimov';
/** A conversation the seeded viewer and both other users are members of. */
const GROUP_ID = 'c-oila';

/**
 * A context whose traffic to the built client's service address goes to the stand-in. The
 * real-time client cannot reach the stand-in by WebSocket this way and long-polls, so a request
 * may be held open for as long as the server keeps a poll waiting: no time limit here.
 */
const browser = useSuiteBrowser(screenshots);
let context: BrowserContext;
let page: Page;

beforeEach(async () => {
  context = await signedInBuiltClientContext(browser(), standIn);
  page = await context.newPage();
  await page.goto(appUrl);
  await page.locator('.desktop-shell').waitFor();
  await waitForSocket();
});

afterEach(async () => {
  await context.close();
});

const rail = () => page.getByRole('navigation', { name: RAIL_NAME });
const railItem = (name: string) => rail().getByRole('button', { name, exact: true });
const badge = () => rail().locator('.rail-badge');
const toast = () => page.locator('.desktop-message-toast');
const accountMenu = () => page.getByRole('button', { name: 'Akkaunt menyusi' });

async function waitForSocket(): Promise<void> {
  // The first attempt by WebSocket fails here before the client falls back to long-polling.
  await expect
    .poll(async () => (await standIn.sockets()).length, { timeout: 10_000 })
    .toBeGreaterThan(0);
}

async function unreadRequests(): Promise<number> {
  return (await standIn.requests('/chat/conversations/unread')).length;
}

describe('desktop shell', () => {
  it('shows the title bar and the rail, and the page or empty place of every rail value', async () => {
    const bar = page.getByRole('banner');
    await expect.poll(() => bar.getAttribute('class'), POLL_WAIT).toBe('title-bar');
    await bar
      .getByRole('button', { name: /Suhbatlar, odamlar va tezkor amallarni qidiring/ })
      .waitFor();
    await bar.getByRole('button', { name: "Ixcham ko'rinishga o'tish" }).waitFor();
    await bar.getByRole('button', { name: 'Yopish' }).waitFor();
    expect(
      await rail()
        .getByRole('button')
        .evaluateAll((buttons) =>
          buttons.map(
            (button) =>
              button.querySelector('.rail-label')?.textContent ?? button.getAttribute('aria-label'),
          ),
        ),
    ).toEqual([
      ...RAIL_PAGES.slice(0, 8).map(([label]) => label),
      'Sozlamalar',
      'Yangilanishlarni tekshirish',
    ]);
    await page.screenshot({ path: join(screenshots, 'signed-in.png') });

    for (const [label, heading] of RAIL_PAGES) {
      await railItem(label).click();
      await expect.poll(() => railItem(label).getAttribute('aria-current'), POLL_WAIT).toBe('page');
      if (heading === null) {
        await page.getByRole('separator', { name: 'Chatlar paneli kengligi' }).waitFor();
      } else {
        await page.getByRole('heading', { level: 1, name: heading, exact: true }).waitFor();
      }
      const marker = await rail().locator('.rail-items').getAttribute('data-marker');
      expect(marker).toBe(label === 'Sozlamalar' ? 'off' : 'on');
    }
    await page.keyboard.press('Tab');
    await expect
      .poll(() => page.evaluate(() => document.documentElement.dataset.input), POLL_WAIT)
      .toBe('keyboard');
    expect(await blockingViolations(page)).toEqual([]);
  });

  it("announces another user's message with the in-app toast, and the unread counters move @clock", async () => {
    await expect.poll(() => badge().textContent(), POLL_WAIT).toBe('2');
    await railItem('Bosh sahifa').click();
    const before = await unreadRequests();

    await standIn.postMessageAs(SENDER_ID, GROUP_ID, 'Ertaga   soat 7 da\nuchrashamiz');

    await toast().waitFor();
    expect(await toast().locator('.desktop-message-toast-copy strong').textContent()).toBe(
      SENDER_NAME,
    );
    expect(await toast().locator('.desktop-message-toast-copy small').textContent()).toBe('hozir');
    expect(await toast().locator('.desktop-message-toast-preview').textContent()).toBe(
      'Ertaga soat 7 da uchrashamiz',
    );
    await expect.poll(() => badge().textContent(), POLL_WAIT).toBe('3');
    // The merged refresh asks once per burst of events; on a busy machine the message's events
    // may come further apart than its window, so more than one ask is fine, none is not.
    expect(await unreadRequests()).toBeGreaterThan(before);
    await page.screenshot({ path: join(screenshots, 'message-toast.png') });

    await toast().locator('.desktop-message-toast-main').click();
    await expect.poll(() => railItem('Chat').getAttribute('aria-current'), POLL_WAIT).toBe('page');
    await toast().waitFor({ state: 'detached' });
  });

  it("announces neither the viewer's own message nor one of the conversation open in the window", async () => {
    await railItem('Bosh sahifa').click();
    let requests = await unreadRequests();

    await standIn.postMessageAs('u-aziz', GROUP_ID, "O'zimning xabarim");
    await expect.poll(unreadRequests, POLL_WAIT).toBe(requests + 1);
    expect(await toast().count()).toBe(0);

    // The toast opens the conversation; later messages of it are not announced while it is open.
    await standIn.postMessageAs(SENDER_ID, GROUP_ID, 'Birinchi');
    await toast().locator('.desktop-message-toast-main').click();
    await toast().waitFor({ state: 'detached' });
    requests = await unreadRequests();
    await standIn.postMessageAs(SENDER_ID, GROUP_ID, 'Ikkinchi');
    await expect.poll(unreadRequests, POLL_WAIT).toBe(requests + 1);
    expect(await toast().count()).toBe(0);
  });

  it('signs out to the pairing screen, and a new pairing shows nothing of the previous account', async () => {
    await railItem('Fayllar').click();
    await standIn.postMessageAs(SENDER_ID, GROUP_ID, 'Salom');
    await toast().waitFor();

    await accountMenu().click();
    await page.getByRole('menuitem', { name: 'Hisobdan chiqish' }).click();
    const dialog = page.getByRole('dialog', { name: 'Hisobdan chiqasizmi?' });
    await dialog.waitFor();
    const ticket = nextTicket(page);
    const sent = watchRequests(page);
    await dialog.getByRole('button', { name: 'Hisobdan chiqish' }).click();

    await page.locator('main.auth-pairing-page').waitFor();
    await qrImage(page).waitFor();
    // Dismissed with the signed-in window, the toast still plays its way out.
    await toast().waitFor({ state: 'detached', ...POLL_WAIT });
    expect((await fakeShellState(page)).vault).toBeNull();
    await expectExactlyOne(
      () => standIn.requests('/identity/logout'),
      () => sent.settled('/identity/logout'),
    );
    await expect.poll(async () => (await standIn.sockets()).length, POLL_WAIT).toBe(0);

    await standIn.approvePairing((await ticket).id, NEXT_ACCOUNT_ID);
    await page.locator('.desktop-shell').waitFor({ timeout: 10_000 });
    await accountMenu().click();
    await page.locator('.account-menu').getByText(NEXT_ACCOUNT_NAME).waitFor();
    await page.keyboard.press('Escape');

    // The rail is the window's, not the account's; everything else starts afresh.
    await expect
      .poll(() => railItem('Fayllar').getAttribute('aria-current'), POLL_WAIT)
      .toBe('page');
    expect(await page.locator('body').textContent()).not.toContain(VIEWER_NAME);
    expect(await page.locator('body').textContent()).not.toContain('Salom');
    await waitForSocket();
    expect((await standIn.sockets()).map((socket) => socket.userId)).toEqual([NEXT_ACCOUNT_ID]);
    await page.screenshot({ path: join(screenshots, 'next-account.png') });
  });
});
