// The business workspace of the built client against the stand-in, in Tashkent's time zone: the
// picker per operations role, search, creation, a food business's tabs, the overview's figures, a
// business removed at the service, the settings forms and the services and team catalogue.
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import type { OperationsRole } from '../web/service/types';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { builtClientContext } from './support/built-client';
import { installFakeShell } from './support/fake-shell';
import { openRailPage } from './support/rail-pages';
import { useSuiteBrowser } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/business/', import.meta.url));
const browser = useSuiteBrowser(screenshots);

const BARBER = 'b-barber';
const CAFE = 'b-lavash';
const CLINIC = 'b-clinic';

let context: BrowserContext | undefined;

afterEach(async () => {
  await context?.close();
  context = undefined;
});

interface OpenOptions {
  readonly role?: OperationsRole;
  /** Business id → the viewer's role there (null: not a member). */
  readonly memberships?: Readonly<Record<string, string | null>>;
  readonly clock?: boolean;
}

/** A fresh stand-in shaped as asked, and the business rail open at its picker. */
async function openWorkspace(options: OpenOptions = {}): Promise<Page> {
  await standIn.reset();
  if (options.role !== undefined) await standIn.setOperationsRole(options.role);
  for (const [businessId, role] of Object.entries(options.memberships ?? {})) {
    await standIn.setBusinessRole(businessId, role);
  }
  context = await builtClientContext(browser(), standIn.url, { timezoneId: 'Asia/Tashkent' });
  // Generous: each step waits on a client and a stand-in sharing a loaded machine.
  context.setDefaultTimeout(30_000);
  const { tokens } = await standIn.createSession();
  await installFakeShell(context, { storedSession: JSON.stringify(tokens) });
  const page = await context.newPage();
  if (options.clock === true) await page.clock.install();
  await page.goto(appUrl);
  await openRailPage(page, 'Biznes');
  await page.getByRole('heading', { level: 1, name: 'Biznes' }).waitFor();
  return page;
}

async function openBusiness(page: Page, name: string): Promise<void> {
  await page.getByRole('button', { name: new RegExp(name) }).click();
  await page.getByRole('heading', { level: 1, name }).waitFor();
}

const tab = (page: Page, name: string) =>
  page
    .getByRole('navigation', { name: 'Biznes boshqaruvi' })
    .getByRole('button', { name, exact: true });

async function expectAccessible(page: Page, what: string): Promise<void> {
  expect(await blockingViolations(page), what).toEqual([]);
}

async function requestBodies(pathPrefix: string, method: string): Promise<unknown[]> {
  const requests = await standIn.requests(pathPrefix);
  return requests.filter((request) => request.method === method).map((request) => request.body);
}

describe('business picker', () => {
  it.each([
    ['NONE', []],
    ['DELIVERY', ['Yetkazish markazi']],
    ['TAXI', ['Taksi dispetcher markazi']],
    ['BOTH', ['Yetkazish markazi', 'Taksi dispetcher markazi']],
  ] as const)('offers the consoles of the operations role %s', async (role, consoles) => {
    const page = await openWorkspace({ role });
    await page.getByText('3 ta biznes').waitFor();
    for (const title of ['Yetkazish markazi', 'Taksi dispetcher markazi']) {
      const shown = await page.getByText(title, { exact: true }).count();
      expect(shown, title).toBe((consoles as readonly string[]).includes(title) ? 1 : 0);
    }
    expect(await page.getByText('Operatsion markazlar').count()).toBe(consoles.length > 0 ? 1 : 0);
  });

  it('shows both consoles and the empty state to a dispatcher who works for no business', async () => {
    const page = await openWorkspace({
      role: 'BOTH',
      memberships: { [BARBER]: null, [CAFE]: null, [CLINIC]: null },
    });
    await page.getByText('Hali biznes ulanmagan').waitFor();
    await page.getByText('Yetkazish markazi').waitFor();
    await page.getByText('Taksi dispetcher markazi').waitFor();
    await page.getByRole('button', { name: 'Biznes yaratish' }).waitFor();
    await expectAccessible(page, 'empty picker');
  });

  it('finds a business by its address and says when nothing matches', async () => {
    const page = await openWorkspace();
    const search = page.getByRole('searchbox', { name: 'Bizneslarni qidirish' });
    await search.fill('yunusobod');
    await page.getByText('Lavash Markaz').waitFor();
    expect(await page.getByText('Chilonzor Barber').count()).toBe(0);
    await search.fill('Samarqand');
    await page.getByText('Mos biznes topilmadi').waitFor();
    await search.fill('');
    await page.getByText('Chilonzor Barber').waitFor();
    await expectAccessible(page, 'picker');
  });
});

