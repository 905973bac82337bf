// The business day in the real window: open the barber shop's appointments, confirm a booking
// and call the next customer of the live queue, and accept a new order on the restaurant's
// board, each change reaching the service.
import { describe, expect, it } from 'vitest';
import { type Page, RAIL, waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const CONSOLE = 'section.appointments-console';
const SHOWN_DAY = `return document.querySelector('${CONSOLE} input[aria-label="Qabul sanasi"]')?.value ?? null;`;

/**
 * Moves the console on by a day. On a loaded machine a click that lands while the console is
 * still settling can be lost; it is repeated only once the day has long stayed put.
 */
async function showNextDay(page: Page): Promise<void> {
  const shown = async () => String(await page.session.execute(SHOWN_DAY));
  const before = await shown();
  await waitUntil(
    'the console to show the next day',
    async () => {
      await page.clickButton('Keyingi kun', CONSOLE);
      return waitUntil('the day to change', async () => (await shown()) !== before, {
        timeout: 20_000,
      }).catch(() => false);
    },
    { timeout: 90_000 },
  );
}

describe('business day', () => {
  it('confirms a booking and calls the next customer of the queue @clock', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Biznes', RAIL);
    await page.waitFor('button.business-card');
    await page.clickWithText('button.business-card', 'Chilonzor Barber');
    await page.waitFor('.business-main h1', 'Chilonzor Barber');
    // The tab's name carries the day's count after its label.
    await page.clickWithText('nav[aria-label="Biznes boshqaruvi"] button', 'Qabul va navbat');
    await page.waitForText(`${CONSOLE} .appointments-count`, '6 / 6 qabul');
    // At midnight a console showing today moves on to the new day, and one showing another day
    // stays. The test works on tomorrow, booked by the stand-in like any day, so a run begun just
    // before midnight confirms a booking and then finds that same one.
    await showNextDay(page);
    await page.button('Bugun', CONSOLE);
    await page.waitForText(`${CONSOLE} .appointments-count`, '6 / 6 qabul');

    const booking = await page.waitFor('article.appointment-card', 'Farruh Nazarov · Kutilmoqda');
    // The day's last cards sit at the window's lower edge; a click there can meet a toast.
    await session.execute(`arguments[0].scrollIntoView({ block: 'center' });`, booking);
    const confirm = await page.byName('button', 'Tasdiqlash', booking);
    if (confirm === null) throw new Error('no confirm button');
    await session.click(confirm);
    await waitUntil('the confirmation to reach the service', async () => {
      const sent = await standIn().requests('/appointments/');
      return sent.some((request) => request.path.endsWith('/confirm'));
    });
    await page.waitFor('article.appointment-card', 'Farruh Nazarov · Tasdiqlangan');
    const actions = await standIn().requests('/appointments/');
    expect(
      actions.filter((request) => request.method === 'POST').map((request) => request.path),
    ).toEqual([expect.stringMatching(/\/appointments\/ap-[\d-]+-1\/confirm$/)]);
    await page.screenshot('business-appointments');

    await page.clickButton('Keyingisini chaqirish', `${CONSOLE} .queue-command-bar`);
    await page.waitForText(`${CONSOLE} .queue-now strong`, 'N7');
    const calls = await standIn().requests('/businesses/b-barber/queue/next');
    expect(calls.map((request) => request.method)).toEqual(['POST']);
    await page.screenshot('business-queue');
  });

  it("accepts a new order on the restaurant's board @clock", async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Biznes', RAIL);
    await page.clickWithText('button.business-card', 'Lavash Markaz');
    await page.waitFor('.business-main h1', 'Lavash Markaz');
    await page.clickWithText('nav[aria-label="Biznes boshqaruvi"] button', 'Restoran');

    const order = await page.waitFor('article.food-order-card', '#A101 · Madina Yusupova');
    await session.execute(`arguments[0].scrollIntoView({ block: 'center' });`, order);
    const accept = await page.byName('button', 'Qabul qilish', order);
    if (accept === null) throw new Error('no accept button');
    await session.click(accept);
    await waitUntil('the accepted order', async () => {
      const accepted = await standIn().requests('/food/orders/fo-a101/accept');
      return accepted.length > 0 ? accepted : null;
    }).then((accepted) => {
      expect(accepted.map((request) => request.body)).toEqual([{ prepTimeMinutes: 25 }]);
    });
    await page.screenshot('business-restaurant');
  });
});
