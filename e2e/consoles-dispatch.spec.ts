// The delivery console's dispatching in Chromium: courier choice and assignment, issues, and an
// order composed on the map (harness: e2e/support/consoles-page.ts).
import { describe, expect, it } from 'vitest';
import { blockingViolations } from './support/axe';
import { expectExactlyOne, watchRequests } from './support/exactly-one';
import {
  control,
  enter,
  inspector,
  mapReady,
  page,
  standIn,
  toast,
  useConsolesPage,
  WAIT,
} from './support/consoles-page';

useConsolesPage();

describe('delivery console', () => {
  it('assigns the nearest courier, follows a busy one, releases, redispatches and settles an issue @clock', async () => {
    await enter('Yetkazish markazi');
    await page.locator('.delivery-order-card', { hasText: 'DL-4821' }).click();
    const panel = inspector('Buyurtma tafsilotlari');
    const choice = panel.getByRole('combobox', { name: 'Kuryerni tanlash' });
    await choice.waitFor(WAIT);
    const chosenText = () =>
      choice.evaluate((select: HTMLSelectElement) => select.selectedOptions[0]?.textContent ?? '');
    // The courier's name is isolated in the option, so an override in it reorders nothing else.
    expect(await chosenText()).toBe('\u2068Ali\u2069 · 850 m · 01A123BC');

    // The nearest courier turns busy: the choice moves to the next nearest.
    await control('POST', '/consoles/availability', { id: 'courier-ali', isAvailable: false });
    await page.getByRole('button', { name: "Ma'lumotlarni yangilash" }).click();
    await page.waitForFunction(
      () =>
        document
          .querySelector<HTMLSelectElement>('select[aria-label="Kuryerni tanlash"]')
          ?.selectedOptions[0]?.textContent.startsWith('\u2068Bekzod') === true,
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
    expect(await chosenText()).toMatch(/^\u2068Bekzod/);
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

  it('places an order corrected after a lost answer once, keeping the correction with a note', async () => {
    await enter('Yetkazish markazi');
    await page.getByRole('button', { name: 'Yangi buyurtma' }).click();
    const composer = page.getByRole('complementary', { name: 'Yangi buyurtma' });
    await composer.waitFor(WAIT);
    await mapReady();
    for (const [index, field] of [
      [0, '#dispatcher-point-pickup'],
      [1, '#dispatcher-point-dropoff'],
    ] as const) {
      await page.getByRole('button', { name: 'Tanlash' }).nth(index).click();
      await page.evaluate(() => window.__fakeGoogleMaps?.clickMap(41.3111, 69.2797));
      await page.waitForFunction(
        (selector) =>
          document.querySelector<HTMLInputElement>(selector)?.value.startsWith("Sag'bon"),
        field,
        WAIT,
      );
    }
    await page.getByPlaceholder('+998 90 123 45 67').fill('998901234567');
    await page.getByRole('button', { name: /Dilnoza Yusupova/ }).click();
    const recipient = page.getByLabel('Qabul qiluvchi', { exact: true });
    await recipient.fill('Sardor');
    await page.getByLabel('Qabul qiluvchi telefoni').fill('998935554433');

    // The service makes the order, and its answer is cut.
    await standIn.script({ method: 'POST', path: '/operations/delivery/orders', fail: 'answer' });
    const create = page.getByRole('button', { name: 'Buyurtma yaratish' });
    await create.click();
    const isPost = (request: { method: string; path: string }) =>
      request.method === 'POST' && request.path === '/operations/delivery/orders';
    await standIn.waitForRequests('/operations/delivery/orders', (request) => isPost(request));
    await page.waitForFunction(
      () =>
        [...document.querySelectorAll('button')].some(
          (button) =>
            button.textContent.includes('Buyurtma yaratish') &&
            !button.disabled &&
            button.getAttribute('aria-busy') === 'false',
        ),
      null,
      WAIT,
    );

    await recipient.fill('Sardor Rashidov');
    await create.click();
    await composer
      .getByRole('status')
      .getByText(
        /^Buyurtmaning avvalgi varianti yaratildi: DL-51\d+\. Tuzatishingiz shu yerda: uni yangi buyurtma sifatida yaratishingiz mumkin\.$/,
      )
      .waitFor(WAIT);
    expect(await recipient.inputValue()).toBe('Sardor Rashidov');
    const posted = (await standIn.requests('/operations/delivery/orders')).filter(isPost);
    expect(posted).toHaveLength(2);
    const [first, again] = posted.map(
      (request) => request.body as { clientNonce: string; recipientName: string },
    );
    expect(again?.clientNonce).toBe(first?.clientNonce);
    expect(again?.recipientName).toBe('Sardor Rashidov');
    // What landed is in the list, once: counted only once the refreshed list has come, since the
    // list before the refresh may already show the first card.
    const sent = watchRequests(page);
    await page.getByRole('button', { name: "Ma'lumotlarni yangilash" }).click();
    const made = page.locator('.delivery-order-card', { hasText: /DL-51\d+/ });
    await expectExactlyOne(
      () => made.all(),
      () => sent.settled('/operations/delivery/orders'),
    );
  });

  it('holds the order while the drop-off is still looked up after the pickup answered', async () => {
    await enter('Yetkazish markazi');
    await page.getByRole('button', { name: 'Yangi buyurtma' }).click();
    await page.getByRole('complementary', { name: 'Yangi buyurtma' }).waitFor(WAIT);
    await mapReady();
    await page.getByPlaceholder('+998 90 123 45 67').fill('998901234567');
    await page.getByRole('button', { name: /Dilnoza Yusupova/ }).click();
    await page.getByLabel('Qabul qiluvchi', { exact: true }).fill('Sardor Rashidov');
    await page.getByLabel('Qabul qiluvchi telefoni').fill('998935554433');

    await page.evaluate(() => {
      const knobs = window.__fakeGoogleMaps?.knobs as { geocode?: string } | undefined;
      if (knobs) knobs.geocode = 'hold';
    });
    await page.getByRole('button', { name: 'Tanlash' }).first().click();
    await page.locator('[data-pick-mode="pickup"]').waitFor(WAIT);
    await page.evaluate(() => window.__fakeGoogleMaps?.clickMap(41.3111, 69.2797));
    // The pickup's button reads "Xaritani bosing" while its pick mode waits for the answer.
    await page.getByRole('button', { name: 'Tanlash' }).click();
    await page.locator('[data-pick-mode="dropoff"]').waitFor(WAIT);
    await page.evaluate(() => window.__fakeGoogleMaps?.clickMap(41.2919, 69.2867));
    await page.waitForFunction(
      () => window.__fakeGoogleMaps?.heldGeocodes.length === 2,
      null,
      WAIT,
    );

    // The pickup answers first; the drop-off still shows its coordinates.
    await page.evaluate(() => window.__fakeGoogleMaps?.heldGeocodes[0]?.release('found'));
    await page.waitForFunction(
      () =>
        document.querySelector<HTMLInputElement>('#dispatcher-point-pickup')?.value ===
        "Sag'bon ko'chasi 12, Olmazor tumani, Toshkent",
      null,
      WAIT,
    );
    const create = page.getByRole('button', { name: 'Buyurtma yaratish' });
    expect(await create.isDisabled()).toBe(true);
    await expect(page.locator('#dispatcher-point-dropoff').inputValue()).resolves.toBe(
      '41.291900, 69.286700',
    );

    await page.evaluate(() => window.__fakeGoogleMaps?.heldGeocodes[1]?.release('found'));
    await page.waitForFunction(
      () =>
        document.querySelector<HTMLInputElement>('#dispatcher-point-dropoff')?.value ===
        "Sag'bon ko'chasi 12, Olmazor tumani, Toshkent",
      null,
      WAIT,
    );
    await create.click();
    await inspector('Buyurtma tafsilotlari')
      .getByText(/^DL-51/)
      .waitFor(WAIT);
    const posted = await standIn.waitForRequests(
      '/operations/delivery/orders',
      (request) => request.method === 'POST' && request.path === '/operations/delivery/orders',
    );
    expect(posted.map((request) => (request.body as { dropoff: unknown }).dropoff)).toEqual([
      expect.objectContaining({ address: "Sag'bon ko'chasi 12, Olmazor tumani, Toshkent" }),
    ]);
  });
});
