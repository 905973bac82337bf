// The new-conversation dialog of the built client against the stand-in: a direct chat through
// the people search, new groups and channels with the bodies they send, discovery with its keys,
// opening and joining, late answers and failures, and accessibility scans of every tab.
import { fileURLToPath } from 'node:url';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { useSignedInPage } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/new-conversation/', import.meta.url));
const WAIT = { timeout: 30_000 };
// Start-up loads the whole client: room for a loaded two-core machine.
const START_WAIT = { timeout: 90_000 };

let page: Page;

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
});

const dialog = () => page.getByRole('dialog', { name: 'Yangi suhbat' });
const tabButton = (name: string) =>
  dialog().getByRole('group', { name: 'Suhbat turi' }).getByRole('button', { name, exact: true });
const searchField = () => dialog().getByLabel("Ism yoki username bo'yicha qidirish");
const footerAlert = () => dialog().locator('.new-conversation-alert');
const selectedRow = () => page.locator('.conversation-row[aria-current="page"]');
const region = () => dialog().getByRole('region', { name: 'Ommaviy hamjamiyatlar' });

async function openDialog(): Promise<void> {
  if (page.url() === 'about:blank') await page.goto(appUrl);
  await page.getByRole('button', { name: 'Yangi suhbat', exact: true }).first().click(START_WAIT);
  await dialog().getByRole('heading', { name: 'Yangi suhbat' }).waitFor(WAIT);
}

async function chooseTab(name: string): Promise<void> {
  await tabButton(name).click();
  await expect.poll(() => tabButton(name).getAttribute('aria-pressed'), WAIT).toBe('true');
}

async function posted(path: string) {
  return (await standIn.requests(path)).filter(
    (entry) => entry.method === 'POST' && entry.path === path,
  );
}

/** Waits until every logged request to `path` has been answered. */
async function answered(path: string, count: number) {
  await expect
    .poll(async () => (await posted(path)).filter((entry) => entry.status !== null).length, WAIT)
    .toBe(count);
  return posted(path);
}

async function focusedName(): Promise<string | null> {
  return page.evaluate(() => {
    const active = document.activeElement;
    if (!(active instanceof HTMLElement)) return null;
    return active.getAttribute('aria-label') ?? active.textContent;
  });
}

async function personButton(name: string): Promise<Locator> {
  const button = dialog().getByRole('button', { name: new RegExp(`^${name}`) });
  await button.first().waitFor(WAIT);
  return button.first();
}

describe('direct chat', () => {
  it('searches from two characters, and a double click opens one direct chat', async () => {
    await openDialog();
    await searchField().fill('D');
    await dialog().getByText('Kimni qidiramiz?').waitFor(WAIT);
    await searchField().fill('Dil');
    const dilnoza = await personButton('Dilnoza Yusupova');
    const searches = await standIn.requests('/users/search');
    // The one-character text was never searched: only the settled text went out.
    expect(searches.map((entry) => entry.query.q)).toEqual(['Dil']);
    expect(searches[0]?.query.limit).toBe('20');

    await standIn.script({ method: 'POST', path: '/chat/conversations/dm', delayMs: 800 });
    await dilnoza.dblclick();
    await dialog().waitFor({ state: 'hidden', ...WAIT });
    const opened = await answered('/chat/conversations/dm', 1);
    expect(opened.map((entry) => entry.body)).toEqual([{ userId: 'u-dilnoza' }]);
    await expect.poll(() => selectedRow().textContent(), WAIT).toContain('Dilnoza Yusupova');
  });

  it('keeps the dialog after a failure, with focus back on the person chosen', async () => {
    await openDialog();
    await searchField().fill('Jasur');
    const jasur = await personButton('Jasur Rahimov');
    await standIn.script({
      method: 'POST',
      path: '/chat/conversations/dm',
      status: 403,
      body: { message: 'Bu foydalanuvchiga yozib bo‘lmaydi', code: 'FORBIDDEN' },
    });
    await jasur.click();
    await expect
      .poll(() => footerAlert().textContent(), WAIT)
      .toBe('Bu foydalanuvchiga yozib bo‘lmaydi');
    await expect.poll(focusedName, WAIT).toContain('Jasur Rahimov');
    expect(await dialog().isVisible()).toBe(true);
  });
});

