// Desktop pairing in the built client against the stand-in: the QR code on the screen decodes
// to the ticket's payload, approval signs the window in within one poll, an expired ticket and
// a failing service show their states, and a new ticket is drawn on "Yangi QR kod".
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { useSuiteBrowser } from './support/suite-browser';
import { builtClientContext } from './support/built-client';
import { FAKE_INSTALLATION_ID, fakeShellState, installFakeShell } from './support/fake-shell';
import { decodeQrImage, nextPollAnswer, nextTicket, qrImage } from './support/pairing-page';

// Conditions the page or the stand-in reach on their own time: room for a loaded machine.
const POLL_WAIT = { timeout: 30_000 };

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/pairing/', import.meta.url));

const POLL_INTERVAL_MS = 2_500;
/** Room for a poll timer that fires late on a loaded machine. */
const ROUND_TRIP_ALLOWANCE_MS = 2_500;
const SERVICE_DOWN = { message: 'Xizmat vaqtincha ishlamayapti', code: 'SERVICE_UNAVAILABLE' };

const browser = useSuiteBrowser(screenshots);
let context: BrowserContext;
let page: Page;

beforeEach(async () => {
  await standIn.reset();
  context = await builtClientContext(browser(), standIn.url);
  context.setDefaultTimeout(15_000);
  page = await context.newPage();
});

afterEach(async () => {
  await context.close();
});

/** Opens the client and returns the first ticket it shows. */
async function openPairing() {
  const ticket = nextTicket(page);
  await page.goto(appUrl);
  const shown = await ticket;
  await qrImage(page).waitFor();
  return shown;
}

async function pollsSince(time: number): Promise<number> {
  const polls = await standIn.requests('/identity/desktop-pairing/poll');
  return polls.filter((request) => Date.parse(request.at) >= time).length;
}

const signedIn = () => page.locator('.desktop-shell');

