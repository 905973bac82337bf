// The discover page against the stand-in: what each section asks for, paging, the search, and
// the failure and empty states.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { CATALOGUE } from './stand-in/catalogue';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { openRailPage } from './support/rail-pages';
import { useSignedInPage } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/discover/', import.meta.url));
const WAIT = { timeout: 15_000 };

let page: Page;

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
});

async function openDiscover() {
  await page.goto(appUrl);
  await openRailPage(page, 'Kashf');
  await page.getByRole('heading', { name: 'Kashf', level: 1 }).waitFor(WAIT);
}

/** Waits until the stand-in has seen a request under `path` that `accept` takes. */
async function awaitRequest(
  path: string,
  accept: (query: Record<string, string>) => boolean = () => true,
) {
  await expect
    .poll(
      async () => (await standIn.requests(path)).filter((entry) => accept(entry.query)).length,
      WAIT,
    )
    .toBeGreaterThan(0);
  const matching = (await standIn.requests(path)).filter((entry) => accept(entry.query));
  return matching[matching.length - 1];
}

const card = (name: string) => page.locator('.discover-card', { hasText: name });
const section = (label: string) =>
  page.getByRole('group', { name: "Katalog bo'limlari" }).getByRole('button', { name: label });

describe('discover', () => {
  it('asks each section for its path, limit and sort and keeps them when going back', async () => {
    await openDiscover();
    await card('Non uyi').waitFor(WAIT);
    const first = await awaitRequest('/businesses');
    expect(first?.query).toEqual({ sort: 'popular', limit: '24' });
    await expect.poll(() => card('Chorsu somsaxonasi').textContent(), WAIT).toContain('4,3');
    await expect
      .poll(() => card('Bek sartaroshxonasi').textContent(), WAIT)
      .toContain("Manzilni bog'lanib aniqlang");
    await expect.poll(() => card('Chaqmoq choyxonasi').textContent(), WAIT).toContain('Yangi');

    await section('Bozor').click();
    await card("Xonatlas ko'ylak").waitFor(WAIT);
    const goods = await awaitRequest('/marketplace/listings');
    expect(goods?.query).toEqual({ sort: 'recommended', limit: '30' });

    await section('Ijara').click();
    await card('Chevrolet Cobalt').waitFor(WAIT);
    expect(await card('Chevrolet Cobalt').textContent()).toContain('/ day');
    const rentals = await awaitRequest('/rental/listings');
    expect(rentals?.query).toEqual({ sort: 'recommended', limit: '30' });

    // Going back shows the cached cards and never the loading state, which a page that lost its
    // cache would show for the five seconds the refetch is held. The grid draws the cards a pass
    // after the section changed, so they are waited for while the loading state is watched.
    await standIn.script({ path: '/businesses', delayMs: 5_000 });
    await section('Bizneslar').click();
    let loadingShown = false;
    await expect
      .poll(async () => {
        if ((await page.getByText('Katalog tayyorlanmoqda…').count()) > 0) loadingShown = true;
        return card('Non uyi').isVisible();
      }, WAIT)
      .toBe(true);
    expect(loadingShown).toBe(false);
    expect(await page.getByText('Katalog tayyorlanmoqda…').count()).toBe(0);
    await standIn.clearScripts();
  });

  it('sends a trimmed search, and none for blanks', async () => {
    await openDiscover();
    await card('Non uyi').waitFor(WAIT);
    const search = page.getByRole('searchbox', { name: 'Katalogdan qidirish' });
    await search.fill('   ');
    await search.fill(' non ');
    const asked = await awaitRequest('/businesses', (query) => 'q' in query);
    expect(asked?.query.q).toBe('non');
    const all = await standIn.requests('/businesses');
    expect(all.filter((entry) => 'q' in entry.query).map((entry) => entry.query.q)).toEqual([
      'non',
    ]);
    await expect.poll(() => card('Chorsu somsaxonasi').count(), WAIT).toBe(0);
    await card('Non uyi').waitFor(WAIT);

    await search.fill('hech narsa yoq');
    await page.getByText('Natija topilmadi').waitFor(WAIT);
    await page.getByText("Boshqa kalit so'z bilan izlab ko'ring.").waitFor(WAIT);
  });

  it('loads the next page with its cursor and keeps the first page when it fails', async () => {
    // A first page of three with a cursor, so there is a further page to fail and retry.
    await standIn.script({
      method: 'GET',
      path: '/businesses',
      status: 200,
      body: { data: { items: CATALOGUE.businesses.slice(0, 3), nextCursor: '3', hasMore: true } },
    });
    await openDiscover();
    await card('Non uyi').waitFor(WAIT);
    // The grid draws its first card alone to measure it, then the rest.
    await expect.poll(() => page.locator('.discover-card').count(), WAIT).toBe(3);

    // Enough failures to outlast the client's own retries of the page.
    await standIn.script({
      path: '/businesses',
      status: 500,
      body: { message: 'Xato', code: 'X' },
      times: 10,
    });
    await page.getByRole('button', { name: "Yana ko'rsatish" }).click();
    await awaitRequest('/businesses', (query) => query.cursor === '3');
    await page
      .getByRole('button', { name: "Yana ko'rsatish" })
      .and(page.locator(':enabled'))
      .waitFor({ timeout: 45_000 });
    await standIn.clearScripts();
    expect(await page.locator('.discover-card').count()).toBe(3);
    expect(await page.getByText("Katalogni yuklab bo'lmadi").count()).toBe(0);

    await page.getByRole('button', { name: "Yana ko'rsatish" }).click();
    await expect.poll(() => page.locator('.discover-card').count(), WAIT).toBe(7);
    expect(await blockingViolations(page)).toEqual([]);
  });

  it('reads "Narx kelishiladi" for a listing without a price and leaves out a broken one', async () => {
    const [withoutAmount, broken, kept] = CATALOGUE.marketplace;
    // The amount left out altogether.
    const noAmount = { ...withoutAmount?.price, tiyin: undefined };
    await standIn.script({
      method: 'GET',
      path: '/marketplace/listings',
      status: 200,
      body: {
        data: {
          items: [{ ...withoutAmount, price: noAmount }, { ...broken, title: null }, kept],
          nextCursor: null,
          hasMore: false,
        },
      },
    });
    const [hovli, ...rest] = CATALOGUE.rental;
    await standIn.script({
      method: 'GET',
      path: '/rental/listings',
      status: 200,
      body: {
        data: { items: [{ ...hovli, price: null }, ...rest], nextCursor: null, hasMore: false },
      },
    });
    await openDiscover();
    await section('Bozor').click();
    await expect
      .poll(() => card(withoutAmount?.title ?? '').textContent(), WAIT)
      .toContain('Narx kelishiladi');
    await card(kept?.title ?? '').waitFor(WAIT);
    expect(await page.locator('.discover-card').count()).toBe(2);
    expect(await page.getByText("Katalogni yuklab bo'lmadi").count()).toBe(0);

    await section('Ijara').click();
    await expect
      .poll(() => card(hovli?.title ?? '').textContent(), WAIT)
      .toContain('Narx kelishiladi');
    // One card was waited on; the grid may draw the others in a later pass.
    await expect
      .poll(() => page.locator('.discover-card').count(), WAIT)
      .toBe(CATALOGUE.rental.length);
  });

  it('shows the failed first load and retries it', async () => {
    await standIn.script({
      path: '/businesses',
      status: 500,
      body: { message: 'Xato', code: 'X' },
      times: 10,
    });
    await openDiscover();
    await page.getByText("Katalogni yuklab bo'lmadi").waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await standIn.clearScripts();
    await page.getByRole('button', { name: 'Qayta urinish' }).click();
    await card('Non uyi').waitFor(WAIT);
  });
});
