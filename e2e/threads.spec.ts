// Threads and the dialogs opened from a message in the built client against the stand-in: paging
// a thread by its sequence text, its failures, its Escape rule and where the keyboard's focus
// goes when it closes, the forward and report dialogs, and accessibility scans. The search inside a conversation is in
// conversation-search.spec.ts.
import { fileURLToPath } from 'node:url';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { useConversationPanes, WAIT } from './support/conversation-panes';
const standIn = standInFromEnvironment();
const screenshots = fileURLToPath(new URL('../test-results/threads/', import.meta.url));

let page: Page;
const {
  steer,
  seedThread,
  threadPane,
  activeId,
  toast,
  openOila,
  row,
  addMessage,
  rowAtFoot,
  openThreadByCounter,
  openThreadFromToolbar,
  threadRequests,
  openMenu,
  scrollToEnd,
  openSearch,
  hits,
} = useConversationPanes(screenshots, standIn, (opened) => {
  page = opened;
});
// The first seeded reply's sequence: above 2^53, where a number would lose it.
const FIRST_REPLY_SEQ = 9_007_199_254_740_993n;

const stayOnClose = (): Promise<void> => Promise.resolve();

describe('the thread pane', () => {
  it('sends a reply with its root, shows it in the pane, and leaves Arrow-Up alone there', async () => {
    const rootId = await seedThread({ replies: 2, rootBody: 'Bayram rejasi' });
    await openOila();
    // An own message in the timeline, one Arrow-Up in the main composer would open.
    const main = page.locator('.conversation-panel > .composer-wrap [contenteditable="true"]');
    await main.click();
    await page.keyboard.insertText('Asosiy xabar');
    await page.keyboard.press('Control+Enter');
    await expect.poll(() => main.textContent(), WAIT).toBe('');
    await openThreadByCounter(rootId);
    await standIn.clearRequests();

    const editor = threadPane().locator('.composer-wrap [contenteditable="true"]');
    await editor.click();
    await editor.press('ArrowUp');
    await page.keyboard.insertText('Tarmoqdagi javobim');
    await page.keyboard.press('Control+Enter');
    await threadPane()
      .locator('article[data-message-id]', { hasText: 'Tarmoqdagi javobim' })
      .waitFor(WAIT);
    await expect.poll(() => editor.textContent(), WAIT).toBe('');

    const posts = (await standIn.requests('/chat/conversations/c-oila/messages')).filter(
      (request) => request.method === 'POST',
    );
    expect(posts.map((request) => request.body)).toEqual([
      expect.objectContaining({ body: 'Tarmoqdagi javobim', threadRootId: rootId }),
    ]);
    // The thread composer reports typing for the conversation, and opened no edit form.
    await standIn.waitForRequests('/chat/conversations/c-oila/typing');
    expect(await page.locator('.message-edit-form').count()).toBe(0);
    expect(await threadPane().locator('.typing-indicator').count()).toBe(0);
  });

  it('shows the root and its replies, pages by the last sequence as text, and closes on Escape @clock', async () => {
    const rootId = await seedThread({ replies: 60, rootBody: 'Yozgi sayohat rejasi' });
    await openOila();
    const counter = row(rootId).locator('.message-thread-count');
    await openThreadByCounter(rootId);

    const pane = threadPane();
    await expect
      .poll(() => pane.locator('.conversation-thread-heading').innerText(), WAIT)
      .toMatch(/^Javoblar\s+60 ta javob$/);
    expect(await pane.locator('.conversation-thread-root').innerText()).toContain(
      'Yozgi sayohat rejasi',
    );
    // The heading's button takes the focus.
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label')), WAIT)
      .toBe('Tarmoqni yopish');
    // The list draws a first row alone to measure it, then those around it.
    await expect
      .poll(() => pane.locator('article[data-message-id]').first().innerText(), WAIT)
      .toContain('1. Yaxshi fikr');

    const list = pane.locator('.conversation-thread-virtuoso');
    await scrollToEnd(
      list,
      async () => (await pane.getByText('60. Rahmat, tushunarli.').count()) > 0,
    );
    const asked = await threadRequests(rootId);
    expect(asked.map((request) => request.query.afterSeq ?? null)).toEqual([
      null,
      String(FIRST_REPLY_SEQ + 49n),
    ]);

    await page.keyboard.press('Escape');
    await expect.poll(() => pane.count(), WAIT).toBe(0);
    // Focus goes back to the counter it was opened from.
    await expect
      .poll(() => counter.evaluate((element) => element === document.activeElement), WAIT)
      .toBe(true);
  });

  it.each([
    ['Enter on "Tarmoqni yopish"', 'Enter', stayOnClose],
    ['Escape on "Tarmoqni yopish"', 'Escape', stayOnClose],
    [
      "Escape in the pane's editor",
      'Escape',
      async (): Promise<void> => {
        await threadPane().locator('.composer-wrap [contenteditable="true"]').focus(WAIT);
        await page.keyboard.insertText('Javob');
      },
    ],
  ] as const)(
    'gives the focus back to "Tarmoqda javob berish" in the row after %s',
    async (_way, key, reach) => {
      const rootId = await seedThread({ replies: 2, rootBody: 'Klaviatura bilan' });
      await openOila();
      // Keyboard only: a pointer over the row would keep its toolbar drawn whatever has the focus.
      await page.mouse.move(0, 0);
      // The timeline may open with the new root below its drawn rows.
      const root = await rowAtFoot(rootId);
      const opener = root.locator(
        '.message-hover-actions button[aria-label="Tarmoqda javob berish"]',
      );
      await root.focus(WAIT);
      await opener.focus(WAIT);
      await page.keyboard.press('Enter');
      await expect
        .poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label')), WAIT)
        .toBe('Tarmoqni yopish');
      await reach();
      await page.keyboard.press(key);
      await expect.poll(() => threadPane().count(), WAIT).toBe(0);
      await expect
        .poll(() => opener.evaluate((element) => element === document.activeElement), WAIT)
        .toBe(true);
      // The next key moves on from there, inside the row, not from the top of the page.
      await page.keyboard.press('Shift+Tab');
      expect(await root.evaluate((element) => element.contains(document.activeElement))).toBe(true);
    },
  );

  it('lists the replies under a deleted root', async () => {
    const rootId = await seedThread({
      replies: 2,
      rootBody: 'O‘chiriladigan xabar',
      deleted: true,
    });
    await openOila();
    await openThreadByCounter(rootId);
    await threadPane().getByText("Xabar o'chirilgan").waitFor(WAIT);
    await threadPane().getByText('2. Men ham shunday o‘ylayman.').waitFor(WAIT);
  });

  it('asks for the first reply in an empty thread', async () => {
    const id = await addMessage('Men palov olib kelaman.');
    await openOila();
    await openThreadFromToolbar(await rowAtFoot(id));
    await threadPane().locator('.conversation-thread-empty').waitFor(WAIT);
    expect(await threadPane().locator('.conversation-thread-empty').innerText()).toBe(
      'Birinchi javobni yozing.',
    );
    expect(await threadPane().locator('.conversation-thread-root').innerText()).toContain(
      'Men palov olib kelaman.',
    );
  });

  it('says when the next page failed, and fetches it again on "Qayta urinish"', async () => {
    const rootId = await seedThread({ replies: 55, rootBody: 'Hisob-kitob' });
    // Refused until the test lets it through: reaching the end asks again by itself.
    await steer('PUT', '/threads/next-page-fails', { times: 1_000 });
    await openOila();
    await openThreadByCounter(rootId);
    const pane = threadPane();
    await pane.locator('article[data-message-id]').first().waitFor(WAIT);
    const alert = pane.locator('.thread-history-error');
    await scrollToEnd(
      pane.locator('.conversation-thread-virtuoso'),
      async () => (await alert.count()) > 0,
    );
    expect(await alert.innerText()).toContain('Keyingi javoblar yuklanmadi.');
    await steer('PUT', '/threads/next-page-fails', { times: 0 });
    // While the list settles at its end it may ask again by itself, and that ask now succeeds:
    // the alert can go before its button is pressed. Otherwise the button asks.
    await alert
      .getByRole('button', { name: 'Qayta urinish' })
      .click()
      .catch(async (error: unknown) => {
        if ((await alert.count()) > 0) throw error;
      });
    await scrollToEnd(
      pane.locator('.conversation-thread-virtuoso'),
      async () => (await pane.getByText('55. Ertaga yana gaplashamiz.').count()) > 0,
    );
    expect(await alert.count()).toBe(0);
  });

  it('stays open on Escape while the forward dialog is open, then closes', async () => {
    const rootId = await seedThread({ replies: 2, rootBody: 'Kitoblar ro‘yxati' });
    await openOila();
    await openThreadByCounter(rootId);
    const reply = threadPane().locator('article.message-row', { hasText: '1. Yaxshi fikr' });
    await reply.waitFor(WAIT);
    const menu = await openMenu(reply);
    await menu.getByRole('menuitem', { name: "Yo'naltirish" }).click();
    const dialog = page.locator('dialog.message-action-dialog[open]');
    await dialog.waitFor(WAIT);
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count(), WAIT).toBe(0);
    expect(await threadPane().count()).toBe(1);
    await threadPane().locator('.conversation-thread-heading button').focus();
    await page.keyboard.press('Escape');
    await expect.poll(() => threadPane().count(), WAIT).toBe(0);
  });
});

