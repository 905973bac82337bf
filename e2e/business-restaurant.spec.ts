// The business day of the built client against the stand-in, in Tashkent's time zone on a fixed
// Monday: the restaurant's board, switches and menu, and the cover's upload.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { expectExactlyOne, watchRequests } from './support/exactly-one';
import { BARBER, CAFE, expectAccessible, useBusinessDay } from './support/business-day-page';

const standIn = standInFromEnvironment();
const screenshots = fileURLToPath(new URL('../test-results/business-restaurant/', import.meta.url));
const { openBusinessAt, requests, arrived } = useBusinessDay(screenshots, standIn);

// A 1×1 PNG: the upload is a real picture.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

describe('restaurant', () => {
  it('turns the restaurant console on for a business without one @clock', async () => {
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

  it('shows the lanes, accepts with 25 minutes and filters the history @clock', async () => {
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
    const sent = watchRequests(page);
    await board
      .getByRole('article', { name: '#A101 · Madina Yusupova' })
      .getByRole('button', { name: 'Boshlash' })
      .click();
    // The acceptance's toast may still be up, so the request itself is waited for; a second
    // start would still be on its way when the first one's answer moves the order on.
    await arrived('/food/orders/fo-a101/preparing', 'POST');
    await board
      .getByRole('article', { name: '#A101 · Madina Yusupova' })
      .getByRole('button', { name: 'Tayyor' })
      .waitFor();
    await expectExactlyOne(
      () => requests('/food/orders/fo-a101/preparing', 'POST'),
      () => sent.settled('/food/orders/fo-a101/preparing'),
    );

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

  it('retries a failed pause, switches a dish out of stock and adds a dish @clock', async () => {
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

  it('uploads a picture and makes it the first of the gallery @clock', async () => {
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

  it('refuses a PDF before uploading anything @clock', async () => {
    const page = await openBusinessAt('Chilonzor Barber', 'Sozlamalar');
    await page.getByLabel('Muqova rasmi').setInputFiles({
      name: 'menyu.pdf',
      mimeType: 'application/pdf',
      buffer: Buffer.from('%PDF-1.4'),
    });
    await page.getByText('JPEG, PNG, WebP yoki HEIC rasm tanlang.').waitFor();
    expect(await requests('/media/uploads', 'POST')).toHaveLength(0);
  });

  it('cancels a slow upload and saves nothing @clock', async () => {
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

  it('saves again after a failed save without a second upload @clock', async () => {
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

  it('shows the running upload after leaving the settings and coming back @clock', async () => {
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
