// The activity page in the real window: the seeded notifications by day, marking all read, and
// a chat notification opening its conversation.
import { describe, expect, it } from 'vitest';
import { RAIL } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

describe('activity page', () => {
  it('lists the notifications, marks them all read and opens a chat one', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page } = app;

    await page.clickButton('Faollik', RAIL);
    await page.waitFor('.activity-page h1', 'Faollik');
    await page.waitFor('.activity-row[data-unread]');
    await page.waitFor('.activity-page h2', 'Bugun');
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
