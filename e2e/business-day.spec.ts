// The business day of the built client against the stand-in, in Tashkent's time zone on a fixed
// Monday: the appointments console (actions, days, filters, bookings, the 50-record page), the live
// queue, the restaurant's board, switches and menu, and the cover's upload.
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import type { LoggedRequest } from './stand-in/control-context';
import { blockingViolations } from './support/axe';
import { builtClientContext } from './support/built-client';
import { installFakeShell } from './support/fake-shell';
import { openRailPage } from './support/rail-pages';
import { useSuiteBrowser } from './support/suite-browser';
import { isolatedText } from '../web/kit/isolated-text';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/business-day/', import.meta.url));
const browser = useSuiteBrowser(screenshots);

const BARBER = 'b-barber';
const CAFE = 'b-lavash';
const TODAY = '2026-03-02';
// 10:00 in Tashkent on a Monday, when the barber shop is open.
const NOW = new Date(`${TODAY}T10:00:00+05:00`);
// A 1×1 PNG: the upload is a real picture.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

let context: BrowserContext | undefined;

afterEach(async () => {
  await context?.close();
  context = undefined;
});

async function openBusinessAt(
  name: string,
  section: string,
  prepare: () => Promise<unknown> = () => Promise.resolve(),
  now: Date = NOW,
): Promise<Page> {
  await standIn.reset();
  await standIn.setQueueToday(TODAY);
  await prepare();
  context = await builtClientContext(browser(), standIn.url, { timezoneId: 'Asia/Tashkent' });
  // Generous: each step waits on a client and a stand-in sharing a loaded machine.
  context.setDefaultTimeout(30_000);
  const { tokens } = await standIn.createSession();
  await installFakeShell(context, { storedSession: JSON.stringify(tokens) });
  const page = await context.newPage();
  await page.clock.install({ time: now });
  await page.goto(appUrl);
  await openRailPage(page, 'Biznes');
  await page.getByRole('button', { name: new RegExp(name) }).click();
  await page.getByRole('heading', { level: 1, name }).waitFor();
  await page
    .getByRole('navigation', { name: 'Biznes boshqaruvi' })
    .getByRole('button', { name: new RegExp(`^${section}`) })
    .click();
  return page;
}

async function expectAccessible(page: Page, what: string): Promise<void> {
  expect(await blockingViolations(page), what).toEqual([]);
}

/** The `method` requests under `pathPrefix` logged so far: for what the page already showed. */
async function requests(pathPrefix: string, method: string) {
  return (await standIn.requests(pathPrefix)).filter((request) => request.method === method);
}

/**
 * The `method` requests under `pathPrefix` that `match`, once at least one has arrived: for a
 * request the page may still be sending when the test asks.
 */
function arrived(
  pathPrefix: string,
  method: string,
  match: (request: LoggedRequest) => boolean = () => true,
): Promise<LoggedRequest[]> {
  return standIn.waitForRequests(
    pathPrefix,
    (request) => request.method === method && match(request),
  );
}

const card = (page: Page, name: string) =>
  page.getByRole('article', { name: new RegExp(`^${name} · `) });

