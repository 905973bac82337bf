// The operations maps and the dispatcher's composer in Chromium, in a harness host: the installed
// Maps loader runs against the stand-in's fake Maps script, and the composer against the
// stand-in's dispatcher desk.
import type { Browser, Page, Request } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { OperationsHarness } from './pages/operations';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { launchBrowser } from './support/browser';
import { MAPS_SCRIPT, routeMapsScriptToStandIn } from './support/maps-script';
import { serveTestPages, type TestPages } from './support/pages';
import { watchRequests } from './support/exactly-one';

const standIn = standInFromEnvironment();
const WAIT = { timeout: 20_000 };
const LOAD = { timeout: 180_000 };

let pages: TestPages;
let browser: Browser;
let page: Page;
let openPage: Page | null = null;
let seen: string[] = [];

async function control<T>(method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${standIn.url}/__control${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return ((await response.json()) as { data: T }).data;
}

interface Records {
  trips: { code: string; nonce: string | null; body: Record<string, unknown> }[];
  orders: { nonce: string | null; body: Record<string, unknown> }[];
  places: string[];
}

type HostChange = Parameters<OperationsHarness['setHost']>[0];

async function setHost(change: HostChange) {
  await page.evaluate((next) => {
    window.tavloOperations?.setHost(next);
  }, change);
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
  page = await browser.newPage();
  openPage = page;
  seen = [];
  page.on('request', (request: Request) => {
    seen.push(request.url());
  });
  await routeMapsScriptToStandIn(page, standIn.url);
  await page.goto(`${pages.url}/operations.html`, LOAD);
  await page.waitForFunction(() => window.tavloOperations?.state != null, null, LOAD);
  const { tokens } = await standIn.createSession();
  await page.evaluate((stored) => window.tavloOperations?.begin(stored), tokens);
}, 200_000);

// The Maps script and the modules of the lazy map chunks, by the names they are requested under.
const MAP_RELATED =
  /maps\.googleapis|delivery-operations-map|use-operations-(map|road-route)|map-styles|route-plan/;

describe('operations map', () => {
  it('loads nothing map-related before a map is shown, then the Maps script with its settings', async () => {
    await page.getByText('Xarita yopiq').waitFor(WAIT);
    expect(seen.filter((url) => MAP_RELATED.test(url))).toEqual([]);

    await setHost({ mapShown: true });
    const map = page.getByRole('application', {
      name: 'Yetkazish buyurtmalari va kuryerlar Google xaritasi',
    });
    // The first map shown has the test server prepare the lazy map chunk's modules.
    await map.waitFor(LOAD);
    await page.waitForFunction(
      () => document.querySelector('[role="application"]')?.getAttribute('aria-busy') === 'false',
      null,
      WAIT,
    );
    const [request] = await control<{ query: Record<string, string> }[]>('GET', '/maps/requests');
    expect(request?.query).toMatchObject({
      key: 'test-maps-key',
      v: 'quarterly',
      language: 'uz',
      region: 'UZ',
      libraries: 'maps',
    });
    expect(seen.some((url) => url.startsWith(MAPS_SCRIPT))).toBe(true);

    // Markers, then a selection with its road route.
    const pin = page.getByRole('button', { name: 'DL-4821 buyurtmasini ochish' });
    await pin.waitFor(WAIT);
    await expect(
      page
        .locator('.operations-subject-pin', {
          has: page.getByRole('button', { name: 'DL-4822 buyurtmasini ochish' }),
        })
        .textContent(),
    ).resolves.toContain('!1');
    await pin.click();
    await page.getByTitle("Qabul qiluvchi: Temir yo'l vokzali, Mirobod tumani").waitFor(WAIT);
    await page.waitForFunction(
      () => (window.__fakeGoogleMaps?.latest()?.polylines.length ?? 0) === 2,
      null,
      WAIT,
    );
    const routes = await page.evaluate(() => window.__fakeGoogleMaps?.routeRequests.length);
    expect(routes).toBe(1);
    expect(await blockingViolations(page)).toEqual([]);
  });

  it('reports a pick on the map to the host as a draft point', async () => {
    await setHost({ mapShown: true, composing: true });
    await page.waitForFunction(
      () => document.querySelector('[role="application"]')?.getAttribute('aria-busy') === 'false',
      null,
      WAIT,
    );
    await page.getByRole('button', { name: 'Tanlash' }).first().click();
    await page.locator('[data-pick-mode="pickup"]').waitFor(WAIT);
    await page.evaluate(() => window.__fakeGoogleMaps?.clickMap(41.3111, 69.2797));
    await page.locator('.operations-draft-pin.pickup').waitFor(WAIT);
    await expect(page.locator('#dispatcher-point-pickup').inputValue()).resolves.toBe(
      'Xaritadan: 41.3111, 69.2797',
    );
    expect(await page.locator('[data-pick-mode]').count()).toBe(0);
  });

  it('shows the load error when the script fails three times', async () => {
    await control('PUT', '/maps/knobs', { failLoads: 3 });
    await setHost({ mapShown: true });
    await page.getByRole('alert').getByText('Xarita ochilmadi').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await page.getByRole('button', { name: 'Qayta urinish' }).click();
    await page.getByRole('button', { name: 'DL-4821 buyurtmasini ochish' }).waitFor(WAIT);
  });
  it('says at once that the key was refused', async () => {
    await control('PUT', '/maps/knobs', { rejectKey: true });
    await setHost({ mapShown: true });
    await page
      .getByRole('alert')
      .getByText('Google Maps kaliti bu ilova uchun ruxsat etilmagan', { exact: false })
      .waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
  });

  it('stays busy while the tiles are withheld, and is ready once they load', async () => {
    await control('PUT', '/maps/knobs', { withholdTiles: true });
    await setHost({ mapShown: true });
    const map = page.locator('[role="application"]');
    await map.waitFor(WAIT);
    await page.waitForFunction(() => window.__fakeGoogleMaps?.latest() != null, null, WAIT);
    expect(await map.getAttribute('aria-busy')).toBe('true');
    expect(await blockingViolations(page)).toEqual([]);
    await page.evaluate(() => {
      window.__fakeGoogleMaps?.emitTilesLoaded();
    });
    await page.waitForFunction(
      () => document.querySelector('[role="application"]')?.getAttribute('aria-busy') === 'false',
      null,
      WAIT,
    );
  });
});