describe('creating a business', () => {
  it('keeps the fields after a refusal, then creates the business and opens it', async () => {
    const page = await openWorkspace();
    await page.getByRole('button', { name: 'Yangi biznes' }).first().click();
    const dialog = page.getByRole('dialog', { name: 'Yangi biznes' });
    await dialog.waitFor();
    const submit = dialog.getByRole('button', { name: 'Biznesni yaratish' });
    expect(await submit.isDisabled()).toBe(true);
    await dialog.getByLabel('Biznes nomi').fill('  Gulshan Gullari  ');
    await dialog.getByLabel("Yo'nalish").selectOption({ label: "Go'zallik saloni" });
    await dialog.getByLabel('Telefon').fill('+998 (90) 555-12-34');
    await dialog.getByLabel('Qisqa tavsif').fill('   ');
    await expectAccessible(page, 'create dialog');

    await standIn.script({
      method: 'POST',
      path: '/businesses',
      status: 422,
      body: { message: "Ma'lumotlar noto'g'ri", code: 'VALIDATION_FAILED' },
    });
    await submit.click();
    await page.getByText("Biznesni yaratib bo'lmadi").waitFor();
    await dialog.getByText('Saqlanmadi. Qayta urinib ko‘ring.').waitFor();
    expect(await dialog.getByLabel('Biznes nomi').inputValue()).toBe('  Gulshan Gullari  ');

    await submit.click();
    await page.getByText('Biznes yaratildi').waitFor();
    await page.getByRole('heading', { level: 1, name: 'Gulshan Gullari' }).waitFor();
    const bodies = await requestBodies('/businesses', 'POST');
    expect(bodies.at(-1)).toEqual({
      name: 'Gulshan Gullari',
      categoryId: 'cat-salon',
      phone: '998905551234',
    });
  });
});

describe('a business', () => {
  it('shows a food business six tabs with "Restoran" before "Sozlamalar"', async () => {
    const page = await openWorkspace();
    await openBusiness(page, 'Lavash Markaz');
    const tabs = page.getByRole('navigation', { name: 'Biznes boshqaruvi' }).getByRole('button');
    await tabs.first().waitFor();
    expect(await tabs.allTextContents()).toEqual([
      'Boshqaruv',
      'Qabul va navbat',
      'Xizmatlar',
      'Jamoa',
      'Restoran',
      'Sozlamalar',
    ]);
    await page.getByText('Restoran rejimi').waitFor();
  });

  it("sums up today's work in the overview, an expired appointment not active @clock", async () => {
    const page = await openWorkspace();
    await openBusiness(page, 'Chilonzor Barber');
    await page.getByText('6').first().waitFor();
    const figures = page.locator('.business-figures');
    await figures.getByText('4 tasi faol').waitFor();
    await figures.getByText('3 ta band qilish mumkin').waitFor();
    await figures.getByText('126 ta sharh').waitFor();
    // The views in the page's own Uzbek number format (grouped with a space).
    const views = await page.evaluate(() =>
      new Intl.NumberFormat('uz-UZ', { maximumFractionDigits: 2 }).format(3420),
    );
    await figures.getByText(views).waitFor();
    const upcoming = page.locator('.business-upcoming li');
    expect(await upcoming.count()).toBe(4);
    expect(await upcoming.first().textContent()).toContain('10:00');
    await page.locator('.business-upcoming').getByText('Navbat').waitFor();
    await expectAccessible(page, 'overview');
    await page.screenshot({ path: `${screenshots}/overview.png` });
  });

  it('returns to the picker when the open business was removed at the service @clock', async () => {
    const page = await openWorkspace({ clock: true });
    await openBusiness(page, 'Chilonzor Barber');
    await standIn.removeBusiness(BARBER);
    // The list is refetched when the window comes back once it is no longer fresh.
    await page.clock.fastForward('00:30');
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.getByRole('heading', { level: 1, name: 'Biznes' }).waitFor();
    await page.getByText('2 ta biznes').waitFor();
  });
});

