// Threads, the search inside a conversation, and the forward and report dialogs in the built
// client against the stand-in: paging a thread by its sequence text, its failures and its
// Escape rule, the search's states and jumps, the narrow window, and accessibility scans.
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Locator, Page } from 'playwright-core';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { builtClientContext } from './support/built-client';
import { installFakeShell } from './support/fake-shell';
import { useSuiteBrowser } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/threads/', import.meta.url));
const WAIT = { timeout: 15_000 };
// The first seeded reply's sequence: above 2^53, where a number would lose it.
const FIRST_REPLY_SEQ = 9_007_199_254_740_993n;

async function steer<T>(method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${standIn.url}/__control${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = (await response.json()) as { data: T };
  if (!response.ok) throw new Error(`control ${method} ${path}: ${String(response.status)}`);
  return answer.data;
}

interface ThreadSeed {
  readonly replies: number;
  readonly rootBody: string;
  readonly deleted?: boolean;
}

async function seedThread(seed: ThreadSeed): Promise<string> {
  const { rootId } = await steer<{ rootId: string }>('POST', '/threads', seed);
  return rootId;
}

const browser = useSuiteBrowser(screenshots);
let context: BrowserContext;
let page: Page;

beforeEach(async () => {
  await standIn.reset();
  context = await builtClientContext(browser(), standIn.url);
  context.setDefaultTimeout(15_000);
  const { tokens } = await standIn.createSession();
  await installFakeShell(context, { storedSession: JSON.stringify(tokens) });
  page = await context.newPage();
  await page.goto(appUrl);
  await page.locator('.desktop-shell').waitFor();
});

afterEach(async () => {
  await context.close();
});

const timeline = () => page.locator('.message-virtuoso');
const threadPane = () => page.getByRole('complementary', { name: "Xabar tarmog'i" });
const searchPane = () =>
  page.getByRole('complementary', { name: 'Suhbatdagi xabarlarni qidirish' });
const activeId = () => page.evaluate(() => document.activeElement?.id ?? '');
const toast = (text: string) => page.locator('[data-sonner-toast]', { hasText: text });

async function openOila(): Promise<void> {
  await page.locator('button.conversation-row', { hasText: 'Oila' }).click();
  await page.locator('#conversation-heading[aria-label="Oila"]').waitFor(WAIT);
  await timeline().locator('[data-message-id]').first().waitFor(WAIT);
}

function row(id: string): Locator {
  return page.locator(`.message-virtuoso article[data-message-id="${id}"]`);
}

/** A new message from Dilnoza at the foot of "Oila"; its id. */
async function addMessage(body: string): Promise<string> {
  const { ids } = await steer<{ ids: string[] }>('POST', '/threads/search-texts', {
    body,
    count: 1,
  });
  return ids[0] ?? '';
}

/** The row of a message, scrolling the timeline down to it. */
async function rowAtFoot(id: string): Promise<Locator> {
  const target = row(id);
  await expect
    .poll(
      async () => {
        await timeline().evaluate((element) => {
          const inner = element.querySelector('[data-virtuoso-scroller]') ?? element;
          inner.scrollTop = inner.scrollHeight;
          element.scrollTop = element.scrollHeight;
        });
        return target.count();
      },
      { timeout: 20_000 },
    )
    .toBe(1);
  await target.scrollIntoViewIfNeeded();
  return target;
}

async function openThreadByCounter(rootId: string): Promise<void> {
  await row(rootId).locator('.message-thread-count').click();
  await threadPane().waitFor(WAIT);
}

async function openThreadFromToolbar(target: Locator): Promise<void> {
  await target.hover();
  await target.getByRole('button', { name: 'Tarmoqda javob berish' }).click();
  await threadPane().waitFor(WAIT);
}

async function threadRequests(rootId: string) {
  const requests = await standIn.requests(`/chat/messages/${rootId}/thread`);
  return requests.filter((request) => request.method === 'GET');
}

async function openMenu(target: Locator): Promise<Locator> {
  await target.hover();
  await target.getByRole('button', { name: 'Xabar amallari' }).click();
  const menu = page.getByRole('menu');
  await menu.waitFor(WAIT);
  return menu;
}

/** Scrolls a virtual list to its end until `done` holds. */
async function scrollToEnd(list: Locator, done: () => Promise<boolean>): Promise<void> {
  await expect
    .poll(
      async () => {
        await list.evaluate((element) => {
          const inner = element.querySelector('[data-virtuoso-scroller]') ?? element;
          inner.scrollTop = inner.scrollHeight;
          element.scrollTop = element.scrollHeight;
        });
        return done();
      },
      { timeout: 20_000 },
    )
    .toBe(true);
}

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
    expect(await standIn.requests('/chat/conversations/c-oila/typing')).not.toHaveLength(0);
    expect(await page.locator('.message-edit-form').count()).toBe(0);
    expect(await threadPane().locator('.typing-indicator').count()).toBe(0);
  });

  it('shows the root and its replies, pages by the last sequence as text, and closes on Escape', async () => {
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
    await pane.locator('article[data-message-id]').first().waitFor(WAIT);
    expect(await pane.locator('article[data-message-id]').first().innerText()).toContain(
      '1. Yaxshi fikr',
    );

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
    await alert.getByRole('button', { name: 'Qayta urinish' }).click();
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

async function openSearch(): Promise<Locator> {
  await page.locator('#conversation-search-trigger').click();
  await searchPane().waitFor(WAIT);
  const input = searchPane().getByRole('searchbox', { name: 'Xabar matnini qidirish' });
  await expect
    .poll(() => input.evaluate((element) => element === document.activeElement), WAIT)
    .toBe(true);
  return input;
}

async function searchQueries(): Promise<{ q: string; scope: string }[]> {
  const requests = await standIn.requests('/chat/conversations/c-oila/messages/search');
  return requests.map((request) => ({
    q: request.query.q ?? '',
    scope: request.query.scope ?? '',
  }));
}

const searchState = () => searchPane().locator('.conversation-search-state');
const hits = () => searchPane().locator('.conversation-search-hit');

describe('the search pane', () => {
  it('asks nothing below two units, settles once, switches the scope, and jumps to a hit', async () => {
    await steer('POST', '/threads/search-texts', { body: 'Bayram dasturxoni', count: 3 });
    await openOila();
    const input = await openSearch();

    await input.fill(' a ');
    expect(await searchState().innerText()).toBe('Kamida 2 ta belgi kiriting.');
    // Typed key by key, faster than the settling time: only the whole word is asked for.
    await input.fill('');
    await input.pressSequentially('bayr');
    await hits().first().waitFor(WAIT);
    // On a loaded machine keys may land further apart than the settling time and settle on
    // "ba" or "bay" first (the exact timing is the unit suite's), whose hits may show while the
    // whole word is still on its way; a single letter is never sent.
    await standIn.waitForRequests(
      '/chat/conversations/c-oila/messages/search',
      (request) => request.query.q === 'bayr',
    );
    const typed = await searchQueries();
    expect(typed.at(-1)).toEqual({ q: 'bayr', scope: 'all' });
    expect(typed.filter(({ q }) => !['ba', 'bay', 'bayr'].includes(q))).toEqual([]);
    expect(await hits().count()).toBe(3);
    expect(await searchPane().locator('.conversation-search-footer').innerText()).toContain(
      '3 ta natija · 1 qism',
    );
    // The match is marked as written.
    await expect.poll(() => hits().first().locator('mark').innerText(), WAIT).toBe('Bayr');

    // A new text hides the old hits at once.
    await standIn.script({
      method: 'GET',
      path: '/chat/conversations/c-oila/messages/search',
      delayMs: 2_000,
    });
    await input.press('a');
    expect(await hits().count()).toBe(0);
    await searchPane().getByRole('status').filter({ hasText: 'Qidirilmoqda…' }).waitFor(WAIT);
    await hits().first().waitFor(WAIT);

    await searchPane().getByRole('button', { name: 'Media bilan' }).click();
    expect(
      await searchPane().getByRole('button', { name: 'Media bilan' }).getAttribute('aria-pressed'),
    ).toBe('true');
    await searchState().filter({ hasText: 'Xabar topilmadi.' }).waitFor(WAIT);
    expect((await searchQueries()).at(-1)).toEqual({ q: 'bayra', scope: 'media' });

    await searchPane().getByRole('button', { name: 'Barchasi' }).click();
    await hits().first().waitFor(WAIT);
    const hit = hits().filter({ hasText: 'Bayram dasturxoni 2' });
    await hit.click();
    await expect.poll(() => searchPane().count(), WAIT).toBe(0);
    await page
      .locator('.message-context-banner', { hasText: 'Tanlangan xabar atrofidagi xabarlar' })
      .waitFor(WAIT);
    const target = page.locator('.message-virtuoso article.message-row', {
      hasText: 'Bayram dasturxoni 2',
    });
    await target.waitFor(WAIT);
    await expect
      .poll(() => target.evaluate((element) => element === document.activeElement), WAIT)
      .toBe(true);
  });

  it('shows the failure with "Qayta urinish", and Escape gives the focus to the trigger', async () => {
    await openOila();
    const input = await openSearch();
    await standIn.script({
      method: 'GET',
      path: '/chat/conversations/c-oila/messages/search',
      status: 422,
      body: { message: 'Qidiruv hozir mavjud emas', code: 'UNAVAILABLE' },
    });
    await input.fill('palov');
    const alert = searchPane().getByRole('alert');
    await alert.waitFor(WAIT);
    expect(await alert.innerText()).toContain('Qidiruv hozir mavjud emas');
    await alert.getByRole('button', { name: 'Qayta urinish' }).click();
    await hits().first().waitFor(WAIT);
    await input.focus();
    await page.keyboard.press('Escape');
    await expect.poll(() => searchPane().count(), WAIT).toBe(0);
    await expect.poll(activeId, WAIT).toBe('conversation-search-trigger');
  });

  it('pages on past a first page without hits, and shows the hits of an older page', async () => {
    // Two old hits, then more newer messages than one page looks through.
    await steer('POST', '/threads/search-texts', { body: 'Qishki ta’til rejasi', count: 2 });
    await steer('POST', '/threads/search-texts', { body: 'Bugun ishdan kech qaytaman', count: 30 });
    await steer('PUT', '/threads/search-scan', { messages: 20 });
    await openOila();
    const input = await openSearch();
    await input.fill('qishki');
    await searchState().filter({ hasText: "Hozirgi qismda natija yo'q." }).waitFor(WAIT);
    expect(await searchState().allInnerTexts()).toEqual([
      "Hozirgi qismda natija yo'q. Eski xabarlarni tekshiring.",
    ]);
    const footer = searchPane().locator('.conversation-search-footer');
    expect(await footer.locator('span').innerText()).toBe('0 ta natija · 1 qism');
    expect(await hits().count()).toBe(0);

    // Meanwhile the older page's button says it is searching; the first page's text stays.
    await standIn.script({
      method: 'GET',
      path: '/chat/conversations/c-oila/messages/search',
      delayMs: 1_500,
    });
    await footer.getByRole('button', { name: 'Eski xabarlarni qidirish' }).click();
    const busy = footer.getByRole('button', { name: 'Qidirilmoqda…' });
    await busy.waitFor(WAIT);
    expect(await busy.isDisabled()).toBe(true);
    expect(await searchState().allInnerTexts()).toEqual([
      "Hozirgi qismda natija yo'q. Eski xabarlarni tekshiring.",
    ]);
    expect(await searchPane().getByRole('status').count()).toBe(0);

    await hits().first().waitFor(WAIT);
    expect(await hits().allInnerTexts()).toEqual([
      expect.stringContaining('Qishki ta’til rejasi 2'),
      expect.stringContaining('Qishki ta’til rejasi 1'),
    ]);
    expect(await searchState().count()).toBe(0);
    // A list this short stays at its end, which may page on through older history too.
    expect(await footer.locator('span').innerText()).toMatch(/^2 ta natija · [0-9]+ qism$/);
    const asked = await standIn.requests('/chat/conversations/c-oila/messages/search');
    expect(
      asked.slice(0, 2).map((request) => [request.query.q, request.query.beforeSeq ?? null]),
    ).toEqual([
      ['qishki', null],
      ['qishki', expect.stringMatching(/^[0-9]+$/)],
    ]);
  });

  it('covers the timeline and hides the composer in a window of 1100 px', async () => {
    await page.setViewportSize({ width: 1100, height: 800 });
    await openOila();
    await openSearch();
    const visible = (selector: string) =>
      page.locator(selector).evaluate((element) => element.getClientRects().length > 0);
    expect(await visible('.conversation-panel .timeline-wrap')).toBe(false);
    expect(await page.locator('.conversation-panel > .composer-wrap').isVisible()).toBe(false);
    const [main, pane] = await Promise.all([
      page.locator('.conversation-main').boundingBox(),
      searchPane().boundingBox(),
    ]);
    expect(pane?.width).toBeCloseTo(main?.width ?? 0, 0);

    await page.setViewportSize({ width: 1400, height: 800 });
    await expect.poll(() => visible('.conversation-panel .timeline-wrap'), WAIT).toBe(true);
    const beside = await searchPane().boundingBox();
    expect(beside?.width).toBeGreaterThanOrEqual(330);
    expect(beside?.width).toBeLessThanOrEqual(430);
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
  it('keeps the reason and the note after a failure, then sends the note trimmed', async () => {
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