describe('appointments console', () => {
  it('moves records through their actions, leaving a card unchanged after a failure', async () => {
    const page = await openBusinessAt('Chilonzor Barber', 'Qabul va navbat');
    const console_ = page.getByRole('region', { name: 'Qabul va navbat' });
    await console_.getByText('6 / 6 qabul').waitFor();
    await expectAccessible(page, 'appointments console');

    const farruh = card(page, 'Farruh Nazarov');
    expect(await farruh.getByRole('button').allTextContents()).toEqual([
      'Tasdiqlash',
      'Kelmadi',
      'Bekor qilish',
    ]);
    await farruh.getByRole('button', { name: 'Tasdiqlash' }).click();
    await page.getByText('Qabul holati yangilandi').waitFor();
    await page.getByRole('article', { name: 'Farruh Nazarov · Tasdiqlangan' }).waitFor();

    await card(page, 'Sherzod Mahmudov').getByRole('button', { name: 'Kelmadi' }).click();
    await page.getByRole('article', { name: 'Sherzod Mahmudov · Kelmadi' }).waitFor();
    const actions = (await requests('/appointments/', 'POST')).map((request) => request.path);
    expect(actions.at(-2)).toMatch(/\/appointments\/ap-2026-03-02-1\/confirm$/);
    expect(actions.at(-1)).toMatch(/\/appointments\/ap-2026-03-02-0\/no-show$/);
    expect((await requests('/appointments/', 'POST')).at(-1)?.body).toEqual({});
    // A finished record offers no action row.
    expect(await card(page, 'Akmal Tojiyev').getByRole('button').count()).toBe(0);

    await standIn.script({
      method: 'POST',
      path: '/appointments/*/*',
      status: 500,
      body: { message: 'Xato', code: 'INTERNAL' },
    });
    await card(page, 'Ulug‘bek Karimov').getByRole('button', { name: 'Boshlash' }).click();
    await page.getByText("Qabul holatini o'zgartirib bo'lmadi").waitFor();
    await page.getByRole('article', { name: 'Ulug‘bek Karimov · Tasdiqlangan' }).waitFor();
    expect(
      await card(page, 'Ulug‘bek Karimov').getByRole('button', { name: 'Boshlash' }).isEnabled(),
    ).toBe(true);
  });

  it('steps through days, filters by status, staff and search, and clears', async () => {
    const page = await openBusinessAt('Chilonzor Barber', 'Qabul va navbat');
    const console_ = page.getByRole('region', { name: 'Qabul va navbat' });
    await console_.getByText('6 / 6 qabul').waitFor();
    expect(await console_.getByRole('button', { name: 'Bugun' }).count()).toBe(0);
    await console_.getByRole('button', { name: 'Keyingi kun' }).click();
    expect(await console_.getByLabel('Qabul sanasi').inputValue()).toBe('2026-03-03');
    await console_.getByRole('button', { name: 'Bugun' }).click();
    expect(await console_.getByLabel('Qabul sanasi').inputValue()).toBe(TODAY);
    await console_.getByRole('button', { name: 'Oldingi kun' }).click();
    expect(await console_.getByLabel('Qabul sanasi').inputValue()).toBe('2026-03-01');
    // Each day shown is asked for; the last one's request may still be on its way.
    for (const date of [TODAY, '2026-03-03', '2026-03-01']) {
      await arrived('/appointments', 'GET', (request) => request.query.date === date);
    }
    await console_.getByRole('button', { name: 'Bugun' }).click();

    const filters = console_.getByRole('group', { name: 'Qabul filtri' });
    await filters.getByRole('button', { name: 'Yakunlangan' }).click();
    await console_.getByText('1 / 6 qabul').waitFor();
    await filters.getByRole('button', { name: 'Bekor / kelmadi' }).click();
    await console_.getByText('1 / 6 qabul').waitFor();
    await card(page, 'Rustam Saidov').waitFor();
    await filters.getByRole('button', { name: 'Hammasi' }).click();

    await console_
      .getByLabel("Mutaxassis bo'yicha filtrlash")
      .selectOption({ label: 'Birikmagan' });
    await console_.getByText('1 / 6 qabul').waitFor();
    await card(page, 'Doniyor Ismoilov').waitFor();
    await console_.getByRole('button', { name: 'Tozalash' }).click();
    await console_.getByText('6 / 6 qabul').waitFor();

    const search = console_.getByLabel('Qabullar orasidan qidirish');
    await search.fill('234002');
    await console_.getByText('1 / 6 qabul').waitFor();
    await card(page, 'Farruh Nazarov').waitFor();
    await search.fill('qwerty');
    await console_.getByText('Mos qabul topilmadi').waitFor();
    await console_.getByRole('button', { name: 'Filtrlarni tozalash' }).click();
    await console_.getByText('6 / 6 qabul').waitFor();
  });

  it('moves a console left on today to the new day at midnight, and keeps another day', async () => {
    const lateEvening = new Date(`${TODAY}T23:59:00+05:00`);
    const page = await openBusinessAt(
      'Chilonzor Barber',
      'Qabul va navbat',
      undefined,
      lateEvening,
    );
    const console_ = page.getByRole('region', { name: 'Qabul va navbat' });
    const date = console_.getByLabel('Qabul sanasi');
    await console_.getByText('6 / 6 qabul').waitFor();
    expect(await date.inputValue()).toBe(TODAY);
    await page.clock.fastForward('01:30');
    await expect.poll(() => date.inputValue(), { timeout: 30_000 }).toBe('2026-03-03');
    await arrived('/appointments', 'GET', (request) => request.query.date === '2026-03-03');
    expect(await console_.getByRole('button', { name: 'Bugun' }).count()).toBe(0);

    // A day chosen by hand stays past the next midnight; "Bugun" then leads to the new day.
    await console_.getByRole('button', { name: 'Oldingi kun' }).click();
    expect(await date.inputValue()).toBe(TODAY);
    await page.clock.fastForward('24:00:00');
    await console_.getByRole('button', { name: 'Bugun' }).waitFor();
    expect(await date.inputValue()).toBe(TODAY);
    await console_.getByRole('button', { name: 'Bugun' }).click();
    expect(await date.inputValue()).toBe('2026-03-04');
  });

  it('books a phoned-in customer into a free slot', async () => {
    const page = await openBusinessAt('Chilonzor Barber', 'Qabul va navbat');
    await page.getByRole('button', { name: 'Yangi qabul' }).click();
    const dialog = page.getByRole('dialog', { name: 'Yangi qabul' });
    await dialog.waitFor();
    await dialog.getByRole('button', { name: '09:00' }).waitFor();
    await dialog.getByLabel('Ism va familiya').fill('  Kamron Xudoyberdiyev ');
    await dialog.getByLabel('Telefon raqami').fill('90 123 45 6');
    await dialog.getByRole('button', { name: '09:00' }).click();
    const submit = dialog.getByRole('button', { name: 'Qabulni yaratish' });
    expect(await submit.isDisabled()).toBe(true);
    await dialog.getByLabel('Telefon raqami').fill('+998 90 123 45 67');
    expect(await submit.isEnabled()).toBe(true);
    await expectAccessible(page, 'booking dialog');

    // Another service clears the slot, reloads the slots and drops staff who do not give it.
    // Names in the options are isolated, so an override in one cannot reorder the rest.
    await dialog
      .getByLabel('Mutaxassis')
      .selectOption({ label: `${isolatedText('Sardor Qodirov')} · ${isolatedText('Barber')}` });
    await dialog
      .getByLabel('Xizmat')
      .selectOption({ label: `${isolatedText('Soqol olish')} · 30 daq.` });
    expect(await submit.isDisabled()).toBe(true);
    await dialog.getByText('Tanlanmagan').waitFor();
    expect(await dialog.getByLabel('Mutaxassis').inputValue()).toBe('');
    const staff = await dialog.getByLabel('Mutaxassis').locator('option').allTextContents();
    expect(staff).toEqual([
      'Avtomatik tanlash',
      `${isolatedText('Javlon Ergashev')} · ${isolatedText('Katta barber')}`,
      isolatedText('Bobur Aliyev'),
    ]);
    // The beard's slots are asked for today (a 12:00 button may still be the haircut's).
    await arrived(
      `/businesses/${BARBER}/availability`,
      'GET',
      (request) => request.query.date === TODAY && request.query.serviceId === 's-beard',
    );
    await dialog.getByRole('button', { name: '12:00' }).click();
    await dialog.getByLabel('Izoh').fill('  Birinchi marta keladi ');
    await submit.click();
    await page.getByText('Kamron Xudoyberdiyev qabulga yozildi').waitFor();
    const sent = (await requests(`/businesses/${BARBER}/appointments`, 'POST')).at(-1)?.body;
    expect(sent).toEqual({
      customerName: 'Kamron Xudoyberdiyev',
      customerPhone: '998901234567',
      serviceId: 's-beard',
      note: 'Birinchi marta keladi',
      startsAt: '2026-03-02T07:00:00.000Z',
    });
    await card(page, 'Kamron Xudoyberdiyev').waitFor();
  });

  it('shows the first 50 records of a crowded day and asks for no further page', async () => {
    const page = await openBusinessAt('Chilonzor Barber', 'Qabul va navbat', () =>
      standIn.crowdDay(BARBER, '2026-03-04', 60),
    );
    const console_ = page.getByRole('region', { name: 'Qabul va navbat' });
    await console_.getByLabel('Qabul sanasi').fill('2026-03-04');
    await console_.getByText('50 / 50 qabul').waitFor();
    const asks = (await requests('/appointments', 'GET')).filter(
      (request) => request.query.date === '2026-03-04',
    );
    expect(asks.every((request) => request.query.cursor === undefined)).toBe(true);
  });
});

