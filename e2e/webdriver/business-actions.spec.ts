// Business actions in the real window: a booking made at the desk, the live queue closed and
// opened again, and a delivery order's courier released while the console polls, with the
// stand-in holding back one poll of the order that still carries the state from before.
import { describe, expect, it } from 'vitest';
import { RAIL, waitUntil, type Page } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const CONSOLE = 'section.appointments-console';
const QUEUE = `${CONSOLE} .queue-command-bar`;
const BOOKING = 'dialog[aria-label="Yangi qabul"]';
const INSPECTOR = 'aside[aria-label="Buyurtma tafsilotlari"]';
const ORDER_ID = 'order-dl-4823';
const ORDER_PATH = `/operations/delivery/orders/${ORDER_ID}`;
// The held poll only has to outlast the release, which answers at once.
const HELD_POLL_MS = 6_000;

/** Waits until one of the shown toasts reads `text` (newer ones may stand above it). */
async function waitForToast(page: Page, text: string): Promise<void> {
  await page.waitForValue(
    `the toast "${text}"`,
    `return [...document.querySelectorAll('[data-sonner-toast] [data-title]')]
       .some((title) => title.textContent.trim() === ${JSON.stringify(text)});`,
    true,
  );
}

describe('business actions', () => {
  it('books a customer at the desk, then closes and opens the queue', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Biznes', RAIL);
    await page.clickWithText('button.business-card', 'Chilonzor Barber');
    await page.waitFor('.business-main h1', 'Chilonzor Barber');
    await page.clickWithText('nav[aria-label="Biznes boshqaruvi"] button', 'Qabul va navbat');
    await page.waitFor(`${CONSOLE} input[aria-label="Qabul sanasi"]`);

    // A later day is bookable whatever the hour: tomorrow, or the day after when tomorrow is the
    // shop's Sunday off. Midnight passing meanwhile leaves a later day later.
    await page.clickButton('Keyingi kun', CONSOLE);
    const sunday = async () =>
      (await session.execute(
        `const value = document.querySelector(arguments[0]).value;
         return new Date(value + 'T12:00:00').getDay() === 0;`,
        `${CONSOLE} input[aria-label="Qabul sanasi"]`,
      )) === true;
    if (await sunday()) await page.clickButton('Keyingi kun', CONSOLE);
    const day = String(
      await session.execute(
        'return document.querySelector(arguments[0]).value;',
        `${CONSOLE} input[aria-label="Qabul sanasi"]`,
      ),
    );

    await page.clickButton('Yangi qabul', `${CONSOLE} .appointments-heading`);
    await page.waitFor(BOOKING);
    await session.sendKeys(
      await page.waitFor(`${BOOKING} input[name="customerName"]`),
      'Kamola Rustamova',
    );
    await session.sendKeys(
      await page.waitFor(`${BOOKING} input[name="customerPhone"]`),
      '+998 93 555 12 34',
    );
    await page.clickWithText(`${BOOKING} .slot-picker .slot-buttons button`, ':');
    // The dialog closes on success, taking the button with it.
    await page.clickButton('Qabulni yaratish', BOOKING);
    await waitForToast(page, 'Kamola Rustamova qabulga yozildi');
    await page.waitForNone(BOOKING);
    const [booked] = await standIn().waitForRequests(
      '/businesses/b-barber/appointments',
      (request) => request.method === 'POST',
    );
    expect(booked?.body).toMatchObject({
      customerName: 'Kamola Rustamova',
      customerPhone: '998935551234',
    });
    await page.waitFor('article.appointment-card', 'Kamola Rustamova · Tasdiqlangan');
    await page.screenshot('business-actions-booking');

    // The queue of the same day: closed, then opened again, each answer shown at once.
    const first = (await page.byName('button', 'Qabulni yopish', await page.waitFor(QUEUE)))
      ? { label: 'Qabulni yopish', toast: 'Navbat yopildi', next: 'Qabulni ochish' }
      : { label: 'Qabulni ochish', toast: 'Navbat ochildi', next: 'Qabulni yopish' };
    const second =
      first.next === 'Qabulni ochish'
        ? { label: 'Qabulni ochish', toast: 'Navbat ochildi' }
        : { label: 'Qabulni yopish', toast: 'Navbat yopildi' };
    await page.clickAndAwaitAction(first.label, QUEUE);
    await waitForToast(page, first.toast);
    await page.clickAndAwaitAction(second.label, QUEUE);
    await waitForToast(page, second.toast);
    await page.button(first.label, QUEUE);
    const toggles = await standIn().waitForRequests(
      '/businesses/b-barber/queue/open',
      (request) => request.method === 'PUT',
      { count: 2 },
    );
    expect(toggles.map((request) => request.body)).toEqual([
      { isOpen: first.label === 'Qabulni ochish', date: day },
      { isOpen: first.label !== 'Qabulni ochish', date: day },
    ]);
    await page.screenshot('business-actions-queue');
  });

  it("shows a released order's answer, not an older poll that comes back after it", async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Biznes', RAIL);
    await page.clickWithText('.business-picker-section button', 'Yetkazish markazi');
    await page.waitFor('section[aria-label="Yetkazish buyurtmalari"]');
    await page.clickWithText('.delivery-order-card', 'DL-4823');
    await page.waitForText(
      `${INSPECTOR} .operations-inspector-hero .delivery-status`,
      'Kuryer biriktirilgan',
    );
    await page.button("Kuryerni bo'shatish", INSPECTOR);

    // Every status the inspector shows from here on, in order.
    await session.execute(
      `const inspector = document.querySelector(arguments[0]);
       const chip = () => inspector.querySelector('.operations-inspector-hero .delivery-status');
       window.__shownStatuses = [chip()?.textContent ?? ''];
       new MutationObserver(() => {
         const shown = chip()?.textContent ?? '';
         if (shown !== window.__shownStatuses.at(-1)) window.__shownStatuses.push(shown);
       }).observe(inspector, { subtree: true, childList: true, characterData: true });`,
      INSPECTOR,
    );

    // The order as it is now, before the release: what the held poll will answer.
    const { tokens } = await standIn().createSession();
    const before = await fetch(`${standIn().apiBaseUrl}${ORDER_PATH}`, {
      headers: { Authorization: `Bearer ${tokens.accessToken}` },
    });
    const stale: unknown = await before.json();
    const polled = (await standIn().requests(ORDER_PATH)).filter((r) => r.method === 'GET');
    await standIn().script({
      method: 'GET',
      path: ORDER_PATH,
      status: 200,
      body: stale,
      delayMs: HELD_POLL_MS,
    });
    // The dashboard's next poll is held too; its answer, when it comes, is the real one.
    await standIn().script({
      method: 'GET',
      path: '/operations/delivery/dashboard',
      delayMs: HELD_POLL_MS,
    });

    // The order's next poll is on its way and held: now the dispatcher releases the courier.
    const held = await standIn().waitForRequests(
      ORDER_PATH,
      (request) => request.method === 'GET',
      { count: polled.length + 1 },
    );
    const heldSeq = held.at(-1)?.seq ?? 0;
    await page.clickButton("Kuryerni bo'shatish", INSPECTOR);
    await standIn().waitForRequests(
      `${ORDER_PATH}/release`,
      (request) => request.method === 'POST',
    );
    await waitForToast(page, 'Kuryer buyurtmadan olindi');
    await page.waitForText(
      `${INSPECTOR} .operations-inspector-hero .delivery-status`,
      'Kuryer izlanmoqda',
    );

    // The held poll has been answered, and the order polled once more after it.
    await waitUntil('the held poll answered', async () => {
      const sent = await standIn().requests(ORDER_PATH);
      return sent.some((request) => request.seq === heldSeq && request.status !== null);
    });
    await standIn().waitForRequests(
      ORDER_PATH,
      (request) => request.method === 'GET' && request.seq > heldSeq,
    );
    const shown = (await session.execute('return window.__shownStatuses;')) as string[];
    expect(shown).toEqual(['Kuryer biriktirilgan', 'Kuryer izlanmoqda']);
    await page.screenshot('business-actions-delivery');
  });
});
