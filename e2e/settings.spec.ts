// The settings page against the stand-in: the profile form's saves, the picture, the profile
// links and the side panel's sign-out.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { openRailPage } from './support/rail-pages';
import { useSignedInPage } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/settings/', import.meta.url));
const WAIT = { timeout: 15_000 };
const POLL = { timeout: 15_000 };
// A one-pixel PNG.
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

let page: Page;

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
});

async function openSettings() {
  await page.goto(appUrl);
  await openRailPage(page, 'Sozlamalar');
  await page.getByRole('heading', { name: 'Profil va hisob', level: 1 }).waitFor(WAIT);
  await page.getByLabel("Ko'rinadigan ism").waitFor(WAIT);
}

const saveButton = () =>
  page
    .locator('.account-settings-card', { hasText: "Profil ma'lumotlari" })
    .getByRole('button', { name: 'Saqlash' });
const linksCard = () => page.locator('.account-settings-card', { hasText: 'Profil havolalari' });
const toast = (text: string) => page.locator('[data-sonner-toast]', { hasText: text });

async function patches() {
  return (await standIn.requests('/identity/me')).filter((entry) => entry.method === 'PATCH');
}

async function accountMenuName() {
  await page.getByRole('button', { name: 'Akkaunt menyusi' }).click();
  const name = page.locator('.account-menu-name');
  await name.waitFor(WAIT);
  const text = await name.textContent();
  await page.keyboard.press('Escape');
  return text;
}

describe('profile', () => {
  it('saves trimmed values and renames the account menu at once', async () => {
    await openSettings();
    await page.getByLabel("Ko'rinadigan ism").fill('  Aziz Karimov-Toshkentiy  ');
    await page.getByLabel('Bio').fill('  Chilonzorda yashayman  ');
    await saveButton().click();
    await toast('Profil saqlandi').waitFor(WAIT);
    const [patch] = await patches();
    expect(patch?.body).toEqual({
      displayName: 'Aziz Karimov-Toshkentiy',
      username: 'aziz.karimov',
      bio: 'Chilonzorda yashayman',
    });
    expect(await accountMenuName()).toBe('Aziz Karimov-Toshkentiy');
    expect(await page.locator('.account-settings-owner-name').textContent()).toBe(
      'Aziz Karimov-Toshkentiy',
    );
    // The start-up answer agrees after a reload.
    await page.reload();
    await page.getByRole('button', { name: 'Akkaunt menyusi' }).waitFor(WAIT);
    expect(await accountMenuName()).toBe('Aziz Karimov-Toshkentiy');
  });

  it('keeps what was typed during a delayed save, and its button', async () => {
    await openSettings();
    await standIn.script({ method: 'PATCH', path: '/identity/me', delayMs: 1_500 });
    const bio = page.getByLabel('Bio');
    await bio.fill('Birinchi');
    await saveButton().click();
    await expect.poll(async () => (await patches()).length, POLL).toBe(1);
    await bio.fill('Birinchi va ikkinchi');
    await toast('Profil saqlandi').waitFor(WAIT);
    expect(await bio.inputValue()).toBe('Birinchi va ikkinchi');
    expect(await saveButton().isEnabled()).toBe(true);
  });

  it('shows a refused username in its own words and keeps the edits', async () => {
    await openSettings();
    await page.getByLabel('Username').fill('malika');
    await page.getByLabel('Bio').fill('Yangi bio');
    await saveButton().click();
    await toast('Bu username band').waitFor(WAIT);
    expect(await toast('Bu username band').textContent()).toBe('Bu username band');
    expect(await page.getByLabel('Username').inputValue()).toBe('malika');
    expect(await page.getByLabel('Bio').inputValue()).toBe('Yangi bio');
    expect(await saveButton().isEnabled()).toBe(true);
  });

  it.each([
    ['a 5-character username', 'Username', 'azizk'],
    ['a username beginning with a digit', 'Username', '1aziz.k'],
    ['a username beginning with a capital', 'Username', 'Aziz.karimov'],
    ['a cleared username', 'Username', ''],
    ['a name of blanks only', "Ko'rinadigan ism", '   '],
  ])('refuses %s in the form, sending nothing', async (_case, label, value) => {
    await openSettings();
    await page.getByLabel(label).fill(value);
    await saveButton().click();
    expect(
      await page.getByLabel(label).evaluate((input: HTMLInputElement) => input.validity.valid),
    ).toBe(false);
    expect(await patches()).toEqual([]);
  });

  it('changes the picture by uploading it first, then removes it', async () => {
    await openSettings();
    await page.getByLabel('Rasmni almashtirish').setInputFiles({
      name: 'aziz.png',
      mimeType: 'image/png',
      buffer: PIXEL,
    });
    await toast('Profil surati yangilandi').waitFor(WAIT);
    const requests = (await standIn.requests()).filter((entry) => entry.method !== 'GET');
    expect(requests.map((entry) => `${entry.method} ${entry.path}`)).toEqual([
      'POST /media/uploads',
      'PATCH /identity/me',
    ]);
    const [patch] = await patches();
    expect(patch?.body).toEqual({ avatarMediaId: expect.any(String) as string });
    const pictureCard = page.locator('.account-settings-card', { hasText: 'Profil rasmi' });
    await pictureCard.locator('img[src^="data:image/png"]').waitFor({ state: 'attached', ...WAIT });

    await pictureCard.getByRole('button', { name: 'Olib tashlash' }).click();
    await toast('Profil surati olib tashlandi').waitFor(WAIT);
    expect((await patches()).map((entry) => entry.body)).toEqual([
      patch?.body,
      { avatarMediaId: null },
    ]);
    await pictureCard.getByRole('button', { name: 'Olib tashlash' }).waitFor({ state: 'detached' });
  });

  it('has no serious or critical accessibility findings', async () => {
    await openSettings();
    await linksCard().getByText('Lavash Markaz').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
  });
});