describe('queue', () => {
  it('calls the next customer, then hears nobody waits, and a walk-in from another desk', async () => {
    const page = await openBusinessAt('Chilonzor Barber', 'Qabul va navbat');
    const bar = page.getByRole('region', { name: 'Jonli navbat boshqaruvi' });
    await bar.getByText('N5').waitFor();
    await expectAccessible(page, 'queue');
    const callNext = bar.getByRole('button', { name: 'Keyingisini chaqirish' });
    await callNext.click();
    await page.getByText('N7 navbat chaqirildi').waitFor();
    await bar.getByText('N7').waitFor();
    await page.waitForFunction(() =>
      [...document.querySelectorAll('button')].some(
        (button) => button.textContent === 'Keyingisini chaqirish' && button.disabled,
      ),
    );

    await standIn.script({
      method: 'POST',
      path: `/businesses/${BARBER}/queue/next`,
      status: 200,
      body: { data: null },
    });
    await standIn.addWalkIn(BARBER, 'Abdulla Qodiriy');
    await page.clock.fastForward(15_000);
    await callNext.waitFor();
    await page.waitForFunction(() =>
      [...document.querySelectorAll('button')].some(
        (button) => button.textContent === 'Keyingisini chaqirish' && !button.disabled,
      ),
    );
    await callNext.click();
    await page.getByText("Kutayotgan mijoz yo'q").waitFor();
  });

  it('closes and opens the queue without a refetch, and gives a ticket only while open', async () => {
    const page = await openBusinessAt('Chilonzor Barber', 'Qabul va navbat');
    const bar = page.getByRole('region', { name: 'Jonli navbat boshqaruvi' });
    await bar.getByRole('button', { name: 'Qabulni yopish' }).click();
    await page.getByText('Navbat yopildi').waitFor();
    await bar.getByRole('button', { name: 'Qabulni ochish' }).waitFor();

    await page.getByRole('button', { name: "Navbatga qo'shish" }).first().click();
    const dialog = page.getByRole('dialog', { name: 'Navbatga qo’shish' });
    await dialog.getByText('Navbat yopiq').waitFor();
    await dialog.getByLabel('Ism va familiya').fill('Malika Saidova');
    await dialog.getByLabel('Telefon raqami').fill('+998 93 555 10 20');
    const submit = dialog.getByRole('button', { name: "Navbatga qo'shish" });
    expect(await submit.isDisabled()).toBe(true);
    await dialog.getByRole('button', { name: 'Bekor qilish' }).click();
    await dialog.waitFor({ state: 'detached' });

    await bar.getByRole('button', { name: 'Qabulni ochish' }).click();
    await page.getByText('Navbat ochildi').waitFor();
    await page.getByRole('button', { name: "Navbatga qo'shish" }).first().click();
    await dialog.getByText('Navbat ochiq').waitFor();
    await dialog.getByText('N2').waitFor();
    await expectAccessible(page, 'queue dialog');
    await dialog.getByLabel('Ism va familiya').fill('Malika Saidova');
    await dialog.getByLabel('Telefon raqami').fill('+998 93 555 10 20');
    await submit.click();
    await page.getByText("Malika Saidova N8 navbatga qo'shildi").waitFor();
    await card(page, 'Malika Saidova').getByText('N8').waitFor();
  });

  it.each([
    ['Lavash Markaz', true, false],
    ['Shifo Oilaviy Klinikasi', false, true],
  ])('shows %s only the parts of its booking mode', async (name, queue, appointments) => {
    const page = await openBusinessAt(name, 'Qabul va navbat');
    await page.getByRole('region', { name: 'Qabul va navbat' }).getByText('0 / 0 qabul').waitFor();
    const count = async (label: string) =>
      page
        .getByRole('region', { name: 'Qabul va navbat' })
        .getByRole('button', { name: label, exact: true })
        .count();
    expect(await count("Navbatga qo'shish")).toBe(queue ? 1 : 0);
    expect(await count('Yangi qabul')).toBe(appointments ? 1 : 0);
    expect(await page.getByText('Navbat kutmoqda').count()).toBe(queue ? 1 : 0);
  });
});