describe('the forward dialog', () => {
  async function openForward(): Promise<{ dialog: Locator; messageId: string }> {
    const messageId = await addMessage('Ertaga bozorga boramiz');
    await openOila();
    const menu = await openMenu(await rowAtFoot(messageId));
    await menu.getByRole('menuitem', { name: "Yo'naltirish" }).click();
    const dialog = page.locator('dialog.message-action-dialog[open]');
    await dialog.getByRole('button', { name: 'Dilnoza Yusupova' }).waitFor(WAIT);
    return { dialog, messageId };
  }

  it('forwards to a delivered target, then gives the focus back to the message', async () => {
    const { dialog, messageId } = await openForward();
    const targets = await standIn.requests('/chat/share/targets');
    expect(targets.map((request) => request.query.q)).toEqual(['']);
    await dialog.getByRole('button', { name: 'Dilnoza Yusupova' }).click();
    await toast("Xabar yo'naltirildi").waitFor(WAIT);
    await expect.poll(() => dialog.count(), WAIT).toBe(0);
    await expect.poll(activeId, WAIT).toBe(`message-actions-${messageId}`);
    const shared = await standIn.requests('/chat/share');
    expect(
      shared.filter((request) => request.method === 'POST').map((request) => request.body),
    ).toEqual([{ forwardMessageId: messageId, conversationIds: ['c-dilnoza'] }]);
  });

  it.each([
    ['reported under "failed"', "Xabarni bu suhbatga yo'naltirib bo'lmadi."],
    ['refused with 403', "Bu suhbatga yozishga ruxsat yo'q"],
  ])('keeps the dialog open when the forward is %s', async (how, text) => {
    if (how.includes('failed')) {
      await steer('PUT', '/share-fails', { fails: true });
    } else {
      await standIn.script({
        method: 'POST',
        path: '/chat/share',
        status: 403,
        body: { message: text, code: 'FORBIDDEN' },
      });
    }
    const { dialog } = await openForward();
    await dialog.getByRole('button', { name: 'Dilnoza Yusupova' }).click();
    await dialog.getByRole('alert').filter({ hasText: text }).waitFor(WAIT);
    expect(await dialog.count()).toBe(1);
    expect(await toast("Xabar yo'naltirildi").count()).toBe(0);
  });
});