describe('group', () => {
  it('creates a group with the chosen people and trimmed values, and selects it', async () => {
    await openDialog();
    await chooseTab('Guruh');
    await searchField().fill('Dil');
    await (await personButton('Dilnoza Yusupova')).click();
    await searchField().fill('Malika');
    await (await personButton('Malika Tursunova')).click();
    await searchField().fill('Vali');
    await (await personButton('Vali Alimov')).click();
    const chips = dialog().getByRole('list', { name: "Tanlangan a'zolar" });
    await chips.getByRole('button', { name: 'Malika Tursunovani tanlovdan olib tashlash' }).click();
    expect(await chips.getByRole('button').count()).toBe(2);

    const create = dialog().getByRole('button', { name: 'Guruh yaratish' });
    expect(await create.isDisabled()).toBe(true);
    await dialog().getByLabel('Guruh nomi').fill('  Dizayn jamoasi  ');
    await dialog()
      .getByLabel(/^Mavzu/)
      .fill('   ');
    // Enter in a field submits as the button does.
    await dialog().getByLabel('Guruh nomi').press('Enter');
    await dialog().waitFor({ state: 'hidden', ...WAIT });
    const [created] = await answered('/chat/conversations', 1);
    expect(created?.body).toEqual({
      type: 'GROUP',
      title: 'Dizayn jamoasi',
      memberIds: ['u-dilnoza', 'u-vali'],
    });
    await expect.poll(() => selectedRow().textContent(), WAIT).toContain('Dizayn jamoasi');
  });

  it('a success after closing refreshes the list and selects nothing', async () => {
    await openDialog();
    await chooseTab('Guruh');
    await dialog().getByLabel('Guruh nomi').fill('Yangi loyiha');
    await standIn.script({ method: 'POST', path: '/chat/conversations', delayMs: 1_500 });
    await dialog().getByRole('button', { name: 'Guruh yaratish' }).click();
    await page.keyboard.press('Escape');
    await dialog().waitFor({ state: 'hidden', ...WAIT });
    await answered('/chat/conversations', 1);
    const row = page.locator('.conversation-row-title', { hasText: 'Yangi loyiha' });
    await row.waitFor(WAIT);
    expect(await selectedRow().count()).toBe(0);
    expect(await dialog().isVisible()).toBe(false);
  });
});

describe('a group whose answer was lost', () => {
  // The service made the group but its answer never came: pressed again, the viewer's
  // conversations are read first and the group found there is opened, not made twice.
  it('is made once when pressed again, and selected', async () => {
    await openDialog();
    await chooseTab('Guruh');
    await dialog().getByLabel('Guruh nomi').fill('Bahor safari');
    await standIn.script({ method: 'POST', path: '/chat/conversations', fail: 'answer' });
    const create = dialog().getByRole('button', { name: 'Guruh yaratish' });
    await create.click();
    await footerAlert().waitFor(WAIT);
    await create.click();
    await dialog().waitFor({ state: 'hidden', ...WAIT });
    await expect.poll(() => selectedRow().textContent(), WAIT).toContain('Bahor safari');
    expect(await posted('/chat/conversations')).toHaveLength(1);
    const rows = page.locator('.conversation-row-title', { hasText: 'Bahor safari' });
    expect(await rows.count()).toBe(1);
  });
});

describe('channel', () => {
  it('refuses a taken link name with the dialog kept and focus on the button', async () => {
    await openDialog();
    await chooseTab('Kanal');
    const slug = dialog().getByLabel('Kanal havolasi');
    await dialog().getByLabel('Kanal nomi').fill(' Tavlo kanali ');
    await slug.pressSequentially('#Ta');
    expect(await slug.inputValue()).toBe('ta');
    expect(await slug.getAttribute('aria-invalid')).toBe('true');
    await dialog()
      .getByText('3–30 belgi, harf bilan boshlansin; faqat a-z, 0-9, _ va -.')
      .waitFor(WAIT);
    const create = dialog().getByRole('button', { name: 'Kanal yaratish' });
    expect(await create.isDisabled()).toBe(true);
    await slug.pressSequentially('VLO');
    expect(await slug.inputValue()).toBe('tavlo');
    await create.click();
    await expect
      .poll(() => footerAlert().textContent(), WAIT)
      .toBe('Bu havola band. Boshqasini tanlang.');
    await expect.poll(focusedName, WAIT).toBe('Kanal yaratish');
    const [refused] = await answered('/chat/conversations', 1);
    expect(refused?.status).toBe(409);
    expect(refused?.body).toEqual({
      type: 'CHANNEL',
      title: 'Tavlo kanali',
      isPublic: true,
      slug: 'tavlo',
    });
  });

  it('creates a private channel without a link name', async () => {
    await openDialog();
    await chooseTab('Kanal');
    await dialog().getByLabel('Kanal nomi').fill('Oila xabarlari');
    await dialog().getByLabel('Kanal havolasi').fill('qoldiq');
    await dialog()
      .getByLabel(/^Ommaviy kanal/)
      .uncheck();
    expect(await dialog().getByLabel('Kanal havolasi').count()).toBe(0);
    await dialog()
      .getByLabel(/^Mavzu/)
      .fill(' Faqat oila uchun ');
    await dialog().getByRole('button', { name: 'Kanal yaratish' }).click();
    await dialog().waitFor({ state: 'hidden', ...WAIT });
    const [created] = await answered('/chat/conversations', 1);
    expect(created?.body).toEqual({
      type: 'CHANNEL',
      title: 'Oila xabarlari',
      topic: 'Faqat oila uchun',
      isPublic: false,
    });
    await expect.poll(() => selectedRow().textContent(), WAIT).toContain('Oila xabarlari');
  });

  it('reopens on the tab used last with an empty form and the public flag set', async () => {
    await openDialog();
    await chooseTab('Kanal');
    await dialog().getByLabel('Kanal nomi').fill('Qoralama');
    await dialog()
      .getByLabel(/^Ommaviy kanal/)
      .uncheck();
    await page.keyboard.press('Escape');
    await dialog().waitFor({ state: 'hidden', ...WAIT });
    await openDialog();
    expect(await tabButton('Kanal').getAttribute('aria-pressed')).toBe('true');
    expect(await dialog().getByLabel('Kanal nomi').inputValue()).toBe('');
    expect(
      await dialog()
        .getByLabel(/^Ommaviy kanal/)
        .isChecked(),
    ).toBe(true);
    expect(await dialog().getByLabel('Kanal havolasi').inputValue()).toBe('');
  });
});

