// The delivery and taxi consoles in Chromium, entered from the business picker, against the
// stand-in's dashboards and actions, with the maps over the stand-in's fake Maps script.
import type { Browser, Dialog, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { LoggedRequest } from './stand-in/control-routes';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { launchBrowser } from './support/browser';
import { serveTestPages, type TestPages } from './support/pages';

const standIn = standInFromEnvironment();
const WAIT = { timeout: 20_000 };
const LOAD = { timeout: 180_000 };
const MAPS_SCRIPT = 'https://maps.googleapis.com/maps/api/js';

let pages: TestPages;
let browser: Browser;
let page: Page;
let openPage: Page | null = null;

async function control<T>(method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${standIn.url}/__control${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return ((await response.json()) as { data: T }).data;
}

beforeAll(async () => {
  pages = await serveTestPages(standIn.url);
  browser = await launchBrowser();
}, 200_000);

afterAll(async () => {
  await browser.close();
  await pages.close();
});

beforeEach(async () => {
  await standIn.reset();
  await openPage?.close();
  page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  openPage = page;
  await page.route(`${MAPS_SCRIPT}*`, async (route) => {
    const query = new URL(route.request().url()).search;
    const answer = await fetch(`${standIn.url}/maps/api/js${query}`);
    await route.fulfill({
      status: answer.status,
      contentType: 'text/javascript; charset=utf-8',
      body: await answer.text(),
    });
  });
  await page.goto(`${pages.url}/consoles.html`, LOAD);
  await page.waitForFunction(() => window.tavloConsoles?.ready === true, null, LOAD);
  const { tokens, user } = await standIn.createSession();
  await page.evaluate(([stored, viewer]) => window.tavloConsoles?.begin(stored, viewer), [
    tokens,
    { ...user, operationsRole: 'BOTH' as const },
  ] as const);
}, 200_000);

async function enter(card: 'Yetkazish markazi' | 'Taksi dispetcher markazi') {
  await page.getByRole('button', { name: new RegExp(card) }).click();
  await page.locator('.delivery-order-card').first().waitFor(WAIT);
}

async function dashboardRequests(kind: 'delivery' | 'taxi'): Promise<LoggedRequest[]> {
  return standIn.requests(`/operations/${kind}/dashboard`);
}

async function mapReady() {
  await page.waitForFunction(
    () => document.querySelector('[role="application"]')?.getAttribute('aria-busy') === 'false',
    null,
    WAIT,
  );
}

const sortedEntries = (query: Record<string, string>) =>
  JSON.stringify(Object.entries(query).sort(([a], [b]) => a.localeCompare(b)));

/** Waits until `check` holds, asking again after each animation frame's worth of time. */
async function until(check: () => Promise<boolean>, timeoutMs = WAIT.timeout) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error('the condition did not hold in time');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

const inspector = (name: string) => page.getByRole('complementary', { name });
const toast = (text: string) => page.getByText(text, { exact: true }).first().waitFor(WAIT);

describe('delivery console', () => {
  it('filters, searches, pages, and closes the inspector of an order a filter drops', async () => {
    await enter('Yetkazish markazi');
    expect((await dashboardRequests('delivery'))[0]?.query).toEqual({
      filter: 'LIVE',
      limit: '50',
    });
    await mapReady();
    await page.getByRole('button', { name: 'DL-4821 buyurtmasini ochish' }).waitFor(WAIT);

    const issues = page.getByRole('navigation', { name: 'Buyurtma filtri' }).getByRole('button', {
      name: /Muammolar/,
    });
    expect(await issues.textContent()).toBe('Muammolar1');

    await page.locator('.delivery-order-card', { hasText: 'DL-4821' }).click();
    await inspector('Buyurtma tafsilotlari').getByText('DL-4821').waitFor(WAIT);

    await page.getByRole('combobox', { name: "Holat bo'yicha filtrlash" }).selectOption('ASSIGNED');
    await page.locator('.delivery-order-card', { hasText: 'DL-4823' }).waitFor(WAIT);
    expect(await inspector('Buyurtma tafsilotlari').count()).toBe(0);
    await page.getByRole('complementary', { name: 'Xarita belgilari' }).waitFor(WAIT);

    await page.getByRole('searchbox', { name: 'Buyurtmani qidirish' }).fill('  Rayhon ');
    await page.waitForFunction(
      () => document.querySelectorAll('.delivery-order-card').length === 1,
      null,
      WAIT,
    );
    await until(async () =>
      (await dashboardRequests('delivery')).some(
        (request) =>
          sortedEntries(request.query) ===
          sortedEntries({ filter: 'LIVE', search: 'Rayhon', status: 'ASSIGNED', limit: '50' }),
      ),
    );
    await page.getByRole('button', { name: 'Qidiruvni tozalash' }).click();
    await page.getByRole('combobox', { name: "Holat bo'yicha filtrlash" }).selectOption('');

    // A world of more than one page: the next one asks with the cursor.
    await control('POST', '/consoles/grow', { vehicles: 120 });
    await page.getByRole('button', { name: "Ma'lumotlarni yangilash" }).click();
    const more = page.getByRole('button', { name: "Yana buyurtmalarni ko'rsatish" });
    await more.waitFor(WAIT);
    await more.click();
    await page.getByText('64 ta buyurtma').waitFor(WAIT);
    const cursors = (await dashboardRequests('delivery')).map((request) => request.query.cursor);
    expect(cursors).toContain('50');
  });

  it('assigns the nearest courier, follows a busy one, releases, redispatches and settles an issue', async () => {
    await enter('Yetkazish markazi');
    await page.locator('.delivery-order-card', { hasText: 'DL-4821' }).click();
    const panel = inspector('Buyurtma tafsilotlari');
    const choice = panel.getByRole('combobox', { name: 'Kuryerni tanlash' });
    await choice.waitFor(WAIT);
    const chosenText = () =>
      choice.evaluate((select: HTMLSelectElement) => select.selectedOptions[0]?.textContent ?? '');
    expect(await chosenText()).toBe('Ali · 850 m · 01A123BC');

    // The nearest courier turns busy: the choice moves to the next nearest.
    await control('POST', '/consoles/availability', { id: 'courier-ali', isAvailable: false });
    await page.getByRole('button', { name: "Ma'lumotlarni yangilash" }).click();
    await page.waitForFunction(
      () =>
        document
          .querySelector<HTMLSelectElement>('select[aria-label="Kuryerni tanlash"]')
          ?.selectedOptions[0]?.textContent.startsWith('Bekzod') === true,
      null,
      WAIT,
    );
    await control('POST', '/consoles/availability', { id: 'courier-ali', isAvailable: true });
    await page.getByRole('button', { name: "Ma'lumotlarni yangilash" }).click();
    // A chosen courier that is still a candidate stays chosen.
    await page.waitForFunction(
      () => document.querySelectorAll('select[aria-label="Kuryerni tanlash"] option').length === 3,
      null,
      WAIT,
    );
    expect(await chosenText()).toMatch(/^Bekzod/);
    await choice.selectOption('courier-ali');

    await panel.getByRole('button', { name: 'Yaqin kuryerlarga qayta yuborish' }).click();
    await toast('3 ta yaqin kuryerga yuborildi');

    await panel.getByRole('button', { name: 'Biriktirish' }).click();
    await toast('Kuryer buyurtmaga biriktirildi');
    await panel.locator('.delivery-current-courier').getByText('Ali').waitFor(WAIT);
    const assigned = await standIn.requests('/operations/delivery/orders/order-dl-4821/assign');
    expect(assigned[0]?.body).toEqual({ driverId: 'courier-ali' });

    await panel.getByRole('button', { name: "Kuryerni bo'shatish" }).click();
    await toast('Kuryer buyurtmadan olindi');
    await choice.waitFor(WAIT);

    // An issue through its states.
    await page.locator('.delivery-order-card', { hasText: 'DL-4822' }).click();
    await panel.getByText('DL-4822').waitFor(WAIT);
    await panel
      .getByRole('textbox', { name: 'Operator izohi' })
      .fill('  Restoranga qo‘ng‘iroq qilindi ');
    await panel.getByRole('button', { name: 'Qabul qilish' }).click();
    await panel.getByText("Ko'rib chiqilmoqda").waitFor(WAIT);
    await panel.getByRole('button', { name: 'Hal qilindi' }).click();
    await panel.getByText('Operator: Restoranga qo‘ng‘iroq qilindi').waitFor(WAIT);
    const changes = await standIn.requests('/operations/delivery/orders/order-dl-4822/issues/');
    expect(changes.map((request) => request.body)).toEqual([
      { status: 'UNDER_REVIEW', notes: 'Restoranga qo‘ng‘iroq qilindi' },
      { status: 'RESOLVED', notes: 'Restoranga qo‘ng‘iroq qilindi' },
    ]);
    await page.getByRole('button', { name: "Ma'lumotlarni yangilash" }).click();
    await page.waitForFunction(
      () =>
        document.querySelector('nav[aria-label="Buyurtma filtri"] .operations-filter-badge') ===
        null,
      null,
      WAIT,
    );
  });

  it('shows a failed dashboard over old data and keeps the map', async () => {
    await enter('Yetkazish markazi');
    await mapReady();
    await standIn.script({ path: '/operations/delivery/dashboard', status: 500, times: 10 });
    await page.getByRole('button', { name: "Ma'lumotlarni yangilash" }).click();
    await page.getByText('Buyurtmalar ochilmadi').waitFor({ timeout: 60_000 });
    expect(await page.getByRole('button', { name: 'DL-4821 buyurtmasini ochish' }).count()).toBe(1);
    await standIn.clearScripts();
    await page.getByRole('button', { name: 'Qayta urinish' }).click();
    await page.locator('.delivery-order-card').first().waitFor(WAIT);
  });

  it('picks points on the map, survives a failing geocoder, and opens a created order', async () => {
    await enter('Yetkazish markazi');
    await page.getByRole('button', { name: 'Yangi buyurtma' }).click();
    await page.getByRole('complementary', { name: 'Yangi buyurtma' }).waitFor(WAIT);
    await mapReady();
    await page.getByRole('button', { name: 'Tanlash' }).first().click();
    await page.locator('[data-pick-mode="pickup"]').waitFor(WAIT);
    await page.evaluate(() => window.__fakeGoogleMaps?.clickMap(41.3111, 69.2797));
    await page.waitForFunction(
      () =>
        document.querySelector<HTMLInputElement>('#dispatcher-point-pickup')?.value ===
        "Sag'bon ko'chasi 12, Olmazor tumani, Toshkent",
      null,
      WAIT,
    );
    expect(await page.locator('[data-pick-mode]').count()).toBe(0);

    await page.evaluate(() => {
      const knobs = window.__fakeGoogleMaps?.knobs as { geocode?: string } | undefined;
      if (knobs) knobs.geocode = 'fail';
    });
    await page.getByRole('button', { name: 'Tanlash' }).nth(1).click();
    await page.evaluate(() => window.__fakeGoogleMaps?.clickMap(41.2919, 69.2867));
    await toast("Bu nuqtaning manzilini Google orqali aniqlab bo'lmadi");
    await expect(page.locator('#dispatcher-point-dropoff').inputValue()).resolves.toBe(
      '41.291900, 69.286700',
    );
    await page.locator('[data-pick-mode="dropoff"]').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);

    const phone = page.getByPlaceholder('+998 90 123 45 67');
    await phone.fill('998901234567');
    await page.getByRole('button', { name: /Dilnoza Yusupova/ }).click();
    await page.getByLabel('Qabul qiluvchi', { exact: true }).fill('Sardor Rashidov');
    await page.getByLabel('Qabul qiluvchi telefoni').fill('998935554433');
    await page.getByRole('button', { name: 'Buyurtma yaratish' }).click();
    await inspector('Buyurtma tafsilotlari')
      .getByText(/^DL-51/)
      .waitFor(WAIT);
  });

  it('has no serious accessibility findings with legend and inspector', async () => {
    await enter('Yetkazish markazi');
    await mapReady();
    expect(await blockingViolations(page)).toEqual([]);
    await page.locator('.delivery-order-card', { hasText: 'DL-4822' }).click();
    await inspector('Buyurtma tafsilotlari').getByText('Taomlar · 3').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await page.getByRole('button', { name: 'Bizneslar', exact: true }).click();
    await page.getByRole('heading', { name: 'Biznes', exact: true }).waitFor(WAIT);
  });
});

describe('taxi console', () => {
  it('drives a trip on, cancels only when confirmed, and shows offers and fare', async () => {
    await enter('Taksi dispetcher markazi');
    await mapReady();
    expect((await dashboardRequests('taxi'))[0]?.query).toEqual({ filter: 'LIVE', limit: '50' });
    const searching = page.locator('.taxi-trip-card', { hasText: 'TX-7301' });
    expect(await searching.textContent()).toContain('2 taklif faol');

    await searching.click();
    const panel = inspector('Safar tafsilotlari');
    await panel.getByText('Takliflar · 2').waitFor(WAIT);
    expect(await panel.locator('.taxi-offers').textContent()).toContain('2 daq');
    expect(await panel.locator('.taxi-offers').textContent()).toContain('ETA —');
    expect(await panel.locator('.taxi-fare-lines').innerText()).toContain('Bazaviy');
    expect(await panel.locator('.taxi-fare-lines').innerText()).toContain("Yo'q");
    expect(await panel.getByText("1 yo'lovchi").count()).toBe(1);

    // Taking the chosen driver off the queue: the choice falls to the next nearest.
    const choice = panel.getByRole('combobox', { name: 'Haydovchini tanlash' });
    const first = await choice.evaluate(
      (select: HTMLSelectElement) => select.selectedOptions[0]?.value ?? '',
    );
    expect(first).toBe('driver-rustam');
    await panel.getByRole('button', { name: 'Tanlangan haydovchini navbatdan chiqarish' }).click();
    await toast('Haydovchi navbatdan chiqarildi');
    await page.waitForFunction(
      () =>
        document.querySelector<HTMLSelectElement>('select[aria-label="Haydovchini tanlash"]')
          ?.value === 'driver-dilshod',
      null,
      WAIT,
    );

    // Cancel: a short reason keeps the button off; a dismissed confirmation sends nothing.
    const reason = panel.getByRole('textbox', { name: 'Safarni bekor qilish sababi' });
    const cancel = panel.getByRole('button', { name: 'Safarni bekor qilish' });
    await reason.fill('  ab ');
    expect(await cancel.isDisabled()).toBe(true);
    await reason.fill('Mijoz safarni bekor qildi');
    const asked: string[] = [];
    const answer = (accept: boolean) => (dialog: Dialog) => {
      asked.push(dialog.message());
      void (accept ? dialog.accept() : dialog.dismiss());
    };
    page.once('dialog', answer(false));
    await cancel.click();
    expect(await standIn.requests('/operations/taxi/trips/trip-tx-7301/cancel')).toEqual([]);
    page.once('dialog', answer(true));
    await cancel.click();
    await toast("Safar bekor qilindi va haydovchi bo'shatildi");
    expect(asked).toEqual([
      "Safarni bekor qilib, haydovchini bo'shatasizmi?",
      "Safarni bekor qilib, haydovchini bo'shatasizmi?",
    ]);
    const sent = await standIn.requests('/operations/taxi/trips/trip-tx-7301/cancel');
    expect(sent.map((request) => request.body)).toEqual([{ note: 'Mijoz safarni bekor qildi' }]);

    // Progress of an assigned trip, in the table's order.
    await page
      .getByRole('navigation', { name: 'Safar filtri' })
      .getByRole('button', { name: 'Barchasi' })
      .click();
    await page.locator('.taxi-trip-card', { hasText: 'TX-7302' }).click();
    await panel.getByText('TX-7302').waitFor(WAIT);
    await panel.getByRole('button', { name: 'Yetib keldi' }).click();
    await toast('Safar holati: Haydovchi yetib keldi');
    const progress = panel.locator('.taxi-progress-control button');
    await panel.getByRole('button', { name: 'Safarni boshlash' }).waitFor(WAIT);
    expect(await progress.allTextContents()).toEqual(['Safarni boshlash', "Yo'lovchi chiqmadi"]);
    await panel.getByRole('button', { name: 'Safarni boshlash' }).click();
    await toast('Safar holati: Safarda');
    expect(await blockingViolations(page)).toEqual([]);
    await page.getByRole('button', { name: 'Bizneslar', exact: true }).click();
    await page.getByRole('heading', { name: 'Biznes', exact: true }).waitFor(WAIT);
  });
});