describe('restaurant', () => {
  it('turns the restaurant console on for a business without one', async () => {
    const page = await openBusinessAt('Lavash Markaz', 'Restoran', () =>
      standIn.removeFoodVenue(CAFE),
    );
    await page.getByText('Biznesingizni restoran konsoliga ulang').waitFor();
    await expectAccessible(page, 'restaurant onboarding');
    await page.getByRole('button', { name: 'Restoran rejimini yoqish' }).click();
    await page.getByText('Restoran boshqaruvi yoqildi').waitFor();
    await page.getByText('TAVLO FOOD / KITCHEN').waitFor();
    expect((await requests(`/food/venues/${CAFE}`, 'PUT')).at(-1)?.body).toEqual({
      isListed: true,
      acceptsDelivery: true,
      acceptsPickup: true,
    });
  });

  it('shows the lanes, accepts with 25 minutes and filters the history', async () => {
    const page = await openBusinessAt('Lavash Markaz', 'Restoran');
    const board = page.getByRole('region', { name: "Buyurtmalar ro'yxati" });
    const lane = (title: string) => board.getByRole('region', { name: title, exact: true });
    await lane('Yangi').getByRole('article').first().waitFor();
    expect(await lane('Yangi').getByRole('article').count()).toBe(2);
    expect(await lane('Oshxonada').getByRole('article').count()).toBe(2);
    expect(await lane('Tayyor').getByRole('article').count()).toBe(1);
    await expectAccessible(page, 'order board');

    const order = board.getByRole('article', { name: '#A101 · Madina Yusupova' });
    expect(await order.getByRole('button').allTextContents()).toEqual(['Qabul qilish']);
    await order.getByRole('button', { name: 'Qabul qilish' }).click();
    await page.getByText('Buyurtma yangilandi').waitFor();
    await lane('Oshxonada').getByRole('article', { name: '#A101 · Madina Yusupova' }).waitFor();
    const accepted = (await requests('/food/orders/fo-a101/accept', 'POST')).at(-1);
    expect(accepted?.body).toEqual({ prepTimeMinutes: 25 });
    await board
      .getByRole('article', { name: '#A101 · Madina Yusupova' })
      .getByRole('button', { name: 'Boshlash' })
      .click();
    // The acceptance's toast may still be up, so the request itself is waited for.
    await arrived('/food/orders/fo-a101/preparing', 'POST');
    await board
      .getByRole('article', { name: '#A101 · Madina Yusupova' })
      .getByRole('button', { name: 'Tayyor' })
      .waitFor();
    expect(await requests('/food/orders/fo-a101/preparing', 'POST')).toHaveLength(1);

    await board.getByRole('button', { name: 'Yakunlangan' }).click();
    await board.getByRole('article', { name: '#A090 · Bobur Toshmatov' }).waitFor();
    expect(await board.getByRole('article').getByRole('button').count()).toBe(0);
    await board.getByRole('button', { name: 'Bekor qilingan' }).click();
    await board.getByRole('article', { name: '#A088 · Kamola Ergasheva' }).waitFor();
    const statuses = (await requests(`/food/venues/${CAFE}/orders`, 'GET')).map(
      (request) => request.query.status,
    );
    expect(statuses).toEqual(
      expect.arrayContaining([
        'PENDING,ACCEPTED,PREPARING,READY',
        'COMPLETED',
        'CANCELLED,REJECTED,EXPIRED',
      ]),
    );
  });

  it('retries a failed pause, switches a dish out of stock and adds a dish', async () => {
    const page = await openBusinessAt('Lavash Markaz', 'Restoran');
    await standIn.script({
      method: 'PUT',
      path: `/food/venues/${CAFE}/accepting`,
      status: 500,
      body: { message: 'Xato', code: 'INTERNAL' },
    });
    await page.getByRole('button', { name: "Buyurtma qabul qilishni pauzaga qo'yish" }).click();
    await page.getByText('Holat saqlanmadi.').waitFor();
    await page.getByText('Buyurtma olinmoqda').waitFor();
    await page
      .locator('[data-operation-id="accepting"]')
      .getByRole('button', { name: 'Qayta urinish' })
      .click();
    await page.getByText('Holat saqlandi').waitFor();
    await page.getByText('Qabul pauzada').waitFor();
    const bodies = (await requests(`/food/venues/${CAFE}/accepting`, 'PUT')).map(
      (request) => request.body,
    );
    expect(bodies).toEqual([{ isAcceptingOrders: false }, { isAcceptingOrders: false }]);

    await page.getByRole('button', { name: 'Menyu', exact: true }).click();
    const menu = page.getByRole('region', { name: 'Restoran menyusi' });
    await menu.getByRole('region', { name: 'Issiq taomlar' }).waitFor();
    await menu.getByRole('region', { name: 'Ichimliklar' }).waitFor();
    await expectAccessible(page, 'menu');
    const lavash = menu.getByRole('switch', { name: 'Tandir lavash: mavjudlik' });
    expect(await lavash.textContent()).toBe('Bor');
    await lavash.click();
    await menu.getByText('Mavjudlik saqlandi').waitFor();
    expect(await lavash.textContent()).toBe("Yo'q");
    expect(
      (await requests(`/food/venues/${CAFE}/menu/dish-lavash/stock`, 'PUT')).at(-1)?.body,
    ).toEqual({
      inStock: false,
    });
    const ayron = menu.getByRole('switch', { name: 'Ayron: mavjudlik' });
    expect(await ayron.isDisabled()).toBe(true);
    await menu.getByText("Taom menyuda o'chirilgan.").waitFor();

    await page.getByRole('button', { name: "Taom qo'shish" }).click();
    const dialog = page.getByRole('dialog', { name: 'Yangi taom' });
    await dialog.getByLabel('Nomi').fill(' Qovurma lag‘mon ');
    await dialog.getByLabel("Bo'lim").fill('Issiq taomlar');
    await dialog.getByLabel("Narx (so'm)").fill('0');
    await dialog.getByRole('button', { name: "Menyuga qo'shish" }).click();
    expect(await requests(`/food/venues/${CAFE}/menu`, 'POST')).toHaveLength(0);
    await expectAccessible(page, 'add dish dialog');
    await dialog.getByLabel("Narx (so'm)").fill('45000');
    await dialog.getByRole('button', { name: "Menyuga qo'shish" }).click();
    await page.getByText("Taom menyuga qo'shildi").waitFor();
    await menu.getByText('Qovurma lag‘mon').waitFor();
    expect((await requests(`/food/venues/${CAFE}/menu`, 'POST')).at(-1)?.body).toEqual({
      name: 'Qovurma lag‘mon',
      section: 'Issiq taomlar',
      priceTiyin: 4_500_000,
      isAvailable: true,
    });
  });
});

