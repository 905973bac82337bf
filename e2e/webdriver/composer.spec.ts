// Writing in the real window: a message typed in "Oila" and sent reaches the service once and
// shows in the timeline; a draft survives switching to another conversation and back, and one
// typed a moment before the session ends the program survives the restart.
import { describe, expect, it } from 'vitest';
import { RAIL, waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const EDITOR = '.conversation-panel > .composer-wrap [contenteditable="true"]';
const EDITOR_TEXT = `return document.querySelector(${JSON.stringify(EDITOR)})?.textContent ?? null;`;
const PROGRAM_END_TIMEOUT_MS = 20_000;

describe('composer', () => {
  it('sends a message typed in "Oila" and keeps a draft across conversations', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Chat', RAIL);
    await page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
    const editor = await page.waitFor(EDITOR);
    await session.click(editor);
    await session.sendKeys(editor, 'Kechqurun uyda bo‘lamiz');
    await page.waitForValue('the typed text', EDITOR_TEXT, 'Kechqurun uyda bo‘lamiz');
    await page.clickButton('Yuborish', '.conversation-panel > .composer-wrap');
    // The list opens at the unread messages and follows new ones only from its bottom: the
    // sent message may lie below the rows drawn, so the list is taken down until it shows.
    await page.waitForValue(
      'the sent message in the timeline',
      `const shown = [...document.querySelectorAll('.timeline-wrap [data-message-id]')]
         .some((row) => row.textContent.includes('Kechqurun uyda bo‘lamiz'));
       const list = document.querySelector('.timeline-wrap .message-virtuoso');
       if (!shown && list !== null) list.scrollTop = list.scrollHeight;
       return shown;`,
      true,
    );
    await page.waitForValue('the emptied editor', EDITOR_TEXT, '');
    const posted = await waitUntil('the message at the service', async () => {
      const sent = (await standIn().requests('/chat/conversations/c-oila/messages')).filter(
        (request) => request.method === 'POST',
      );
      return sent.length > 0 ? sent : null;
    });
    expect(posted.map((request) => request.body)).toEqual([
      expect.objectContaining({ body: 'Kechqurun uyda bo‘lamiz' }),
    ]);
    await page.screenshot('composer-sent');

    const again = await page.waitFor(EDITOR);
    await session.click(again);
    await session.sendKeys(again, 'Qoralama');
    await page.waitForValue('the draft', EDITOR_TEXT, 'Qoralama');
    await page.clickWithText('button.conversation-row .conversation-row-title', 'Dilnoza');
    await page.waitForValue('the other conversation’s editor', EDITOR_TEXT, '');
    await page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
    await page.waitForValue('the restored draft', EDITOR_TEXT, 'Qoralama');
  });

  it('keeps a draft typed just before the program is told to end', async () => {
    const first = await tavlo.launch(standIn());
    await first.signIn();
    await first.page.clickButton('Chat', RAIL);
    await first.page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
    const editor = await first.page.waitFor(EDITOR);
    await first.session.click(editor);
    await first.session.sendKeys(editor, 'Ertaga soat beshda');
    // At once, well inside the draft's own 350 ms wait: only the quit's flush can save it.
    process.kill(first.pid, 'SIGTERM');
    await waitUntil('the program to end', () => Promise.resolve(!first.alive() || null), {
      timeout: PROGRAM_END_TIMEOUT_MS,
    });

    const again = await tavlo.launch(standIn(), 'again');
    await again.waitForRestoredShell();
    await again.page.clickButton('Chat', RAIL);
    await again.page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
    await again.page.waitForValue('the draft after the restart', EDITOR_TEXT, 'Ertaga soat beshda');
  });
});
