// The business day in the real window: open the barber shop's appointments, confirm a booking
// and call the next customer of the live queue, each change reaching the service.
import { describe, expect, it } from 'vitest';
import { WebDriverSession } from './client';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const RAIL = 'nav[aria-label="Asosiy bo\'limlar"]';
const CONSOLE = 'section.appointments-console';

describe('business day', () => {
  it('confirms a booking and calls the next customer of the queue', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Biznes', RAIL);
    await page.waitFor('button.business-card');
    const card = await session.execute(
      `return [...document.querySelectorAll('button.business-card')]
         .find((card) => card.textContent.includes('Chilonzor Barber')) ?? null;`,
    );
    const cardElement = WebDriverSession.element(card);
    if (cardElement === null) throw new Error('no card of the barber shop');
    await session.click(cardElement);
    await page.waitFor('.business-main h1', 'Chilonzor Barber');
    // The tab's name carries the day's count after its label.
    const tab = await session.execute(
      `return [...document.querySelectorAll('nav[aria-label="Biznes boshqaruvi"] button')]
         .find((button) => button.textContent.startsWith('Qabul va navbat')) ?? null;`,
    );
    const tabElement = WebDriverSession.element(tab);
    if (tabElement === null) throw new Error('no appointments tab');
    await session.click(tabElement);
    await page.waitForText(`${CONSOLE} .appointments-count`, '6 / 6 qabul');

    const booking = await page.waitFor('article.appointment-card', 'Farruh Nazarov · Kutilmoqda');
    const confirm = await page.byName('button', 'Tasdiqlash', booking);
    if (confirm === null) throw new Error('no confirm button');
    await session.click(confirm);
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
});
