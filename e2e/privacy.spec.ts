// The settings' privacy, notification, device, appearance and account sections against the
// stand-in: what each change sends, and that a failure is never shown as a success.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { expectExactlyOne, watchRequests } from './support/exactly-one';
import { fakeShellState } from './support/fake-shell';
import { openRailPage } from './support/rail-pages';
import { useSignedInPage } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/privacy/', import.meta.url));
const WAIT = { timeout: 15_000 };
const POLL = { timeout: 15_000 };
const SAVED = "O'zgarishlar saqlandi";

let page: Page;

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
});

async function openSection(label: string) {
  await page.goto(appUrl);
  await openRailPage(page, 'Sozlamalar');
  await page
    .getByRole('navigation', { name: 'Sozlamalar' })
    .getByRole('button', { name: label, exact: true })
    .click();
  await page.getByRole('heading', { name: label, level: 1 }).waitFor(WAIT);
}

interface DeviceEntry {
  readonly id: string;
  readonly displayName: string;
  readonly revoked: boolean;
  readonly accessToken: string | null;
}

async function control<T>(method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${standIn.url}/__control${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return ((await response.json()) as { data: T }).data;
}

/** The status of a request to the API made with `accessToken`. */
async function statusWith(accessToken: string): Promise<number> {
  const response = await fetch(`${standIn.apiBaseUrl}/identity/sessions`, {
    headers: { authorization: `Bearer ${accessToken}` },
  });
  return response.status;
}

async function sent(path: string, method: string) {
  return (await standIn.requests(path)).filter(
    (entry) => entry.method === method && entry.path === path,
  );
}

const statusLine = () => page.locator('.privacy-save-status');
const toast = (text: string) => page.locator('[data-sonner-toast]', { hasText: text });
const callSelect = () => page.getByRole('combobox', { name: "Qo'ng'iroq maxfiyligi" });
const callEditor = () => page.locator('.account-audience-editor', { hasText: "Qo'ng'iroq qila" });

describe('privacy choices', () => {
  it('"Yopiq hisob" sends "PRIVATE", then "PUBLIC"', async () => {
    await openSection('Maxfiylik');
    const box = page.getByRole('checkbox', { name: 'Yopiq hisob' });
    await expect.poll(() => box.isEnabled(), POLL).toBe(true);
    await box.check();
    await statusLine().getByText(SAVED).waitFor(WAIT);
    await box.uncheck();
    await expect.poll(async () => (await sent('/identity/me', 'PATCH')).length, POLL).toBe(2);
    const bodies = (await sent('/identity/me', 'PATCH')).map((entry) => entry.body);
    expect(bodies).toEqual([{ profileVisibility: 'PRIVATE' }, { profileVisibility: 'PUBLIC' }]);
    await expect.poll(() => box.isChecked(), POLL).toBe(false);
  });

  it('opens the calls editor before the save answers, closes it when it fails, and saves again', async () => {
    await openSection('Maxfiylik');
    await expect.poll(() => callSelect().inputValue(), POLL).toBe('EVERYONE');
    await standIn.script({
      method: 'PUT',
      path: '/calls/privacy',
      status: 500,
      delayMs: 1500,
      body: { message: 'Server xatosi', code: 'INTERNAL' },
    });
    await callSelect().selectOption('SELECTED');
    // Open while the save still runs, whose state reaches the status line a task after the editor.
    await callEditor().getByRole('heading').waitFor(WAIT);
    await expect.poll(() => statusLine().textContent(), POLL).toBe('Saqlanmoqda…');
    await statusLine().getByText("Saqlanmadi: Qo'ng'iroq maxfiyligi.").waitFor(WAIT);
    expect(await callEditor().isHidden()).toBe(true);
    expect(await callSelect().inputValue()).toBe('EVERYONE');
    expect(await statusLine().textContent()).not.toContain(SAVED);

    await statusLine().getByRole('button', { name: 'Qayta saqlash' }).click();
    await statusLine().getByText(SAVED).waitFor(WAIT);
    expect(await callSelect().inputValue()).toBe('SELECTED');
    await callEditor().getByRole('heading').waitFor(WAIT);
    const state = await control<{ callPrivacy: string }>('GET', '/privacy/state');
    expect(state.callPrivacy).toBe('SELECTED');
  });

  it('sends two quick allow-list additions one after the other, each from the list as it stands @clock', async () => {
    await openSection('Maxfiylik');
    await expect.poll(() => callSelect().isEnabled(), POLL).toBe(true);
    await callSelect().selectOption('SELECTED');
    await statusLine().getByText(SAVED).waitFor(WAIT);
    const search = callEditor().getByLabel("Odam qo'shish");
    await search.fill('d');
    await callEditor().getByText('Qidirish uchun kamida 2 ta belgi kiriting.').waitFor(WAIT);
    await search.fill('ov');
    const dilnoza = callEditor().getByRole('button', { name: /Dilnoza Yusupova/ });
    const jasur = callEditor().getByRole('button', { name: /Jasur Rahimov/ });
    await dilnoza.waitFor(WAIT);
    await jasur.waitFor(WAIT);
    const held = 800;
    await standIn.script({ method: 'POST', path: '/calls/privacy/allowlist', delayMs: held });
    await dilnoza.click();
    await jasur.click();
    await callEditor().getByText("Jasur Rahimov qo'shildi.").waitFor(WAIT);
    const posts = await sent('/calls/privacy/allowlist', 'POST');
    expect(posts.map((entry) => entry.body)).toEqual([
      { userId: 'u-dilnoza' },
      { userId: 'u-jasur' },
    ]);
    const [first, second] = posts.map((entry) => Date.parse(entry.at));
    // The second waited for the first's answer, which the stand-in held back.
    expect((second ?? 0) - (first ?? 0)).toBeGreaterThanOrEqual(held);
    await callEditor()
      .getByRole('heading', { name: "Qo'ng'iroq qila oladiganlar · 2" })
      .waitFor(WAIT);
    const state = await control<{ callAllowlist: string[] }>('GET', '/privacy/state');
    expect(state.callAllowlist).toEqual(['u-dilnoza', 'u-jasur']);
  });

  it('has no serious accessibility finding with an editor open', async () => {
    await openSection('Maxfiylik');
    await page
      .getByRole('heading', { name: "Oxirgi ko'rinishni ko'ra oladiganlar · 1" })
      .waitFor(WAIT);
    await page
      .getByRole('region', { name: "Bloklangan hisoblar ro'yxati" })
      .getByRole('listitem')
      .first()
      .waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
  });
});

describe('blocked users', () => {
  const region = () => page.getByRole('region', { name: "Bloklangan hisoblar ro'yxati" });
  const rows = () => region().locator('.account-blocked-row');

  it('pages by 30, unblocks all of page 1 and keeps each user once', async () => {
    await openSection('Maxfiylik');
    await expect.poll(() => rows().count(), POLL).toBe(30);
    const firstPage = await rows().locator('strong').allTextContents();
    await region().getByRole('button', { name: "Ko'proq ko'rsatish" }).click();
    await expect.poll(() => rows().count(), POLL).toBe(40);
    const all = await rows().locator('strong').allTextContents();
    expect(new Set(all).size).toBe(40);
    expect(all.slice(0, 30)).toEqual(firstPage);
    expect(await region().getByRole('button', { name: "Ko'proq ko'rsatish" }).count()).toBe(0);

    for (const [index, name] of firstPage.entries()) {
      await region()
        .getByRole('button', { name: `${name}: blokdan chiqarish` })
        .click();
      await expect
        .poll(async () => (await standIn.requests('/users/u-blocked-')).length, POLL)
        .toBeGreaterThanOrEqual(index + 1);
    }
    await expect
      .poll(
        () => control<{ blocked: number }>('GET', '/privacy/state').then((s) => s.blocked),
        POLL,
      )
      .toBe(10);
    await expect
      .poll(() => rows().locator('strong').allTextContents(), POLL)
      .toEqual(all.slice(30));
    await region()
      .getByText(/ blokdan chiqarildi\.$/)
      .waitFor(WAIT);
  });

  it('keeps a failed unblock with its retry, which "Xatoni ko\'rish" focuses', async () => {
    await openSection('Maxfiylik');
    await expect.poll(() => rows().count(), POLL).toBe(30);
    await standIn.script({
      method: 'DELETE',
      path: '/users/*/block',
      status: 500,
      body: { message: 'Server xatosi', code: 'INTERNAL' },
    });
    const first = rows().first();
    await first.getByRole('button').click();
    await first.getByText("Blokdan chiqarib bo'lmadi. Qayta urining.").waitFor(WAIT);
    await statusLine().getByText("Hisobni blokdan chiqarib bo'lmadi.").waitFor(WAIT);
    expect(await statusLine().textContent()).not.toContain(SAVED);
    await statusLine().getByRole('button', { name: "Xatoni ko'rish" }).click();
    await expect
      .poll(
        () => page.evaluate(() => document.activeElement?.getAttribute('data-unblock-retry')),
        POLL,
      )
      .toBe('true');
    await page.keyboard.press('Enter');
    await expect.poll(() => rows().count(), POLL).toBe(30);
    await region()
      .getByText(/ blokdan chiqarildi\.$/)
      .waitFor(WAIT);
    const state = await control<{ blocked: number }>('GET', '/privacy/state');
    expect(state.blocked).toBe(39);
  });
});

describe('notifications', () => {
  const feedback = () => page.getByTestId('notification-save-feedback');
  const box = (name: string) => page.getByRole('checkbox', { name, exact: true });

  it('sends one field per tick, and a failed first of two quick ticks reverts only its own', async () => {
    await openSection('Bildirishnomalar');
    await box('Xabarlar').waitFor(WAIT);
    await box('Yangi obunachilar').uncheck();
    await feedback().getByText(SAVED).waitFor(WAIT);
    expect((await sent('/notifications/preferences', 'PUT')).map((entry) => entry.body)).toEqual([
      { follow: false },
    ]);

    await standIn.script({
      method: 'PUT',
      path: '/notifications/preferences',
      status: 500,
      delayMs: 600,
      body: { message: 'Server xatosi', code: 'INTERNAL' },
    });
    await box('Xabarlar').uncheck();
    await box('Eslatmalar').uncheck();
    await feedback().getByText("Saqlanmadi. O'zgarishni qayta yuboring.").waitFor(WAIT);
    expect(await box('Xabarlar').isChecked()).toBe(true);
    expect(await box('Eslatmalar').isChecked()).toBe(false);
    const bodies = (await sent('/notifications/preferences', 'PUT')).map((entry) => entry.body);
    expect(bodies.slice(1)).toEqual([{ message: false }, { mention: false }]);

    await feedback().getByRole('button', { name: 'Qayta urinish' }).click();
    await feedback().getByText(SAVED).waitFor(WAIT);
    expect(await box('Xabarlar').isChecked()).toBe(false);
    const last = (await sent('/notifications/preferences', 'PUT')).at(-1);
    expect(last?.body).toEqual({ message: false });
  });

  it('asks for a whole time, sends a valid one on Enter and nothing for an unchanged one @clock', async () => {
    await openSection('Bildirishnomalar');
    const start = page.getByLabel('Boshlanishi');
    const watched = watchRequests(page);
    await box('Tinch soatlar').check();
    await feedback().getByText(SAVED).waitFor(WAIT);
    await start.focus();
    await page.keyboard.press('Tab');
    // Leaving the unchanged time is what would send a second.
    await expectExactlyOne(
      () => sent('/notifications/preferences', 'PUT'),
      () => watched.settled('/notifications/preferences'),
    );

    await start.fill('');
    await page.getByLabel('Tugashi').focus();
    await feedback().getByText("Vaqtni to'liq kiriting: soat va daqiqa.").waitFor(WAIT);
    expect(await start.getAttribute('aria-invalid')).toBe('true');
    // With quiet hours off the message goes.
    await box('Tinch soatlar').uncheck();
    await expect.poll(() => feedback().textContent(), POLL).not.toContain('Vaqtni');
    await box('Tinch soatlar').check();

    await start.fill('23:30');
    await start.press('Enter');
    await expect
      .poll(async () => (await sent('/notifications/preferences', 'PUT')).at(-1)?.body, POLL)
      .toEqual({ silentHoursStart: '23:30' });
    await feedback().getByText(SAVED).waitFor(WAIT);
    expect(await start.inputValue()).toBe('23:30');
    expect(await blockingViolations(page)).toEqual([]);
  });
});

describe('devices', () => {
  const region = () => page.getByRole('region', { name: "Qurilmalar ro'yxati" });
  const row = (name: string) => region().locator('.account-session-row', { hasText: name });

  async function phoneToken(): Promise<string> {
    const devices = await control<DeviceEntry[]>('GET', '/privacy/devices');
    return devices.find((device) => device.id === 'ds-phone')?.accessToken ?? '';
  }

  it('offers no close for this computer', async () => {
    await openSection('Kirgan qurilmalar');
    await row('Joriy qurilma').waitFor(WAIT);
    expect(await row('Joriy qurilma').getByRole('button').count()).toBe(0);
    expect(await row('Samsung Galaxy A54').getByRole('button').count()).toBe(1);
    expect(await blockingViolations(page)).toEqual([]);
  });

  it.each([
    ['a 500 with a message', { status: 500, body: { message: 'Server xatosi', code: 'INTERNAL' } }],
    ['a dropped connection', { fail: 'network' as const }],
  ])('keeps the row and its retry after %s', async (_name, fault) => {
    await openSection('Kirgan qurilmalar');
    await row('Samsung Galaxy A54').waitFor(WAIT);
    await standIn.script({ method: 'DELETE', path: '/identity/sessions/*', times: 5, ...fault });
    await row('Samsung Galaxy A54')
      .getByRole('button', { name: 'Samsung Galaxy A54: sessiyani yopish' })
      .click();
    await row('Samsung Galaxy A54')
      .getByText("Sessiyani yopib bo'lmadi. Qayta urining.")
      .waitFor(WAIT);
    await row('Samsung Galaxy A54')
      .getByRole('button', { name: 'Samsung Galaxy A54: qayta urinish' })
      .waitFor(WAIT);
    expect(await region().textContent()).not.toContain('sessiya yopildi.');
    expect(await statusWith(await phoneToken())).toBe(200);
  });

  it('closes another device, whose token is then refused', async () => {
    await openSection('Kirgan qurilmalar');
    const token = await phoneToken();
    expect(await statusWith(token)).toBe(200);
    await row('Samsung Galaxy A54')
      .getByRole('button', { name: 'Samsung Galaxy A54: sessiyani yopish' })
      .click();
    await region().getByText('Samsung Galaxy A54: sessiya yopildi.').waitFor(WAIT);
    await expect.poll(() => row('Samsung Galaxy A54').count(), POLL).toBe(0);
    expect(await statusWith(token)).toBe(401);
  });
});

describe('account closure', () => {
  const dialog = () => page.getByRole('dialog');

  async function currentToken(): Promise<string> {
    const [entry] = await standIn.requests('/identity/me');
    return (entry?.headers.authorization ?? '').replace(/^Bearer /, '');
  }

  it('keeps the dialog, its text and the session after a failed delete', async () => {
    await openSection('Hisobni boshqarish');
    await page.getByRole('button', { name: "Hisobni o'chirish" }).click();
    const field = dialog().getByLabel("Tasdiqlash uchun O'CHIRISH deb yozing");
    const confirm = dialog().getByRole('button', { name: "Butunlay o'chirish" });
    await field.fill("o'chirish");
    expect(await confirm.isDisabled()).toBe(true);
    await field.fill("O'CHIRISH");
    expect(await confirm.isEnabled()).toBe(true);
    expect(await blockingViolations(page)).toEqual([]);
    await standIn.script({
      method: 'DELETE',
      path: '/identity/me',
      status: 500,
      body: { message: "Hisobni o'chirib bo'lmadi", code: 'INTERNAL' },
    });
    await confirm.click();
    await toast("Hisobni o'chirib bo'lmadi").waitFor(WAIT);
    expect(await dialog().isVisible()).toBe(true);
    expect(await field.inputValue()).toBe("O'CHIRISH");
    expect(await toast('Hisob yopildi').count()).toBe(0);
    expect((await fakeShellState(page)).vault).not.toBeNull();
    expect(await statusWith(await currentToken())).toBe(200);
  });

  it('signs the window out after hiding the account, without a logout, and refuses the old token', async () => {
    await openSection('Hisobni boshqarish');
    const token = await currentToken();
    await page.getByRole('button', { name: 'Hisobni yashirish' }).click();
    const watched = watchRequests(page);
    await dialog().getByRole('button', { name: 'Hisobni yashirish' }).click();
    await page.locator('main.auth-pairing-page').waitFor(WAIT);
    await toast('Hisob yopildi').waitFor(WAIT);
    expect((await fakeShellState(page)).vault).toBeNull();
    // A second request sent beside the first may still be on its way when the window signs out.
    await expectExactlyOne(
      () => sent('/identity/me/deactivate', 'POST'),
      () => watched.settled('/identity/'),
    );
    expect(await sent('/identity/logout', 'POST')).toEqual([]);
    expect(await statusWith(token)).toBe(401);
  });
});

describe('appearance', () => {
  it('switches the colour mode and density here and sends the language', async () => {
    await openSection("Ilova ko'rinishi");
    await page.getByRole('button', { name: 'Tungi' }).click();
    await expect
      .poll(() => page.getByRole('button', { name: 'Tungi' }).getAttribute('aria-pressed'), POLL)
      .toBe('true');
    await page.getByRole('checkbox', { name: "Ixcham ko'rinish" }).check();
    const language = page.getByRole('combobox', { name: 'Hisob tili' });
    await expect.poll(() => language.isEnabled(), POLL).toBe(true);
    await language.selectOption('RU');
    await toast('Hisob tili saqlandi').waitFor(WAIT);
    expect((await sent('/identity/me', 'PATCH')).map((entry) => entry.body)).toEqual([
      { locale: 'RU' },
    ]);
    expect(await blockingViolations(page)).toEqual([]);
  });
});
