// Reading a conversation in the real window: open "Oila" from the messages page, see its
// messages and day dividers, scroll up until an older page is asked for, open its members, then
// edit one of the viewer's messages and react to another.
import { describe, expect, it } from 'vitest';
import { timelineControl } from '../support/timeline-control';
import { waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const LIST = '.message-virtuoso';
const ROW = `${LIST} [data-message-id]`;
const MESSAGES_PATH = '/chat/conversations/c-oila/messages';

describe('conversation timeline', () => {
  it('opens Oila, pages back, shows its members, and edits and reacts in it @clock', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickWithText('button.conversation-row', 'Oila');
    await page.waitFor('#conversation-heading', 'Oila');
    await page.waitFor(ROW);
    await page.screenshot('timeline-opened');

    // Up to the top of what is loaded, until the list asks for the page before it.
    const older = await waitUntil('a request for an older page', async () => {
      await session.execute(
        `const scroller = document.querySelector(arguments[0]);
         if (scroller !== null) scroller.scrollTop = 0;`,
        LIST,
      );
      const asked = await standIn().requests(MESSAGES_PATH);
      return asked.find((request) => request.query.beforeSeq !== undefined) ?? null;
    });
    expect(older.method).toBe('GET');
    // The day dividers of the older days, drawn above their first rows at the top.
    await waitUntil('a day divider', async () => {
      await session.execute(
        `const scroller = document.querySelector(arguments[0]);
         if (scroller !== null) scroller.scrollTop = 0;`,
        LIST,
      );
      return session.find(`${LIST} .date-divider`);
    });

    await page.clickButton('4 ishtirokchi');
    await page.clickButton('Barchasi', 'dialog.inspector-dialog');
    await page.waitFor('dialog.members-dialog li.member-row', 'Jasur Rahimov');
    await page.waitForText('dialog.members-dialog .members-count', "4 a'zo");
    await page.screenshot('timeline-members');
    const close = await page.button('Yopish', 'dialog.members-dialog');
    await session.execute('arguments[0].click();', close);
    await page.waitForNone('dialog.members-dialog');
    const closeDetails = await page.button('Yopish', 'dialog.inspector-dialog');
    await session.execute('arguments[0].click();', closeDetails);
    await page.waitForNone('dialog.inspector-dialog');

    // A message of the viewer's own, sent just now, so it may still be edited.
    const sent = await timelineControl(standIn().url).message('c-oila', 'Bugun soat 7 da');
    const row = `${LIST} [data-message-id="${sent.id}"]`;
    // Back down to the newest messages, where it arrives.
    // Found, brought to the middle and its edit pressed in one script: the list may draw its
    // rows anew between two calls. The script's click stands in for the pointer's hover and click.
    await waitUntil('the new message in the list', async () => {
      const pressed = await session.execute(
        `const scroller = document.querySelector(arguments[0]);
         const row = document.querySelector(arguments[1]);
         if (row === null) {
           if (scroller !== null) scroller.scrollTop = scroller.scrollHeight;
           return false;
         }
         row.scrollIntoView({ block: 'center' });
         const edit = row.querySelector('[data-edit-trigger]');
         edit?.click();
         return edit !== null;`,
        LIST,
        row,
      );
      return pressed === true;
    });
    const editor = await page.waitFor(`${row} [contenteditable="true"]`);
    await session.execute(
      `const editor = arguments[0];
       editor.focus();
       document.getSelection().selectAllChildren(editor);`,
      editor,
    );
    await session.sendKeys(editor, 'Bugun soat 8 da');
    const save = await page.button('Saqlash', row);
    await session.execute('arguments[0].click();', save);
    await waitUntil('the edit to reach the service', async () => {
      const edits = await standIn().requests(`/chat/messages/${sent.id}`);
      return edits.find((request) => request.method === 'PATCH') ?? null;
    });
    await page.waitFor(`${row} .message-edited`);

    const thumbs = await page.byName(`${row} button`, '👍 reaksiyasi');
    if (thumbs === null) throw new Error('no quick reaction on the message');
    await session.execute('arguments[0].click();', thumbs);
    await waitUntil('the reaction to reach the service', async () => {
      const sentReactions = await standIn().requests(`/chat/messages/${sent.id}/reactions`);
      return sentReactions.find((request) => request.method === 'POST') ?? null;
    });
    await page.waitFor(`${row} button`, '👍 reaksiyasi, 1 kishi');
    await page.screenshot('timeline-edited-and-reacted');
  });

  it('counts the channel of 1,234 members in the Uzbek number format', async () => {
    await timelineControl(standIn().url).readers('c-yangiliklar', 1234);
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };
    const uz = String(await session.execute("return new Intl.NumberFormat('uz').format(1234);"));
    // Grouped at four digits, with the separator of the system's Uzbek number data.
    expect(uz).toMatch(/^1\D234$/);

    await page.clickWithText(
      'button.conversation-row .conversation-row-title',
      'Tavlo yangiliklari',
    );
    await page.waitFor('#conversation-heading', 'Tavlo yangiliklari');
    const preview = await page.waitFor('#conversation-heading button.conversation-members-preview');
    await session.execute('arguments[0].click();', preview);
    // The preview opens the conversation's details; their "Barchasi" opens the members.
    await page.clickButton('Barchasi', 'dialog.inspector-dialog');
    // Read with its white space collapsed, as the page's text is compared.
    await page.waitForText(
      'dialog.members-dialog .members-count',
      `${uz.replace(/\s/g, ' ')} a'zo`,
    );
    await page.screenshot('timeline-channel-members');
  });
});
