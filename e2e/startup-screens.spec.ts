// The start-up gate of the built client with a stored session, through a fake desktop shell put
// into the page before its scripts run: the start-up screen, the offline screen with its retry
// and its way to another account, pairing after a session the service ended, the restart
// screen after a rendering fault, and the required-update screen.
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { expectExactlyOne, watchRequests } from './support/exactly-one';
import { useSuiteBrowser } from './support/suite-browser';
import { builtClientContext, signedInBuiltClientContext } from './support/built-client';
import { COMMANDS } from '../web/service/native/fake-shell.test-support';
import {
  armRenderFault,
  commandsSent,
  fakeShellState,
  installFakeShell,
  installRenderFaults,
  setVaultFailure,
} from './support/fake-shell';

// Conditions the page or the stand-in reach on their own time: room for a loaded machine.
const POLL_WAIT = { timeout: 30_000 };

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/startup/', import.meta.url));

const BOOTSTRAP_ROUTE = (url: URL) => url.pathname.endsWith('/desktop/bootstrap');

const browser = useSuiteBrowser(screenshots);
let context: BrowserContext;
let page: Page;

beforeEach(async () => {
  context = await signedInBuiltClientContext(browser(), standIn);
  page = await context.newPage();
});

afterEach(async () => {
  await context.close();
});

const heading = (name: string) => page.getByRole('heading', { level: 1, name });
const signedInWindow = () => page.locator('.desktop-shell');
const pairingScreen = () => page.locator('main.auth-pairing-page');

async function bootstrapRequests(): Promise<number> {
  return (await standIn.requests('/desktop/bootstrap')).length;
}

