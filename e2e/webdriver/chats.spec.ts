// The chat page in the real window: filter the list, search it, open a conversation and its
// details, each step asking the service as the list and the inspector should.
import { describe, expect, it } from 'vitest';
import { waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const LIST = '.conversation-list';
const QUICK_FILTERS = 'div[aria-label="Tezkor suhbat filtrlari"]';
const INSPECTOR = 'dialog.inspector-dialog';

describe('chat page', () => {
  it('filters, searches, opens a conversation and shows its details @clock', async () => {
    const app = await tavlo.launch(standIn());
    await fetch(`${standIn().url}/__control/chats/demo`, { method: 'POST' });
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.waitFor('.conversation-section-toggle', 'Qadalgan');
    await page.waitFor(`${LIST} .conversation-row-title`, 'Ish jamoasi');
    await page.screenshot('chats-list');

    // Unread only.
    await page.clickButton("O'qilmagan", QUICK_FILTERS);
    await page.waitFor('.conversation-section-toggle', 'Natijalar');
    await waitUntil('the unread list asked for', async () =>
      (await standIn().requests('/chat/conversations')).some(
        (request) => request.query.filter === 'unread',
      ),
    );
    await page.clickButton('Barchasi', QUICK_FILTERS);
    await page.waitFor('.conversation-section-toggle', 'Qadalgan');

    // A search settles into one request and one result.
    const search = await page.waitFor('input[aria-label="Suhbatlarni qidirish"]');
    await session.sendKeys(search, 'Gulnora');
    await page.waitForText('.conversation-list-status', '1 ta suhbat topildi.');
    // A shorter text may have found the same one conversation while the whole text was still on
    // its way.
    await standIn().waitForRequests(
      '/chat/conversations',
      (request) => request.query.q === 'Gulnora',
    );
    const searches = (await standIn().requests('/chat/conversations')).filter(
      (request) => request.query.q !== undefined,
    );
    // The driver types a key at a time, at times slower than the pause the search waits for; what
    // settles is one request for the whole text.
    expect(searches.at(-1)?.query.q).toBe('Gulnora');

    await page.clickWithText('button.conversation-row', 'Gulnora Saidova');
    await page.waitFor('#conversation-heading', 'Gulnora Saidova');
    // Counted once the conversation is open: a second search for the settled text would have gone
    // out by now.
    const settledSearches = (await standIn().requests('/chat/conversations')).filter(
      (request) => request.query.q === 'Gulnora',
    );
    expect(settledSearches).toHaveLength(1);
    await page.screenshot('chats-conversation');

    await page.clickButton('Suhbat tafsilotlari', '#conversation-heading');
    await page.waitFor(`${INSPECTOR} .inspector-kind`, '@gulnora');
    await page.clickAndAwaitAction('Suhbatni qadash', INSPECTOR);
    await page.waitFor(`${INSPECTOR} button`, 'Qadalganlardan olish');
    // The inspector shows the pin before the service has it.
    const pins = await standIn().waitForRequests(
      '/chat/conversations/c-gulnora/pin',
      (request) => request.method === 'PUT',
    );
    expect(pins.length).toBeGreaterThan(0);
    await page.screenshot('chats-inspector');

    const close = await page.button('Yopish', INSPECTOR);
    await session.execute('arguments[0].click();', close);
    await page.waitForNone(INSPECTOR);
    // Counted once the inspector is closed, after its pin was answered.
    const allPins = (await standIn().requests('/chat/conversations/c-gulnora/pin')).filter(
      (request) => request.method === 'PUT',
    );
    expect(allPins).toHaveLength(1);
  });
});
