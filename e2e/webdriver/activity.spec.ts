// The activity page in the real window: the seeded notifications by day, marking all read, and
// a chat notification opening its conversation.
import { describe, expect, it } from 'vitest';
import { dayNamesSince } from '../support/local-day';
import { RAIL, waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

describe('activity page', () => {
  it('lists the notifications, marks them all read and opens a chat one @clock', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page } = app;

    await page.clickButton('Faollik', RAIL);
    await page.waitFor('.activity-page h1', 'Faollik');
    await page.waitFor('.activity-row[data-unread]');
    // The newest notification lies on the day the stand-in seeded it; the page names days as it
    // draws them, which may be past a midnight that came since.
    const [newest] = await standIn().activity();
    let firstDay: unknown = null;
    await waitUntil(
      'the newest notification under its day',
      async () => {
        firstDay = await page.session.execute(
          "return document.querySelector('.activity-page h2')?.textContent ?? null",
        );
        return (
          newest !== undefined &&
          typeof firstDay === 'string' &&
          dayNamesSince(newest.createdAt, newest.createdAt).includes(firstDay)
        );
      },
      { seen: () => String(firstDay) },
    );
    await page.screenshot('activity');

    await page.clickButton("Hammasini o'qildi qilish");
    await page.waitForNone('.activity-row[data-unread]');
    const marked = await standIn().waitForRequests(
      '/notifications/read',
      (request) => request.method === 'PATCH',
    );
    expect(marked.map((request) => request.body)).toEqual([{}]);

    await page.clickWithText('.activity-row', 'Kechqurun qo‘ng‘iroq qilaman.');
    await page.waitFor(`${RAIL} [aria-current="page"]`, 'Chat');
  });
});