describe('desktop pairing', () => {
  it("shows a QR code that decodes to the ticket's payload and the ticket's six-digit code", async () => {
    const ticket = await openPairing();

    const payload = await decodeQrImage(qrImage(page));
    expect(payload?.startsWith('tavlo://desktop-pair/')).toBe(true);
    expect(payload).toBe(ticket.qrCode);
    const code = await page.locator('.auth-pairing-code strong').textContent();
    expect(code).toMatch(/^\d{6}$/);
    expect(code).toBe(ticket.verificationCode);
    const [issued] = await standIn.pairings();
    expect(issued?.verificationCode).toBe(code);
    await page.screenshot({ path: join(screenshots, 'pairing-ready.png') });
  });

  it('signs the desktop window in within one poll of the approval, with the tokens in the vault', async () => {
    await installFakeShell(context, { storedSession: null });
    const ticket = await openPairing();
    await expect.poll(() => pollsSince(0), { timeout: 15_000 }).toBeGreaterThan(0);

    const approved = nextPollAnswer(page, 'approved');
    const approvedAt = Date.now();
    await standIn.approvePairing(ticket.id);
    await signedIn().waitFor();

    // The very next poll takes the approval, on the poll's own timer: the stand-in logs it when
    // it arrives, on the clock this process shares with it.
    const polls = (await standIn.requests('/identity/desktop-pairing/poll')).filter(
      (request) => Date.parse(request.at) >= approvedAt,
    );
    expect(polls).toHaveLength(1);
    expect(Date.parse(polls[0]?.at ?? '') - approvedAt).toBeLessThan(
      POLL_INTERVAL_MS + ROUND_TRIP_ALLOWANCE_MS,
    );
    await page.getByRole('button', { name: 'Akkaunt menyusi' }).click();
    await page.locator('.account-menu').getByText('Aziz Karimov').waitFor();
    const answer = await approved;
    if (answer.status !== 'approved') throw new Error('not approved');
    const shell = await fakeShellState(page);
    expect(JSON.parse(shell.vault ?? 'null')).toEqual(answer.tokens);
    const [pairing] = await standIn.pairings();
    expect(pairing?.deviceId).toBe(`desktop_linux_${FAKE_INSTALLATION_ID}`);
  });

  it('shows an expired ticket as expired, and a new ticket on "Yangi QR kod"', async () => {
    const first = await openPairing();
    await standIn.expirePairing(first.id);

    await page.getByText('QR kod muddati tugadi').waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);
    await page.screenshot({ path: join(screenshots, 'pairing-expired.png') });
    const second = nextTicket(page);
    await page.getByRole('button', { name: 'Yangi QR kod' }).click();

    const renewed = await second;
    expect(renewed.id).not.toBe(first.id);
    await qrImage(page).waitFor();
    expect(await decodeQrImage(qrImage(page))).toBe(renewed.qrCode);
  });

  it("shows the service's own text when the ticket request fails, until a new ticket is asked for", async () => {
    await standIn.script({
      method: 'POST',
      path: '/identity/desktop-pairing',
      status: 503,
      body: SERVICE_DOWN,
    });
    await page.goto(appUrl);

    await expect
      .poll(() => page.getByRole('alert').textContent(), POLL_WAIT)
      .toBe(SERVICE_DOWN.message);
    await expect
      .poll(() => page.locator('.auth-qr-frame').textContent(), POLL_WAIT)
      .toBe("QR kodni yuklab bo'lmadi");
    await page.screenshot({ path: join(screenshots, 'pairing-error.png') });
    await page.getByRole('button', { name: 'Yangi QR kod' }).click();
    await qrImage(page).waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);
  });

  it('shows the network text when the service cannot be reached', async () => {
    await page.route(
      '**/identity/desktop-pairing',
      (route) => route.abort('internetdisconnected'),
      {
        times: 1,
      },
    );
    await page.goto(appUrl);

    await expect
      .poll(() => page.getByRole('alert').textContent(), POLL_WAIT)
      .toBe("Internetga ulanib bo'lmadi");
    await page.getByRole('button', { name: 'Yangi QR kod' }).waitFor();
  });

  it('logs out the session of an approval whose bootstrap failed before pairing again', async () => {
    await installFakeShell(context, { storedSession: null });
    const first = await openPairing();
    await standIn.script({
      method: 'GET',
      path: '/desktop/bootstrap',
      status: 503,
      body: SERVICE_DOWN,
    });
    const approved = nextPollAnswer(page, 'approved');
    await standIn.approvePairing(first.id);
    const orphan = await approved;
    if (orphan.status !== 'approved') throw new Error('not approved');
    await expect
      .poll(() => page.getByRole('alert').textContent(), POLL_WAIT)
      .toBe(SERVICE_DOWN.message);

    const second = nextTicket(page);
    await page.getByRole('button', { name: 'Yangi QR kod' }).click();
    const renewed = await second;
    await standIn.approvePairing(renewed.id);
    await signedIn().waitFor();

    const log = await standIn.requests();
    const logout = log.findIndex((request) => request.path === '/identity/logout');
    const secondTicket = log.findLastIndex(
      (request) => request.path === '/identity/desktop-pairing',
    );
    // The new ticket is asked for while the orphan is logged out; it is polled only after.
    const firstPollOfRenewed = log.findIndex(
      (request, at) => at > secondTicket && request.path === '/identity/desktop-pairing/poll',
    );
    expect(logout).toBeGreaterThan(-1);
    expect(logout).toBeLessThan(firstPollOfRenewed);
    expect(log[logout]?.headers.authorization).toBe(`Bearer ${orphan.tokens.accessToken}`);
    const shell = await fakeShellState(page);
    expect(JSON.parse(shell.vault ?? 'null')).not.toEqual(orphan.tokens);
  });

  it('pairs on a machine whose clock runs half an hour fast', async () => {
    await context.addInitScript(() => {
      const realNow = Date.now.bind(Date);
      Date.now = () => realNow() + 30 * 60_000;
    });
    const ticket = await openPairing();
    await page.waitForTimeout(POLL_INTERVAL_MS);
    expect(await qrImage(page).isVisible()).toBe(true);

    await standIn.approvePairing(ticket.id);
    await signedIn().waitFor();
  });

  it('renews an expired ticket from the keyboard, with focus kept on the code and no serious scan findings', async () => {
    const first = await openPairing();
    expect(await blockingViolations(page)).toEqual([]);
    await standIn.expirePairing(first.id);
    const renew = page.getByRole('button', { name: 'Yangi QR kod' });
    await renew.waitFor();
    for (const colorScheme of ['light', 'dark'] as const) {
      await page.emulateMedia({ colorScheme });
      expect(await blockingViolations(page)).toEqual([]);
    }

    await renew.focus();
    const second = nextTicket(page);
    await page.keyboard.press('Enter');
    await second;
    await qrImage(page).waitFor();
    const focused = await page.evaluate(() => document.activeElement?.className ?? '');
    expect(focused).toBe('auth-qr-frame');
    expect(await page.locator('.auth-qr-frame').getAttribute('aria-live')).toBe('polite');
  });
});
