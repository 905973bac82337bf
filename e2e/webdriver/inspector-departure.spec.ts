// Leaving a conversation from its details in the real window: the details close with it, and the
// next conversation opened shows without them.
import { describe, expect, it } from 'vitest';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const INSPECTOR = 'dialog.inspector-dialog';
const CONFIRMATION = 'dialog.conversation-action-confirmation';

describe('leaving from the inspector', () => {
  it('closes the details, and the next conversation opens without them', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
    await page.waitFor('#conversation-heading', 'Oila');
    await page.clickButton('Suhbat tafsilotlari', '#conversation-heading');
    const leave = await page.button('Suhbatni tark etish', INSPECTOR);
    await session.execute('arguments[0].click();', leave);
    const confirm = await page.button('Suhbatni tark etish', CONFIRMATION);
    await session.execute('arguments[0].click();', confirm);

    await page.waitForNone(INSPECTOR);
    await page.waitFor('.conversation-welcome');
    await standIn().waitForRequests(
      '/chat/conversations/c-oila/leave',
      (request) => request.method === 'POST',
    );
    // The list's search holds the focus once the conversation is gone.
    await page.waitForValue(
      'the focus on the list search',
      'return document.activeElement?.closest(".sidebar-search") !== null;',
      true,
    );

    await page.clickWithText('button.conversation-row', 'Dilnoza Yusupova');
    await page.waitFor('#conversation-heading', 'Dilnoza Yusupova');
    // The details would open in the same drawing as the heading.
    expect(await session.findAll(INSPECTOR)).toHaveLength(0);
    expect(
      await session.execute(
        `return document.getElementById('conversation-info-trigger')?.getAttribute('aria-pressed');`,
      ),
    ).toBe('false');
    await page.screenshot('inspector-departure');
  });
});