describe('start-up screens', () => {
  it('shows the start-up screen while the bootstrap is on its way, then the signed-in window', async () => {
    await standIn.script({ method: 'GET', path: '/desktop/bootstrap', delayMs: 1_500 });
    await page.goto(appUrl);

    await page.getByRole('status').filter({ hasText: 'Tavlo tayyorlanmoqda…' }).waitFor();
    await page.getByRole('img', { name: 'Tavlo' }).waitFor();
    await page.screenshot({ path: join(screenshots, 'starting.png') });
    await signedInWindow().waitFor();
  });

  it('shows the offline screen when the service cannot be reached, and retries until it can', async () => {
    let refused = 0;
    await page.route(
      BOOTSTRAP_ROUTE,
      async (route) => {
        refused += 1;
        await route.abort('internetdisconnected');
      },
      { times: 2 },
    );
    await page.goto(appUrl);

    await heading("Tavloga ulanib bo'lmadi").waitFor();
    await page
      .getByText("Sessiyangiz xavfsiz saqlandi. Internet qaytgach yana urinib ko'ring.")
      .waitFor();
    await page.screenshot({ path: join(screenshots, 'offline.png') });
    const retry = page.getByRole('button', { name: 'Qayta ulanish' });
    await retry.click();
    await expect.poll(() => refused, POLL_WAIT).toBe(2);
    expect(await heading("Tavloga ulanib bo'lmadi").isVisible()).toBe(true);
    expect(await retry.isEnabled()).toBe(true);

    const sent = watchRequests(page);
    await retry.click();
    await signedInWindow().waitFor();
    // A second read sent beside the first may still be on its way once the window shows.
    await expectExactlyOne(
      () => standIn.requests('/desktop/bootstrap'),
      () => sent.settled('/desktop/bootstrap'),
    );
    expect((await fakeShellState(page)).vault).not.toBeNull();
  });

  it('pairs again when a retry of the offline screen finds the session ended at the service', async () => {
    await page.route(BOOTSTRAP_ROUTE, (route) => route.abort('internetdisconnected'), {
      times: 1,
    });
    await page.goto(appUrl);
    await heading("Tavloga ulanib bo'lmadi").waitFor();

    // The refresh of the retry's 401 is refused, which empties the vault.
    await standIn.expireTokens('all');
    const sent = watchRequests(page);
    await page.getByRole('button', { name: 'Qayta ulanish' }).click();

    await pairingScreen().waitFor();
    expect((await fakeShellState(page)).vault).toBeNull();
    await expectExactlyOne(
      () => standIn.requests('/identity/refresh'),
      () => sent.settled('/identity/refresh'),
    );
  });

  it('keeps the session and offers a retry while the secret store is locked', async () => {
    const stored = (await standIn.createSession()).tokens;
    await context.close();
    context = await builtClientContext(browser(), standIn.url);
    await installFakeShell(context, {
      storedSession: JSON.stringify(stored),
      vaultFailure:
        "Couldn't access platform secure storage: Cannot prompt to unlock the collection",
    });
    page = await context.newPage();
    await page.goto(appUrl);

    await heading("Sessiyani o'qib bo'lmadi").waitFor();
    await page
      .getByText(
        "Tizimning parollar ombori qulflangan yoki javob bermayapti. Sessiyangiz saqlanib turibdi: omborni oching va qayta urinib ko'ring.",
      )
      .waitFor();
    await page.screenshot({ path: join(screenshots, 'vault-unavailable.png') });
    const retry = page.getByRole('button', { name: 'Qayta urinish' });
    await retry.click();
    await expect
      .poll(
        async () => (await commandsSent(page)).filter((c) => c === COMMANDS.vault.read),
        POLL_WAIT,
      )
      .toHaveLength(2);
    expect(await heading("Sessiyani o'qib bo'lmadi").isVisible()).toBe(true);

    await setVaultFailure(page, null);
    await retry.click();
    await signedInWindow().waitFor();
    expect(await commandsSent(page)).not.toContain(COMMANDS.vault.clear);
    expect((await fakeShellState(page)).vault).toBe(JSON.stringify(stored));
  });

  it('forgets the session without the service on "Boshqa akkaunt bilan kirish", warns and pairs', async () => {
    await page.route(BOOTSTRAP_ROUTE, (route) => route.abort('internetdisconnected'));
    await page.goto(appUrl);
    await page.getByRole('button', { name: 'Boshqa akkaunt bilan kirish' }).click();

    await page
      .getByText('Bu qurilmadan chiqildi. Serverga ulanilganda boshqa sessiyalarni tekshiring.')
      .waitFor();
    await pairingScreen().waitFor();
    await page.getByRole('img', { name: 'Tavlo Desktop kirish QR kodi' }).waitFor();
    expect((await fakeShellState(page)).vault).toBeNull();
    expect(await commandsSent(page)).toContain(COMMANDS.vault.clear);
    expect(await standIn.requests('/identity/logout')).toEqual([]);
  });

  it.each([
    ['the account was disabled', 'disabled'],
    ['the tokens can no longer be refreshed', 'expired'],
  ] as const)('shows pairing and clears the vault when %s', async (_, cause) => {
    if (cause === 'disabled') {
      await standIn.script({
        method: 'GET',
        path: '/desktop/bootstrap',
        status: 403,
        body: { message: 'Hisob bloklangan', code: 'ACCOUNT_DISABLED' },
      });
    } else {
      await standIn.expireTokens('all');
    }
    await page.goto(appUrl);

    await pairingScreen().waitFor();
    expect(await commandsSent(page)).toContain(COMMANDS.vault.clear);
    // Pairing may store nothing until it is approved.
    expect((await fakeShellState(page)).vault).toBeNull();
  });

  it('replaces the window with the restart screen on a rendering fault; "Qayta yuklash" starts over', async () => {
    await installRenderFaults(context);
    await page.goto(appUrl);
    await signedInWindow().waitFor();
    // The signed-in window's header fails from the next start on.
    await armRenderFault(page, 'header');
    await page.reload();

    await heading('Tavlo tiklanishi kerak').waitFor();
    await page
      .getByText("Kutilmagan ko'rinish xatosi yuz berdi. Sessiyangiz xavfsiz saqlangan.")
      .waitFor();
    await page.screenshot({ path: join(screenshots, 'render-failure.png') });
    await armRenderFault(page, null);
    const requestsBefore = await bootstrapRequests();
    const sent = watchRequests(page);
    await page.getByRole('button', { name: 'Qayta yuklash' }).click();

    await signedInWindow().waitFor();
    await expectExactlyOne(
      async () => (await standIn.requests('/desktop/bootstrap')).slice(requestsBefore),
      () => sent.settled('/desktop/bootstrap'),
    );
  });

  it.each([
    ['the main window', ''],
    ['a one-to-one call window', '?callWindow=person'],
    ['a group call window', '?callWindow=group'],
  ])(
    'blocks %s with the required-update screen when the service requires an update',
    async (_, query) => {
      await standIn.setCompatibility({
        compatible: false,
        minimumVersion: '9.1.0',
        latestVersion: '9.1.2',
        updateMode: 'required',
        downloadUrl: null,
      });
      await page.goto(`${appUrl}${query}`);

      await heading('Tavloni yangilash kerak').waitFor();
      await page
        .getByText("Xavfsiz davom etish uchun kamida 9.1.0 versiyasini o'rnating.")
        .waitFor();
      if (query === '') await page.screenshot({ path: join(screenshots, 'required-update.png') });
    },
  );
});
