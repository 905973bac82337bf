// Threads and the search inside a conversation in the real window: open a thread from a message
// in "Oila" and see its replies, then search the conversation and jump to a hit.
import { describe, expect, it } from 'vitest';
import { waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const LIST = '.message-virtuoso';
const THREAD = 'aside.conversation-thread-pane';
const SEARCH = 'aside.conversation-search-pane';
const SEARCHED = '/chat/conversations/c-oila/messages/search';

async function steer<T>(url: string, method: string, path: string, body: unknown): Promise<T> {
  const response = await fetch(`${url}/__control${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const answer = (await response.json()) as { data: T };
  if (!response.ok) throw new Error(`control ${method} ${path}: ${String(response.status)}`);
  return answer.data;
}

describe('threads and search in a conversation', () => {
  it('opens a thread in Oila with its replies, then searches and jumps to a hit @clock', async () => {
    const url = standIn().url;
    const { rootId } = await steer<{ rootId: string }>(url, 'POST', '/threads', {
      rootBody: 'Dam olish kuni qayerga boramiz?',
      replies: 4,
    });
    await steer(url, 'POST', '/threads/search-texts', { body: 'Bozorlik ro‘yxati', count: 2 });
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickWithText('button.conversation-row', 'Oila');
    await page.waitFor('#conversation-heading', 'Oila');
    // Found and clicked in one script: the list may draw its rows anew between two calls.
    await waitUntil('the reply counter of the new message', async () => {
      const clicked = await session.execute(
        `const scroller = document.querySelector(arguments[0]);
         if (scroller !== null) scroller.scrollTop = scroller.scrollHeight;
         const counter = document.querySelector(arguments[1]);
         counter?.click();
         return counter !== null;`,
        LIST,
        `${LIST} [data-message-id="${rootId}"] .message-thread-count`,
      );
      return clicked === true;
    });
    await page.waitFor(THREAD);
    await page.waitForText(`${THREAD} .conversation-thread-heading h2`, 'Javoblar 4 ta javob');
    await page.waitFor(`${THREAD} article[data-message-id]`);
    const replies = await waitUntil('four replies', async () => {
      const rows = await session.findAll(`${THREAD} article[data-message-id]`);
      return rows.length === 4 ? rows : null;
    });
    expect(replies).toHaveLength(4);
    expect(await page.bodyText()).toContain('4. Rahmat, tushunarli.');
    await page.screenshot('threads-thread');

    // The search replaces the thread; typing settles into one request for the whole text. The
    // driver types a key at a time, at times slower than the pause the search waits for, so a
    // shorter text may go out first.
    await page.clickButton('Suhbatda qidirish');
    await page.waitForNone(THREAD);
    const input = await page.waitFor(`${SEARCH} .conversation-search-field input`);
    await session.sendKeys(input, 'bozorlik');
    await standIn().waitForRequests(SEARCHED, (request) => request.query.q === 'bozorlik');
    // Newest first: the second message heads the hits.
    const hit = await waitUntil('two search hits', async () => {
      const hits = await session.findAll(`${SEARCH} .conversation-search-hit`);
      return hits.length === 2 ? (hits[0] ?? null) : null;
    });
    await page.screenshot('threads-search');
    await session.execute('arguments[0].click();', hit);
    await page.waitForNone(SEARCH);
    // The whole text's answer is drawn (what would bring the page to ask again), and the jump's
    // request, sent after it, has arrived: a second search for the settled text went out before.
    await standIn().waitForRequests('/chat/messages/', (request) =>
      request.path.endsWith('/context'),
    );
    const asked = (await standIn().requests(SEARCHED)).map((request) => request.query.q);
    expect(asked.at(-1)).toBe('bozorlik');
    expect(asked.filter((text) => text === 'bozorlik')).toHaveLength(1);
    for (const text of asked) expect('bozorlik'.startsWith(String(text)), String(text)).toBe(true);
    await page.waitFor('.message-context-banner');
    await page.waitForText('.message-context-banner span', 'Tanlangan xabar atrofidagi xabarlar');
    // The banner sits outside the timeline, which draws its rows once it has measured itself.
    await waitUntil('the chosen message in the timeline', async () =>
      (await page.bodyText()).includes('Bozorlik ro‘yxati 2'),
    );
    await page.screenshot('threads-jumped');
  });
});