describe('business cover', () => {
  const choose = async (page: Page, name = 'muqova.png') => {
    await page
      .getByLabel('Muqova rasmi')
      .setInputFiles({ name, mimeType: 'image/png', buffer: PNG });
  };

  it('uploads a picture and makes it the first of the gallery', async () => {
    const page = await openBusinessAt('Chilonzor Barber', 'Sozlamalar');
    const cover = page.locator('[data-operation-id="cover"]');
    await cover.getByText('Muqova va media').waitFor();
    await expectAccessible(page, 'cover');
    await choose(page);
    await cover.getByText('Muqova yangilandi').waitFor();
    const patch = (await requests(`/businesses/${BARBER}`, 'PATCH')).at(-1)?.body as {
      mediaIds: string[];
    };
    expect(patch.mediaIds).toHaveLength(2);
    expect(patch.mediaIds[1]).toBe('media-barber-cover');
  });

  it('refuses a PDF before uploading anything', async () => {
    const page = await openBusinessAt('Chilonzor Barber', 'Sozlamalar');
    await page.getByLabel('Muqova rasmi').setInputFiles({
      name: 'menyu.pdf',
      mimeType: 'application/pdf',
      buffer: Buffer.from('%PDF-1.4'),
    });
    await page.getByText('JPEG, PNG, WebP yoki HEIC rasm tanlang.').waitFor();
    expect(await requests('/media/uploads', 'POST')).toHaveLength(0);
  });

  it('cancels a slow upload and saves nothing', async () => {
    const page = await openBusinessAt('Chilonzor Barber', 'Sozlamalar');
    const cover = page.locator('[data-operation-id="cover"]');
    // Slower than any click: the upload is still running when it is cancelled.
    await standIn.script({ method: 'POST', path: '/media/uploads', delayMs: 30_000 });
    await choose(page);
    await cover.getByText('Rasm yuklanmoqda…').waitFor();
    await cover.getByRole('button', { name: 'Yuklashni bekor qilish' }).click();
    await cover.getByText('Yuklash bekor qilindi.').waitFor();
    expect(await cover.getByRole('button', { name: 'Qayta urinish' }).count()).toBe(0);
    expect(await requests(`/businesses/${BARBER}`, 'PATCH')).toHaveLength(0);
  });

  it('saves again after a failed save without a second upload', async () => {
    const page = await openBusinessAt('Chilonzor Barber', 'Sozlamalar');
    const cover = page.locator('[data-operation-id="cover"]');
    await standIn.script({
      method: 'PATCH',
      path: `/businesses/${BARBER}`,
      status: 500,
      body: { message: 'Xato', code: 'INTERNAL' },
    });
    await choose(page);
    await cover.getByText('Rasm yuklandi, lekin muqova saqlanmadi.').waitFor();
    await cover.getByRole('button', { name: 'Qayta urinish' }).click();
    await cover.getByText('Muqova yangilandi').waitFor();
    expect(await requests('/media/uploads', 'POST')).toHaveLength(1);
    expect(await requests(`/businesses/${BARBER}`, 'PATCH')).toHaveLength(2);
  });

  it('shows the running upload after leaving the settings and coming back', async () => {
    const page = await openBusinessAt('Chilonzor Barber', 'Sozlamalar');
    // Held long enough to leave and come back while it runs on a loaded machine.
    const uploadMs = 15_000;
    await standIn.script({ method: 'POST', path: '/media/uploads', delayMs: uploadMs });
    await choose(page);
    const cover = page.locator('[data-operation-id="cover"]');
    await cover.getByText('Rasm yuklanmoqda…').waitFor();
    const tabs = page.getByRole('navigation', { name: 'Biznes boshqaruvi' });
    await tabs.getByRole('button', { name: 'Xizmatlar', exact: true }).click();
    await page.getByRole('heading', { name: 'Xizmatlar' }).waitFor();
    await tabs.getByRole('button', { name: 'Sozlamalar', exact: true }).click();
    await cover.getByRole('button', { name: 'Yuklashni bekor qilish' }).waitFor();
    await cover.getByText('muqova.png').waitFor();
    await cover.getByText('Muqova yangilandi').waitFor({ timeout: uploadMs + 30_000 });
  });
});