describe('business settings', () => {
  it('keeps an edit made during a delayed save and the draft across sections and the picker', async () => {
    const page = await openWorkspace();
    await openBusiness(page, 'Chilonzor Barber');
    await tab(page, 'Sozlamalar').click();
    const profile = page.locator('[data-operation-id="profile"]');
    await profile.getByText("O'zgarishlar shu yerda saqlanadi").waitFor();
    await expectAccessible(page, 'settings');

    await profile.getByLabel('Telefon').fill('+998 90 111 22 44');
    // Held long enough for a loaded machine to type in it while it runs.
    const saveMs = 10_000;
    await standIn.script({ method: 'PATCH', path: `/businesses/${BARBER}`, delayMs: saveMs });
    await profile.getByRole('button', { name: 'Profilni saqlash' }).click();
    await profile.getByText('Saqlanmoqda…').waitFor();
    await profile.getByLabel('Tavsif').fill('Yangi tavsif saqlanish paytida yozildi.');
    await profile
      .getByText("Oldingi tahrir saqlandi. Yangi o'zgarishlar saqlanmagan.")
      .waitFor({ timeout: saveMs + 30_000 });
    expect(await profile.getByLabel('Tavsif').inputValue()).toBe(
      'Yangi tavsif saqlanish paytida yozildi.',
    );
    const sent = (await requestBodies(`/businesses/${BARBER}`, 'PATCH')).at(-1);
    expect(sent).toMatchObject({ phone: '998901112244' });

    await tab(page, 'Xizmatlar').click();
    await page.getByRole('heading', { name: 'Xizmatlar' }).waitFor();
    await tab(page, 'Sozlamalar').click();
    expect(await profile.getByLabel('Tavsif').inputValue()).toBe(
      'Yangi tavsif saqlanish paytida yozildi.',
    );
    await page.getByRole('button', { name: 'Barcha bizneslar' }).click();
    await openBusiness(page, 'Chilonzor Barber');
    await tab(page, 'Sozlamalar').click();
    expect(await profile.getByLabel('Tavsif').inputValue()).toBe(
      'Yangi tavsif saqlanish paytida yozildi.',
    );
  });

  it('refuses a short phone, then saves the week with a day switched on @clock', async () => {
    const page = await openWorkspace();
    await openBusiness(page, 'Chilonzor Barber');
    await tab(page, 'Sozlamalar').click();
    const profile = page.locator('[data-operation-id="profile"]');
    await profile.getByLabel('Telefon').fill('12345678');
    await profile.getByRole('button', { name: 'Profilni saqlash' }).click();
    await profile.getByText('9–15 ta raqam kiriting').waitFor();
    expect(await page.evaluate(() => document.activeElement?.getAttribute('name'))).toBe('phone');

    const hours = page.locator('[data-operation-id="hours"]');
    await hours.getByRole('switch', { name: 'Yakshanba ochiqligi' }).click();
    // The switched-on day's times are filled in as the switch redraws.
    await expect
      .poll(() => hours.getByLabel('Yakshanba ochilish vaqti').inputValue())
      .toBe('09:00');
    expect(await hours.getByLabel('Yakshanba yopilish vaqti').inputValue()).toBe('18:00');
    await hours.getByRole('button', { name: 'Jadvalni saqlash' }).click();
    await hours.getByText("Barcha o'zgarishlar saqlandi").waitFor();
    const sent = (await requestBodies(`/businesses/${BARBER}/hours`, 'PUT')).at(-1) as {
      hours: unknown[];
    };
    expect(sent.hours[6]).toEqual({
      dayOfWeek: 6,
      opensAtMinutes: 540,
      closesAtMinutes: 1080,
      isClosed: false,
    });
  });

  it('offers a retry when opening or closing fails', async () => {
    const page = await openWorkspace();
    await openBusiness(page, 'Chilonzor Barber');
    const group = page.getByRole('group', { name: 'Biznes ochiqligi' });
    await standIn.script({
      method: 'PUT',
      path: `/businesses/${BARBER}/open`,
      status: 500,
      body: { message: 'Server xatosi', code: 'INTERNAL' },
    });
    await group.getByRole('button', { name: 'Biznesni yopish' }).click();
    await group.getByText('Holat saqlanmadi.').waitFor();
    await group.getByRole('button', { name: 'Qayta urinish' }).click();
    await group.getByText('Holat saqlandi').waitFor();
    await group.getByText('Yopiq', { exact: true }).waitFor();
    const sent = await requestBodies(`/businesses/${BARBER}/open`, 'PUT');
    expect(sent).toEqual([{ isOpen: false }, { isOpen: false }]);
  });
});