describe('a dialog opened from a message menu', () => {
  it('stays open when its message is deleted meanwhile, then gives the focus to its row', async () => {
    const { id } = await steer<{ id: string }>('POST', '/timeline/message', {
      conversationId: 'c-oila',
      body: 'Ertaga bozorga boramiz',
    });
    await openOila();
    const menu = await openMenu(await rowAtFoot(id));
    await menu.getByRole('menuitem', { name: "Yo'naltirish" }).click();
    const dialog = page.locator('dialog.message-action-dialog[open]');
    await dialog.getByRole('button', { name: 'Dilnoza Yusupova' }).waitFor(WAIT);

    // Deleted from the viewer's phone: the row loses its toolbar, menu and all.
    const { tokens } = await standIn.createSession();
    const deleted = await fetch(`${standIn.apiBaseUrl}/chat/messages/${id}`, {
      method: 'DELETE',
      headers: { Authorization: `Bearer ${tokens.accessToken}` },
    });
    expect(deleted.ok).toBe(true);
    await row(id).getByText("Xabar o'chirilgan").waitFor(WAIT);
    expect(await row(id).getByRole('button', { name: 'Xabar amallari' }).count()).toBe(0);
    expect(await dialog.count()).toBe(1);

    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count(), WAIT).toBe(0);
    await expect
      .poll(
        () => page.evaluate(() => document.activeElement?.getAttribute('data-message-id') ?? ''),
        WAIT,
      )
      .toBe(id);
  });
});