describe('discovery', () => {
  const action = (name: string) => dialog().getByRole('button', { name, exact: true });

  it('offers Ochish to a member and Qo‘shilish to anyone else, and moves by keys', async () => {
    await openDialog();
    await chooseTab('Kashf etish');
    await action("Futbol yangiliklari: Qo'shilish").waitFor(WAIT);
    await action('Ob-havo Toshkent: Ochish').waitFor(WAIT);
    await region().getByText('12+ ta hamjamiyat').waitFor(WAIT);
    // Grouped as the browser's Uzbek number format groups it.
    const count = await page.evaluate(() => new Intl.NumberFormat('uz').format(128_940));
    await region().getByText(`Kanal · ${count} a'zo`, { exact: true }).waitFor(WAIT);

    await region().focus();
    await page.keyboard.press('ArrowDown');
    await expect.poll(focusedName, WAIT).toBe("Futbol yangiliklari: Qo'shilish");
    await page.keyboard.press('ArrowUp');
    await expect.poll(focusedName, WAIT).toBe("Futbol yangiliklari: Qo'shilish");
    await page.keyboard.press('Tab');
    await expect.poll(focusedName, WAIT).toBe("Ish o'rinlari Toshkent: Qo'shilish");
    await page.keyboard.press('End');
    await expect.poll(focusedName, WAIT).toBe("Python Oʻzbekiston: Qo'shilish");
    await page.keyboard.press('Shift+Tab');
    await expect.poll(focusedName, WAIT).toBe("Startap Oʻzbekiston: Qo'shilish");
    await page.keyboard.press('Home');
    await expect.poll(focusedName, WAIT).toBe("Futbol yangiliklari: Qo'shilish");

    await region().getByRole('button', { name: "Yana ko'rsatish" }).click();
    await region().getByText('24+ ta hamjamiyat').waitFor(WAIT);
    const pages = await standIn.requests('/chat/conversations/discover');
    expect(pages.map((entry) => entry.query)).toEqual([
      { scope: 'global', limit: '12' },
      { scope: 'global', limit: '12', cursor: '12' },
    ]);
  });

  it('opens a conversation the viewer is in without joining', async () => {
    await openDialog();
    await chooseTab('Kashf etish');
    await action('Ob-havo Toshkent: Ochish').click();
    await dialog().waitFor({ state: 'hidden', ...WAIT });
    expect(await posted('/chat/conversations/join')).toEqual([]);
    await expect.poll(() => selectedRow().textContent(), WAIT).toContain('Ob-havo Toshkent');
  });

  it('joins and selects; a join answered not joined fails in the footer', async () => {
    await openDialog();
    await chooseTab('Kashf etish');
    await standIn.script({
      method: 'POST',
      path: '/chat/conversations/join',
      status: 200,
      body: { data: { joined: false } },
    });
    await action("Futbol yangiliklari: Qo'shilish").click();
    await expect
      .poll(() => footerAlert().textContent(), WAIT)
      .toBe("Hamjamiyatga qo'shilib bo'lmadi");
    await expect.poll(focusedName, WAIT).toBe("Futbol yangiliklari: Qo'shilish");
    expect(await selectedRow().count()).toBe(0);

    await action("Futbol yangiliklari: Qo'shilish").click();
    await dialog().waitFor({ state: 'hidden', ...WAIT });
    const joins = await answered('/chat/conversations/join', 2);
    expect(joins.map((entry) => entry.body)).toEqual([
      { conversationId: 'c-pub-futbol' },
      { conversationId: 'c-pub-futbol' },
    ]);
    await expect.poll(() => selectedRow().textContent(), WAIT).toContain('Futbol yangiliklari');
  });
});

describe('accessibility', () => {
  it('has no serious findings on any tab', async () => {
    await openDialog();
    await searchField().fill('Dil');
    await personButton('Dilnoza Yusupova');
    expect(await blockingViolations(page)).toEqual([]);

    await chooseTab('Guruh');
    await searchField().fill('Mal');
    await (await personButton('Malika Tursunova')).click();
    expect(await blockingViolations(page)).toEqual([]);

    await chooseTab('Kanal');
    await dialog().getByLabel('Kanal havolasi').fill('ab');
    expect(await blockingViolations(page)).toEqual([]);

    await chooseTab('Kashf etish');
    await dialog().getByRole('button', { name: 'Ob-havo Toshkent: Ochish' }).waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await page.screenshot({ path: `${screenshots}discovery.png` });
  });
});