describe('services and team', () => {
  it('adds, edits, hides and removes services', async () => {
    const page = await openWorkspace();
    await openBusiness(page, 'Chilonzor Barber');
    await tab(page, 'Xizmatlar').click();
    const catalogue = page.getByRole('region', { name: 'Xizmatlar katalogi' });
    await expectAccessible(page, 'services');

    await catalogue.getByRole('button', { name: "Xizmat qo'shish" }).click();
    const add = page.getByRole('dialog', { name: 'Yangi xizmat' });
    await add.getByLabel('Nomi').fill('Yuz niqobi');
    await add.getByLabel('Davomiylik (daq.)').fill('20');
    await expectAccessible(page, 'service dialog');
    await add.getByRole('button', { name: "Qo'shish" }).click();
    await page.getByText("Xizmat qo'shildi").waitFor();
    await catalogue.getByText('Yuz niqobi').waitFor();
    const created = (await requestBodies(`/businesses/${BARBER}/services`, 'POST')).at(-1);
    expect(created).toEqual({
      name: 'Yuz niqobi',
      description: '',
      durationMin: 20,
      priceType: 'ON_REQUEST',
    });

    await catalogue.getByRole('button', { name: 'Soqol olish: tahrirlash' }).click();
    const edit = page.getByRole('dialog', { name: 'Xizmatni tahrirlash' });
    await edit.getByLabel("Narx (so'm)").fill('');
    await edit.getByRole('button', { name: 'Saqlash' }).click();
    await page.getByText('Xizmat yangilandi').waitFor();
    const edited = (await requestBodies(`/businesses/${BARBER}/services/s-beard`, 'PATCH')).at(-1);
    expect(edited).toMatchObject({ priceType: 'ON_REQUEST', priceTiyin: null });

    await catalogue
      .getByRole('switch', { name: "Bolalar soch olishi: mijozlarga ko'rinishi" })
      .click();
    const kids = catalogue.locator('[data-operation-id="s-kids"]');
    await kids.getByText('Yashirilgan').waitFor();
    await kids.getByText('Saqlandi.').waitFor();

    await catalogue.getByRole('button', { name: 'Soch olish: olib tashlash' }).click();
    const removal = page.getByRole('dialog', { name: 'Xizmatni olib tashlash' });
    await expectAccessible(page, 'removal dialog');
    await removal.getByRole('button', { name: 'Olib tashlash', exact: true }).click();
    const haircut = catalogue.locator('[data-operation-id="s-haircut"]');
    await haircut.getByText('Faolsizlantirildi. Mavjud bandlovlar saqlandi.').waitFor();
    await haircut.getByText('Yashirilgan').waitFor();
  });

  // The service added the service but its answer never came: pressed again, the business is read
  // first and the service found there is taken as added, not added twice.
  it('adds a service once when pressed again after its answer was lost', async () => {
    const page = await openWorkspace();
    await openBusiness(page, 'Chilonzor Barber');
    await tab(page, 'Xizmatlar').click();
    const catalogue = page.getByRole('region', { name: 'Xizmatlar katalogi' });
    await catalogue.getByRole('button', { name: "Xizmat qo'shish" }).click();
    const add = page.getByRole('dialog', { name: 'Yangi xizmat' });
    await add.getByLabel('Nomi').fill('Yuz niqobi');
    await add.getByLabel('Davomiylik (daq.)').fill('20');
    const path = `/businesses/${BARBER}/services`;
    await standIn.script({ method: 'POST', path, fail: 'answer' });
    const submit = add.getByRole('button', { name: "Qo'shish" });
    await submit.click();
    await add.getByText('Saqlanmadi. Qayta urinib ko‘ring.').waitFor();
    await submit.click();
    await add.waitFor({ state: 'hidden' });
    await page.getByText("Xizmat qo'shildi").waitFor();
    await catalogue.getByText('Yuz niqobi').waitFor();
    // The second press has run its course (the dialog closed on it): one service went out.
    expect(await requestBodies(path, 'POST')).toHaveLength(1);
    expect(await catalogue.getByText('Yuz niqobi').count()).toBe(1);
  });

  it('still shows a failed quick change after leaving the section and coming back', async () => {
    const page = await openWorkspace();
    await openBusiness(page, 'Chilonzor Barber');
    await tab(page, 'Xizmatlar').click();
    await standIn.script({
      method: 'PATCH',
      path: `/businesses/${BARBER}/services/s-beard`,
      status: 500,
      body: { message: 'Server xatosi', code: 'INTERNAL' },
    });
    const catalogue = page.getByRole('region', { name: 'Xizmatlar katalogi' });
    await catalogue.getByRole('switch', { name: "Soqol olish: mijozlarga ko'rinishi" }).click();
    const beard = catalogue.locator('[data-operation-id="s-beard"]');
    await beard.getByText('Saqlanmadi.').waitFor();
    await tab(page, 'Boshqaruv').click();
    await tab(page, 'Xizmatlar').click();
    await beard.getByText('Saqlanmadi.').waitFor();
    await beard.getByRole('button', { name: 'Soqol olish: qayta urinish' }).click();
    await beard.getByText('Yashirilgan').waitFor();
  });

  it('deactivates a booked member on removal and restores them not bookable', async () => {
    const page = await openWorkspace();
    await openBusiness(page, 'Chilonzor Barber');
    await tab(page, 'Jamoa').click();
    const team = page.getByRole('region', { name: "Jamoa ro'yxati" });
    await team.getByText('Barcha xizmatlar').waitFor();
    await team.getByText('Tavlo akkaunti ulangan').waitFor();
    await expectAccessible(page, 'team');

    await team.getByRole('button', { name: "A'zo qo'shish" }).click();
    const add = page.getByRole('dialog', { name: 'Yangi jamoa a’zosi' });
    await add.getByLabel('Ism va familiya').fill('Otabek Rasulov');
    await add.getByLabel('Soqol olish').check();
    await add.getByLabel('Soch olish', { exact: true }).check();
    await expectAccessible(page, 'staff dialog');
    await add.getByRole('button', { name: "Qo'shish" }).click();
    await page.getByText("Jamoa a'zosi qo'shildi").waitFor();
    await team.getByText('Soqol olish, Soch olish').waitFor();

    await team.getByRole('button', { name: 'Javlon Ergashev: olib tashlash' }).click();
    await page
      .getByRole('dialog', { name: "Jamoa a'zosini olib tashlash" })
      .getByRole('button', { name: 'Olib tashlash', exact: true })
      .click();
    const javlon = team.locator('[data-operation-id="st-javlon"]');
    await javlon.getByText('Faolsiz profil').waitFor();
    await javlon.getByRole('button', { name: 'Javlon Ergashev: faollashtirish' }).click();
    const bookable = javlon.getByRole('switch', { name: 'Javlon Ergashev: bandlov mavjudligi' });
    await bookable.waitFor();
    expect(await bookable.getAttribute('aria-checked')).toBe('false');
    // The restore itself, waited for at the service rather than read from its log once.
    const restores = await standIn.waitForRequests(
      `/businesses/${BARBER}/staff/st-javlon`,
      (request) =>
        request.method === 'PATCH' &&
        (request.body as { isActive?: boolean } | null)?.isActive === true,
    );
    expect(restores.map((request) => request.body)).toEqual([
      { isActive: true, isBookable: false },
    ]);
  });

  it('shows a member who may not edit the lists without their controls', async () => {
    const page = await openWorkspace();
    await openBusiness(page, 'Shifo Oilaviy Klinikasi');
    await tab(page, 'Xizmatlar').click();
    await page.getByText("O'zgartirishlar uchun administrator huquqi kerak.").waitFor();
    expect(await page.getByRole('button', { name: "Xizmat qo'shish" }).count()).toBe(0);
    expect(await page.getByRole('switch').count()).toBe(0);
    await tab(page, 'Jamoa').click();
    const bookable = page.getByRole('switch', { name: 'Nodira Usmonova: bandlov mavjudligi' });
    expect(await bookable.isDisabled()).toBe(true);
    await tab(page, 'Sozlamalar').click();
    await page
      .getByText('Sozlamalarni faqat biznes egasi yoki administrator tahrirlashi mumkin.')
      .waitFor();
  });
});
