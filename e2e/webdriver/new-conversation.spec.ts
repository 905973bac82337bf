// The new-conversation dialog in the real window: open it from the chat list, create a group
// with a member, and find the group selected in the list.
import { describe, expect, it } from 'vitest';
import { waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const DIALOG = 'dialog.new-conversation-dialog';

describe('new conversation', () => {
  it('creates a group and selects it in the list', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Yangi suhbat');
    await page.waitFor(`${DIALOG} h2`, 'Yangi suhbat');
    await page.clickButton('Guruh', `${DIALOG} div[aria-label="Suhbat turi"]`);

    const search = await page.waitFor(
      `${DIALOG} input[aria-label="Ism yoki username bo'yicha qidirish"]`,
    );
    await session.sendKeys(search, 'Dilnoza');
    await page.clickWithText(`${DIALOG} button.people-picker-person`, 'Dilnoza Yusupova');
    await page.waitFor(`${DIALOG} button[aria-label="Dilnoza Yusupovani tanlovdan olib tashlash"]`);

    const title = await page.waitFor(`${DIALOG} input[placeholder="Masalan, Dizayn jamoasi"]`);
    await session.sendKeys(title, 'Hafta oxiri sayohati');
    await page.screenshot('new-conversation-group');
    await page.clickButton('Guruh yaratish', DIALOG);

    const created = await waitUntil('the group to be created', async () => {
      const sent = (await standIn().requests('/chat/conversations')).filter(
        (request) => request.method === 'POST' && request.path === '/chat/conversations',
      );
      return sent.length > 0 && sent.every((request) => request.status !== null) ? sent : null;
    });
    expect(created.map((request) => request.body)).toEqual([
      { type: 'GROUP', title: 'Hafta oxiri sayohati', memberIds: ['u-dilnoza'] },
    ]);
    await page.waitForNone(`${DIALOG}[open]`);
    await page.waitFor(
      '.conversation-row[aria-current="page"] .conversation-row-title',
      'Hafta oxiri sayohati',
    );
    await page.screenshot('new-conversation-selected');
  });
});