describe('profile links', () => {
  it('saves the links in the order on screen, and only on "Saqlash"', async () => {
    await openSettings();
    const card = linksCard();
    await card.getByText('Lavash Markaz').waitFor(WAIT);
    expect(await card.getByRole('button', { name: 'Lavash Markaz yuqoriga' }).isDisabled()).toBe(
      true,
    );
    await card.getByRole('button', { name: 'Tavlo yangiliklari yuqoriga' }).click();
    await card
      .locator('.account-link-row', { hasText: 'Chilonzor Barber' })
      .getByRole('button', { name: "Qo'shish" })
      .click();
    expect(await card.locator('.account-form-count').textContent()).toBe('3/3');
    expect(await standIn.requests('/users/me/profile-links')).toEqual(
      (await standIn.requests('/users/me/profile-links')).filter((entry) => entry.method === 'GET'),
    );
    await card.getByRole('button', { name: 'Saqlash' }).click();
    await toast('Profil havolalari saqlandi').waitFor(WAIT);
    const put = (await standIn.requests('/users/me/profile-links')).find(
      (entry) => entry.method === 'PUT',
    );
    expect(put?.body).toEqual({
      items: [
        { kind: 'CHANNEL', targetId: 'c-yangiliklar' },
        { kind: 'BUSINESS', targetId: 'b-lavash' },
        { kind: 'BUSINESS', targetId: 'b-barber' },
      ],
    });
    expect(await card.locator('.account-link-list .account-link-label').allTextContents()).toEqual([
      'Tavlo yangiliklari',
      'Lavash Markaz',
      'Chilonzor Barber',
    ]);
  });

  it('shows only the note when the viewer has nothing to link', async () => {
    await standIn.script({
      method: 'GET',
      path: '/users/me/profile-links/options',
      status: 200,
      body: { data: { businesses: [], channels: [], limit: 3 } },
      times: 5,
    });
    await standIn.script({
      method: 'GET',
      path: '/users/*',
      status: 200,
      body: { data: { profileLinks: [] } },
      times: 5,
    });
    await openSettings();
    const card = linksCard();
    await card
      .getByText("Havola uchun o'zingizga tegishli biznes yoki ochiq kanal kerak.")
      .waitFor(WAIT);
    expect(await card.getByRole('button').count()).toBe(0);
  });
});

describe('side panel', () => {
  it('returns focus to "Hisobdan chiqish" when the sign-out is cancelled', async () => {
    await openSettings();
    const panel = page.getByRole('complementary', { name: "Sozlamalar bo'limlari" });
    const signOut = panel.getByRole('button', { name: 'Hisobdan chiqish' });
    await signOut.click();
    const dialog = page.getByRole('dialog', { name: 'Hisobdan chiqasizmi?' });
    await dialog.getByRole('button', { name: 'Bekor qilish' }).click();
    await dialog.waitFor({ state: 'detached', ...WAIT });
    await expect
      .poll(() => signOut.evaluate((button) => button === document.activeElement), POLL)
      .toBe(true);
    expect(await standIn.requests('/identity/logout')).toEqual([]);
  });

  it('marks the chosen section and shows the others as places to come', async () => {
    await openSettings();
    const nav = page.getByRole('navigation', { name: 'Sozlamalar' });
    await nav.getByRole('button', { name: 'Maxfiylik' }).click();
    await page.getByRole('heading', { name: 'Maxfiylik', level: 1 }).waitFor(WAIT);
    expect(await nav.getByRole('button', { name: 'Maxfiylik' }).getAttribute('aria-current')).toBe(
      'page',
    );
    await page.getByText("O'zgarishlar hisobingiz bilan sinxronlanadi.").waitFor(WAIT);
  });
});
