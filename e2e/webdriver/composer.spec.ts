// Writing in the real window: a message typed in "Oila" and sent reaches the service once and
// shows in the timeline; a draft survives switching to another conversation and back, and one
// typed a moment before the session ends the program survives the restart, as does a pasted
// draft longer than a message may be, through a kill, still saying why it cannot be sent.
import { readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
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
    // Here only the message's arrival counts (timeline-latest.spec.ts checks that the list brings
    // it into view): the list is taken down until the row is drawn.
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

  it('keeps a pasted draft of 5,000 characters through a kill and a restart', async () => {
    // Lines of a pasted document: 5,000 characters, over the 4,096 a message may hold.
    const line = 'Bahorgi yig‘ilish bayonnomasi, band ';
    const pasted = Array.from({ length: 200 }, (_, index) => `${line}${String(index)}.`)
      .join(' ')
      .slice(0, 5000);
    const first = await tavlo.launch(standIn());
    await first.signIn();
    await first.page.clickButton('Chat', RAIL);
    await first.page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
    const editor = await first.page.waitFor(EDITOR);
    await first.session.click(editor);
    await first.session.execute(
      `const data = new DataTransfer();
       data.setData('text/plain', arguments[0]);
       document.querySelector(${JSON.stringify(EDITOR)})
         .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));`,
      pasted,
    );
    await first.page.waitForValue('the counter', COUNTER_TEXT, 'Xabar juda uzun: 5000/4096');
    // The draft reaches the account's composer file (no alert on the way), then the program dies.
    await waitUntil(
      'the draft in composer.json',
      async () => (await storedDraftBodies()).includes(pasted) || null,
    );
    expect(await first.session.execute(ALERT_TEXT)).toBe('');
    process.kill(first.pid, 'SIGKILL');
    await waitUntil('the program to end', () => Promise.resolve(!first.alive() || null), {
      timeout: PROGRAM_END_TIMEOUT_MS,
    });

    const again = await tavlo.launch(standIn(), 'again');
    await again.waitForRestoredShell();
    await again.page.clickButton('Chat', RAIL);
    await again.page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
    await again.page.waitForValue('the pasted draft after the restart', EDITOR_TEXT, pasted);
    await again.page.waitForValue(
      'the counter after the restart',
      COUNTER_TEXT,
      'Xabar juda uzun: 5000/4096',
    );
    // With the format toolbar closed the refused send still says why, and says it politely.
    await again.page.clickButton('Formatlashni yopish', COMPOSER);
    await again.page.waitForValue(
      'the reason, toolbar closed',
      COUNTER_TEXT,
      'Xabar juda uzun: 5000/4096',
    );
    await again.page.waitForValue('the polite reason', POLITE_TEXT, 'Xabar juda uzun: 5000/4096');
    await again.page.clickButton('Xabarni formatlash', COMPOSER);
  });
});

const COMPOSER = '.conversation-panel > .composer-wrap';
const COUNTER_TEXT = `return document.querySelector(${JSON.stringify(`${COMPOSER} .composer-hint`)})?.textContent ?? null;`;
const POLITE_TEXT = `return document.querySelector(${JSON.stringify(`${COMPOSER} .composer-tools [aria-live="polite"]`)})?.textContent ?? null;`;
const ALERT_TEXT = `return document.querySelector(${JSON.stringify(`${COMPOSER} .composer-storage-error`)})?.textContent ?? '';`;

/** The bodies of every draft in the composer files of the program's data directory. */
async function storedDraftBodies(): Promise<string[]> {
  const home = process.env.XDG_DATA_HOME ?? join(process.env.HOME ?? '/tmp', '.local/share');
  const files = await readdir(join(home, 'uz.tavlo.desktop'), { recursive: true }).catch(() => []);
  const bodies: string[] = [];
  for (const file of files.filter((name) => name.endsWith('composer.json'))) {
    const text = await readFile(join(home, 'uz.tavlo.desktop', file), 'utf8').catch(() => '{}');
    let content: Record<string, { body?: string }>;
    try {
      content = JSON.parse(text) as Record<string, { body?: string }>;
    } catch {
      continue;
    }
    for (const [key, value] of Object.entries(content)) {
      if (key.startsWith('draft:') && typeof value.body === 'string') bodies.push(value.body);
    }
  }
  return bodies;
}