describe('the report dialog', () => {
  it('keeps the reason and the note after a failure, then sends the note trimmed @clock', async () => {
    const id = await addMessage('Arzon telefon sotaman, pulni oldindan yuboring');
    await openOila();
    const menu = await openMenu(await rowAtFoot(id));
    await menu.getByRole('menuitem', { name: 'Shikoyat qilish' }).click();
    const dialog = page.locator('dialog.message-action-dialog[open]');
    const reason = dialog.getByLabel('Sabab');
    await expect
      .poll(() => reason.evaluate((element) => element === document.activeElement), WAIT)
      .toBe(true);
    expect(await reason.inputValue()).toBe('SPAM');
    await reason.selectOption({ label: 'Firibgarlik' });
    await dialog.getByLabel('Izoh (ixtiyoriy)').fill('  Soxta havola yubordi  ');
    await standIn.script({
      method: 'POST',
      path: '/chat/messages/*/report',
      status: 429,
      body: { message: "Juda ko'p shikoyat", code: 'RATE_LIMITED' },
    });
    await dialog.getByRole('button', { name: 'Yuborish' }).click();
    await dialog.getByRole('alert').filter({ hasText: "Juda ko'p shikoyat" }).waitFor(WAIT);
    expect(await reason.inputValue()).toBe('SCAM_OR_FRAUD');
    expect(await dialog.getByLabel('Izoh (ixtiyoriy)').inputValue()).toBe(
      '  Soxta havola yubordi  ',
    );

    await dialog.getByRole('button', { name: 'Yuborish' }).click();
    await toast('Shikoyat yuborildi').waitFor(WAIT);
    await expect.poll(() => dialog.count(), WAIT).toBe(0);
    const reports = await steer<{ reason: string; description: string | null }[]>(
      'GET',
      '/threads/reports',
    );
    expect(reports.map(({ reason: sent, description }) => ({ sent, description }))).toEqual([
      { sent: 'SCAM_OR_FRAUD', description: 'Soxta havola yubordi' },
    ]);
  });
});

describe('accessibility', () => {
  it('finds no serious or critical problem in the panes and the dialogs', async () => {
    const rootId = await seedThread({ replies: 3, rootBody: 'Tug‘ilgan kun sovg‘asi' });
    await openOila();
    await openThreadByCounter(rootId);
    await threadPane().locator('article[data-message-id]').first().waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);

    const reply = threadPane().locator('article.message-row', { hasText: '1. Yaxshi fikr' });
    let menu = await openMenu(reply);
    await menu.getByRole('menuitem', { name: "Yo'naltirish" }).click();
    const dialog = page.locator('dialog.message-action-dialog[open]');
    await dialog.getByRole('button', { name: 'Dilnoza Yusupova' }).waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count(), WAIT).toBe(0);

    menu = await openMenu(reply);
    await menu.getByRole('menuitem', { name: 'Shikoyat qilish' }).click();
    await dialog.getByLabel('Sabab').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count(), WAIT).toBe(0);

    const input = await openSearch();
    await input.fill('palov');
    await hits().first().waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
  });
});
