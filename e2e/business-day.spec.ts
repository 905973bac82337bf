// The business day of the built client against the stand-in, in Tashkent's time zone on a fixed
// Monday: the appointments console (actions, days, filters, bookings, the 50-record page) and the
// live queue. The restaurant and the cover are in business-restaurant.spec.ts.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { BARBER, expectAccessible, TODAY, useBusinessDay } from './support/business-day-page';
import { isolatedText } from '../web/kit/isolated-text';

const standIn = standInFromEnvironment();
const screenshots = fileURLToPath(new URL('../test-results/business-day/', import.meta.url));
const { openBusinessAt, requests, arrived } = useBusinessDay(screenshots, standIn);

const card = (page: Page, name: string) =>
  page.getByRole('article', { name: new RegExp(`^${name} · `) });

describe('appointments console', () => {
  it('moves records through their actions, leaving a card unchanged after a failure @clock', async () => {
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

  it('steps through days, filters by status, staff and search, and clears @clock', async () => {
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

  it('moves a console left on today to the new day at midnight, and keeps another day @clock', async () => {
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

  it('books a phoned-in customer into a free slot @clock', async () => {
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

  // The service made the booking but its answer never came: pressed again, the day's bookings are
  // read first and the booking found there is taken as made, not made twice.
  it('books once when pressed again after the answer was lost @clock', async () => {
    const page = await openBusinessAt('Chilonzor Barber', 'Qabul va navbat');
    await page.getByRole('button', { name: 'Yangi qabul' }).click();
    const dialog = page.getByRole('dialog', { name: 'Yangi qabul' });
    await dialog.getByRole('button', { name: '09:00' }).waitFor();
    await dialog.getByLabel('Ism va familiya').fill('Kamron Xudoyberdiyev');
    await dialog.getByLabel('Telefon raqami').fill('+998 90 123 45 67');
    await dialog.getByRole('button', { name: '09:00' }).click();
    const path = `/businesses/${BARBER}/appointments`;
    await standIn.script({ method: 'POST', path, fail: 'answer' });
    const submit = dialog.getByRole('button', { name: 'Qabulni yaratish' });
    await submit.click();
    await dialog.getByText('Saqlanmadi. Qayta urinib ko‘ring.').waitFor();
    await submit.click();
    await page.getByText('Kamron Xudoyberdiyev qabulga yozildi').waitFor();
    await dialog.waitFor({ state: 'hidden' });
    await card(page, 'Kamron Xudoyberdiyev').waitFor();
    // The second press has run its course (the dialog closed on it): one booking went out.
    expect(await requests(path, 'POST')).toHaveLength(1);
    expect(await card(page, 'Kamron Xudoyberdiyev').count()).toBe(1);
  });

  it('shows the first 50 records of a crowded day and asks for no further page @clock', async () => {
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
  it('calls the next customer, then hears nobody waits, and a walk-in from another desk @clock', async () => {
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

  // A call the service carried out but whose answer never came: the bar reads the queue before the
  // button works again and shows who was called, so the next press calls the next customer.
  it.each([
    ['lost', { fail: 'answer' as const }],
    ['given up on at its time limit and carried out late', { delayMs: 3_000 }],
  ])('shows who a call whose answer was %s called @clock', async (_case, failure) => {
    const page = await openBusinessAt('Chilonzor Barber', 'Qabul va navbat', () =>
      standIn.addWalkIn(BARBER, 'Abdulla Qodiriy'),
    );
    const bar = page.getByRole('region', { name: 'Jonli navbat boshqaruvi' });
    await bar.getByText('N5').waitFor();
    const next = `/businesses/${BARBER}/queue/next`;
    await standIn.script({ method: 'POST', path: next, ...failure });
    const callNext = bar.getByRole('button', { name: 'Keyingisini chaqirish' });
    await callNext.click();
    if ('delayMs' in failure) {
      await arrived(next, 'POST');
      await page.clock.fastForward('00:31');
    }
    await page.getByText("Keyingi navbatni chaqirib bo'lmadi").waitFor();
    if ('delayMs' in failure) {
      // Carried out after the client gave up: the look at once finds the queue unchanged.
      await standIn.waitForRequests(next, (request) => request.status === 200);
      await page.clock.fastForward('00:31');
    }
    await page.getByText('N7 navbat chaqirildi').waitFor();
    await bar.getByText('N7').waitFor();
    // The failed press has run its course once the button works again: one call went out.
    await expect.poll(() => callNext.isEnabled(), { timeout: 30_000 }).toBe(true);
    expect(await requests(next, 'POST')).toHaveLength(1);
    await callNext.click();
    await page.getByText('N8 navbat chaqirildi').waitFor();
    await bar.getByText('N8').waitFor();
    expect(await requests(next, 'POST')).toHaveLength(2);
  });

  it('closes and opens the queue without a refetch, and gives a ticket only while open @clock', async () => {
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
  ])('shows %s only the parts of its booking mode @clock', async (name, queue, appointments) => {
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