describe('dispatcher order composer', () => {
  async function open(kind: 'taxi' | 'delivery') {
    await setHost({ composing: true, kind });
    await page.getByRole('complementary', { name: 'Yangi buyurtma' }).waitFor(WAIT);
  }

  async function chooseDilnoza() {
    const phone = page.getByPlaceholder('+998 90 123 45 67');
    // Too short to look up: only the full number is asked for.
    await phone.fill('9989');
    await phone.fill('998901234567');
    await page.getByRole('button', { name: /Dilnoza Yusupova/ }).click();
    await page.getByText('14 ta tarix').waitFor(WAIT);
  }

  /**
   * A taxi trip from Dilnoza's home that the service stores while its answer is lost (a dropped
   * connection would be sent again by the browser itself, so the loss is an error answer after
   * the commit); gives the records with that one trip.
   */
  async function dilnozaTripWithItsAnswerLost(): Promise<Records> {
    await open('taxi');
    await chooseDilnoza();
    await page
      .locator('.dispatcher-location-suggestions li')
      .first()
      .getByRole('button', { name: 'A' })
      .click();
    await control('POST', '/dispatch/lose-answers', { mode: '500' });
    const sent = watchRequests(page);
    await page.getByRole('button', { name: 'Buyurtma yaratish' }).click();
    await page.getByText('Ichki xatolik').waitFor(WAIT);
    // What would send a second trip has run and been answered before the store is read.
    await sent.settled('/operations/taxi/trips');
    const stored = await control<Records>('GET', '/dispatch/records');
    expect(stored.trips).toHaveLength(1);
    return stored;
  }

  it('creates one taxi trip without B although the first answer is lost @clock', async () => {
    await open('taxi');
    await chooseDilnoza();
    const lookups = await standIn.requests('/operations/dispatcher/callers');
    expect(lookups.map((request) => request.query.phone)).not.toContain('9989');
    await page
      .locator('.dispatcher-location-suggestions li')
      .first()
      .getByRole('button', { name: 'A' })
      .click();
    await expect(page.locator('#dispatcher-point-pickup').inputValue()).resolves.toBe(
      'Chilonzor 9-kvartal, 12-uy, Toshkent',
    );
    expect(await blockingViolations(page)).toEqual([]);

    await control('POST', '/dispatch/lose-answers', { mode: '500' });
    const create = page.getByRole('button', { name: 'Buyurtma yaratish' });
    await create.click();
    await page.getByText('Ichki xatolik').waitFor(WAIT);
    await create.click();
    await page.getByText(/buyurtmasi yaratildi/).waitFor(WAIT);

    const records = await control<Records>('GET', '/dispatch/records');
    expect(records.trips).toHaveLength(1);
    const sent = await standIn.requests('/operations/taxi/trips');
    expect(sent).toHaveLength(2);
    const [first, second] = sent.map((request) => request.body as Record<string, unknown>);
    expect(second?.clientNonce).toBe(first?.clientNonce);
    expect(first).not.toHaveProperty('dropoff');
    expect(first).toMatchObject({
      callerPhone: '998901234567',
      contactPhone: '998901234567',
      pickup: { title: 'Uy', address: 'Chilonzor 9-kvartal, 12-uy, Toshkent' },
      vehicleClass: 'ECONOMY',
      passengerCount: 1,
      allowOffers: true,
    });

    // A new opening makes a new nonce.
    await open('taxi');
    await chooseDilnoza();
    await page.getByRole('button', { name: 'Buyurtma yaratish' }).click();
    // The first trip's notice may have gone by now: the second is told apart by its code.
    await page
      .getByText(/buyurtmasi yaratildi/)
      .filter({ hasNotText: records.trips[0]?.code ?? '' })
      .waitFor(WAIT);
    const after = await control<Records>('GET', '/dispatch/records');
    expect(after.trips).toHaveLength(2);
    expect(after.trips[1]?.nonce).not.toBe(first?.clientNonce);
  });

  it("gives another caller's order its own nonce after a timed-out attempt for Dilnoza", async () => {
    await dilnozaTripWithItsAnswerLost();

    // Closed, opened again with the draft's pickup, and created for Sardor instead.
    await page.getByRole('button', { name: 'Yopish' }).click();
    await open('taxi');
    const phone = page.getByPlaceholder('+998 90 123 45 67');
    await phone.fill('998935554433');
    await page.getByRole('button', { name: /Sardor Rashidov/ }).click();
    await page.getByRole('button', { name: 'Buyurtma yaratish' }).click();
    await page.getByText(/buyurtmasi yaratildi/).waitFor(WAIT);

    const records = await control<Records>('GET', '/dispatch/records');
    expect(records.trips.map((trip) => trip.body.callerPhone)).toEqual([
      '998901234567',
      '998935554433',
    ]);
    expect(records.trips[1]?.nonce).not.toBe(records.trips[0]?.nonce);
    // Sardor is told of his own trip, not of Dilnoza's.
    await page.getByText(`${records.trips[1]?.code ?? '?'} buyurtmasi yaratildi`).waitFor(WAIT);
  });

  it('places a taxi trip corrected after a lost answer once, keeping the correction with a note', async () => {
    const stored = await dilnozaTripWithItsAnswerLost();
    const create = page.getByRole('button', { name: 'Buyurtma yaratish' });

    // Two more passengers, told after the first answer was lost.
    const passengers = page.getByLabel("Yo'lovchilar");
    await passengers.fill('3');
    await create.click();
    const note = `Buyurtmaning avvalgi varianti yaratildi: ${stored.trips[0]?.code ?? '?'}. Tuzatishingiz shu yerda: uni yangi buyurtma sifatida yaratishingiz mumkin.`;
    await page.getByRole('status').getByText(note, { exact: true }).waitFor(WAIT);
    expect(await passengers.inputValue()).toBe('3');
    const sent = await standIn.requests('/operations/taxi/trips');
    expect(sent).toHaveLength(2);
    const [first, again] = sent.map((request) => request.body as Record<string, unknown>);
    expect(again).toMatchObject({ clientNonce: first?.clientNonce, passengerCount: 3 });
    const records = await control<Records>('GET', '/dispatch/records');
    expect(records.trips).toHaveLength(1);
    expect(records.trips[0]?.body).toMatchObject({ passengerCount: 1 });
  });

  it('saves and deletes a place, and creates one delivery order after a 500 @clock', async () => {
    await open('delivery');
    await chooseDilnoza();
    const create = page.getByRole('button', { name: 'Buyurtma yaratish' });
    await page
      .locator('.dispatcher-place-list li', { hasText: 'Chorsu bozori' })
      .getByRole('button', { name: 'A' })
      .click();
    await page
      .locator('.dispatcher-location-suggestions li')
      .nth(1)
      .getByRole('button', { name: 'B' })
      .click();
    await page.getByPlaceholder('Joy nomi').fill('Ishxona');
    await page.getByLabel('Saqlanadigan nuqta').selectOption('dropoff');
    await page.getByRole('button', { name: 'Saqlash' }).click();
    await page.getByText('Ishxona tezkor joylarga saqlandi').waitFor(WAIT);
    await page.getByRole('button', { name: "Ishxona joyini o'chirish" }).click();
    await page.getByText("Tezkor joy o'chirildi").waitFor(WAIT);
    expect((await control<Records>('GET', '/dispatch/records')).places).not.toContain('Ishxona');

    expect(await create.isDisabled()).toBe(true);
    await page.getByPlaceholder('Ism').fill('Olim Qodirov');
    expect(await create.isDisabled()).toBe(true);
    await page.getByPlaceholder('+998...').fill('+998935554433');
    expect(await create.isDisabled()).toBe(false);

    await control('POST', '/dispatch/lose-answers', { mode: '500' });
    await create.click();
    await page.getByText('Ichki xatolik').waitFor(WAIT);
    await create.click();
    await page.getByText(/buyurtmasi yaratildi/).waitFor(WAIT);
    const records = await control<Records>('GET', '/dispatch/records');
    expect(records.orders).toHaveLength(1);
    expect(records.orders[0]?.body).toMatchObject({
      pickup: { title: 'Chorsu bozori', savedPlaceId: 'place-chorsu' },
      senderName: 'Dilnoza Yusupova',
      senderPhone: '998901234567',
      recipientName: 'Olim Qodirov',
      recipientPhone: '+998935554433',
      parcelSize: 'SMALL',
    });
  });
});
