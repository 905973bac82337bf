// The delivery console in Chromium: lists, filters and paging, a failed dashboard, and the
// accessibility scan with legend and inspector (harness: e2e/support/consoles-page.ts).
import { describe, expect, it } from 'vitest';
import { blockingViolations } from './support/axe';
import {
  control,
  dashboardRequests,
  enter,
  inspector,
  mapReady,
  page,
  sortedEntries,
  standIn,
  until,
  useConsolesPage,
  WAIT,
} from './support/consoles-page';

useConsolesPage();

describe('delivery console', () => {
  it('filters, searches, pages, and closes the inspector of an order a filter drops @clock', async () => {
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

  it('draws the couriers on one canvas and lists them for assistive technology', async () => {
    await enter('Yetkazish markazi');
    await mapReady();
    // The name is isolated in the text; the accessibility tree may drop the isolate marks.
    const ali = /^\u2068?Ali\u2069? — (bo'sh|band), /;
    await page
      .locator('canvas.operations-vehicle-layer li')
      .filter({ hasText: ali })
      .waitFor({ state: 'attached', ...WAIT });
    // The canvas's fallback list is what assistive technology reads for the vehicles.
    const cdp = await page.context().newCDPSession(page);
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const texts = nodes.map((node) => String(node.name?.value ?? ''));
    expect(texts.some((text) => ali.test(text))).toBe(true);
    await cdp.detach();
    // Painted, not only listed: an available courier's disc colour (near, mid or far) is on the
    // canvas. A worker may own the canvas, so its pixels are read from a copy of what it shows.
    await page.waitForFunction(
      () => {
        const canvas = document.querySelector<HTMLCanvasElement>('canvas.operations-vehicle-layer');
        const box = canvas?.getBoundingClientRect();
        if (!canvas || !box || box.width === 0) return false;
        const copy = document.createElement('canvas');
        copy.width = Math.round(box.width * devicePixelRatio);
        copy.height = Math.round(box.height * devicePixelRatio);
        const context = copy.getContext('2d', { willReadFrequently: true });
        if (!context) return false;
        context.drawImage(canvas, 0, 0, copy.width, copy.height);
        const discs = ['15,118,110,255', '8,145,178,255', '109,40,217,255'];
        const { data } = context.getImageData(0, 0, copy.width, copy.height);
        for (let index = 0; index < data.length; index += 4) {
          if (discs.includes(data.subarray(index, index + 4).join(','))) return true;
        }
        return false;
      },
      null,
      WAIT,
    );
    expect(await page.locator('canvas.operations-vehicle-layer').count()).toBe(1);
    // Chromium has offscreen canvases in workers: the page hands the canvas over, and can no
    // longer draw on it itself.
    const painter = await page.evaluate(() => {
      try {
        document
          .querySelector<HTMLCanvasElement>('canvas.operations-vehicle-layer')
          ?.getContext('2d');
        return 'page';
      } catch {
        return 'worker';
      }
    });
    expect(painter).toBe('worker');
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
