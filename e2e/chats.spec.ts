// The chat page of the built client against the stand-in: the list's sections,
// search, filters and paging, the row menu by mouse and keyboard, the actions of the menu and the
// inspector with their requests, typing and draft lines, Alt navigation, the narrow layout and
// its focus, and accessibility scans of each surface.
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { builtClientContext } from './support/built-client';
import { installFakeShell } from './support/fake-shell';
import { daysBetween } from './support/local-day';
import { useSuiteBrowser } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/chats/', import.meta.url));
const WAIT = { timeout: 30_000 };
// Start-up loads the whole client: room for a loaded two-core machine.
const START_WAIT = { timeout: 90_000 };
const WIDE = { width: 1300, height: 900 };
const NARROW = { width: 700, height: 900 };
const VIEWER = 'u-aziz';

const browser = useSuiteBrowser(screenshots);
let context: BrowserContext;
let page: Page;

async function control<T>(path: string, body: unknown = {}): Promise<T> {
  const response = await fetch(`${standIn.url}/__control/chats/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const answer = (await response.json()) as { data: T };
  if (!response.ok) throw new Error(`chats control ${path} failed`);
  return answer.data;
}

interface OpenOptions {
  readonly demo?: boolean;
  readonly viewport?: { width: number; height: number };
  readonly reducedMotion?: 'reduce' | 'no-preference';
  readonly storeFiles?: Record<string, Record<string, unknown>>;
}

async function open(options: OpenOptions = {}): Promise<void> {
  await standIn.reset();
  if (options.demo !== false) await control('demo');
  // The page keeps the suites' pinned time zone, that of the stand-in's days.
  context = await builtClientContext(browser(), standIn.url, {
    viewport: options.viewport ?? WIDE,
    reducedMotion: options.reducedMotion ?? 'no-preference',
  });
  context.setDefaultTimeout(30_000);
  const { tokens } = await standIn.createSession();
  await installFakeShell(context, {
    storedSession: JSON.stringify(tokens),
    storeFiles: options.storeFiles,
  });
  page = await context.newPage();
  await page.goto(appUrl);
  await page.locator('.conversation-row').first().waitFor(START_WAIT);
}

afterEach(async () => {
  await context.close();
});

const list = () => page.getByRole('region', { name: "Suhbatlar ro'yxati" });
const row = (title: string) =>
  page.locator('button.conversation-row').filter({
    has: page.locator('.conversation-row-title').getByText(title, { exact: true }),
  });
const shell = (title: string) => page.locator('.conversation-row-shell', { has: row(title) });
const menu = () => page.locator('.conversation-context-menu');
const inspector = () => page.locator('dialog.inspector-dialog');
const searchInput = () => page.getByRole('searchbox', { name: 'Suhbatlarni qidirish' });
const status = () => page.locator('.conversation-list-status');

async function logged(path: string, method?: string) {
  const requests = await standIn.requests(path);
  return requests.filter(
    (request) => request.path === path && (method === undefined || request.method === method),
  );
}

async function focusedText(): Promise<string> {
  return page.evaluate(() => document.activeElement?.textContent ?? '');
}

async function openInspectorOf(title: string): Promise<void> {
  await shell(title).click({ button: 'right' });
  await menu().getByRole('menuitem', { name: 'Tafsilotlar' }).click();
  await inspector().locator('.conversation-inspector').waitFor(WAIT);
}

describe('the list', () => {
  beforeEach(async () => {
    await open();
  });

  it('puts pinned conversations under "Qadalgan", then the rest under "So\'nggi"', async () => {
    const headings = list().locator('.conversation-section-toggle');
    await expect.poll(() => headings.allTextContents(), WAIT).toEqual(['Qadalgan', "So'nggi"]);
    const first = await list().locator('.conversation-row').first().textContent();
    expect(first).toMatch(/Ali|Ish jamoasi/);
    // Above 99 unread messages reads "99+".
    await expect
      .poll(() => shell('Sinfdoshlar 2012').locator('.conversation-row-badge').textContent(), WAIT)
      .toBe('99+');
    await page.screenshot({ path: `${screenshots}list-wide.png` });
    expect(await blockingViolations(page)).toEqual([]);
  });

  it('shows the time of today, "Kecha" and the date of older days', async () => {
    // Noon one and three local days back, and now, set after the page was drawn: a midnight may
    // pass before the rows are drawn again, so each row is held to the names of every day since.
    const since = Date.now();
    const noonBack = (days: number) => {
      const noon = new Date(since);
      noon.setHours(12, 0, 0, 0);
      noon.setDate(noon.getDate() - days);
      return noon.getTime();
    };
    const times = { Ali: since, 'Doniyor Islomov': noonBack(1), 'Zarina Abdullayeva': noonBack(3) };
    await control('viewer', {
      conversationId: 'c-ali',
      lastMessageAt: new Date(since).toISOString(),
    });
    await control('viewer', {
      conversationId: 'c-doniyor',
      lastMessageAt: new Date(times['Doniyor Islomov']).toISOString(),
    });
    await control('viewer', {
      conversationId: 'c-zarina',
      lastMessageAt: new Date(times['Zarina Abdullayeva']).toISOString(),
    });
    await page
      .getByRole('group', { name: 'Tezkor suhbat filtrlari' })
      .getByRole('button', { name: 'Shaxsiy' })
      .click();
    const date = new Intl.DateTimeFormat('en-GB', {
      day: '2-digit',
      month: '2-digit',
      year: '2-digit',
    });
    for (const [title, time] of Object.entries(times)) {
      const shown = shell(title).locator('.conversation-row-time');
      await expect
        .poll(async () => {
          const text = await shown.textContent();
          for (let days = daysBetween(time, since); days <= daysBetween(time); days += 1) {
            if (days === 0 && /^\d\d:\d\d$/.test(text ?? '')) return text;
            if (days === 1 && text === 'Kecha') return text;
            if (days > 1 && text === date.format(time).replaceAll('/', '.')) return text;
          }
          return `${String(text)}, not the day of ${new Date(time).toString()}`;
        }, WAIT)
        .not.toContain(', not the day of');
    }
  });

  it('searches with one request per settled text and says what it found', async () => {
    await standIn.clearRequests();
    await searchInput().fill('Ali');
    await expect.poll(() => status().textContent(), WAIT).toBe('1 ta suhbat topildi.');
    const searches = (await logged('/chat/conversations')).filter(
      (request) => request.query.q !== undefined,
    );
    expect(searches.map((request) => request.query.q)).toEqual(['Ali']);
    expect(await list().locator('.conversation-section-toggle').allTextContents()).toEqual([
      'Natijalar',
    ]);

    await searchInput().fill('Yo‘q odam');
    await expect
      .poll(() => list().locator('.conversation-list-empty p').textContent(), WAIT)
      .toBe('“Yo‘q odam” uchun suhbat topilmadi.');
    await list().getByRole('button', { name: 'Barcha suhbatlar' }).click();
    await expect.poll(() => searchInput().inputValue(), WAIT).toBe('');
    await list().locator('.conversation-row').first().waitFor(WAIT);
  });

  it('filters from the quick filters and the menu, with a chip that clears the filter', async () => {
    await standIn.clearRequests();
    await page
      .getByRole('group', { name: 'Tezkor suhbat filtrlari' })
      .getByRole('button', { name: "O'qilmagan" })
      .click();
    await expect
      .poll(async () => (await logged('/chat/conversations')).map((r) => r.query.filter), WAIT)
      .toContain('unread');
    await expect
      .poll(() => list().locator('.conversation-section-toggle').allTextContents(), WAIT)
      .toEqual(['Natijalar']);
    expect(await row('Gulnora Saidova').count()).toBe(0);

    await page.getByRole('button', { name: 'Suhbatlarni filtrlash' }).click();
    await page.getByRole('menuitemradio', { name: 'Guruhlar' }).click();
    const chip = page.getByRole('button', { name: 'Suhbat filtrini tozalash' });
    await expect.poll(() => chip.textContent(), WAIT).toBe('Guruhlar ×');
    await row('Hovli qo‘shnilari').waitFor(WAIT);
    expect(await row('Bekzod Karimov').count()).toBe(0);
    await chip.click();
    await row('Bekzod Karimov').waitFor(WAIT);
    expect(await chip.count()).toBe(0);
  });

  it('pages past the first 40 conversations on reaching the end', async () => {
    await control('generate', { count: 60 });
    await page.reload();
    await page.locator('.conversation-row').first().waitFor(WAIT);
    await standIn.clearRequests();
    await expect
      .poll(async () => {
        await page.locator('.conversation-list-virtuoso').evaluate((element) => {
          element.scrollTop = element.scrollHeight;
        });
        return (await logged('/chat/conversations')).some(
          (request) => request.query.cursor === '40',
        );
      }, WAIT)
      .toBe(true);
  });

  it('collapses a section, and Alt+arrows skip its rows', async () => {
    await list().getByRole('button', { name: "So'nggi" }).click();
    await expect
      .poll(
        () => list().getByRole('button', { name: "So'nggi" }).getAttribute('aria-expanded'),
        WAIT,
      )
      .toBe('false');
    // Left: the pinned rows, newest first.
    const titles = () => list().locator('.conversation-row-title').allTextContents();
    await expect.poll(titles, WAIT).toEqual(['Ish jamoasi', 'Ali', 'Dilnoza Yusupova']);
    await row('Ali').click();
    await page.keyboard.press('Alt+ArrowDown');
    await expect
      .poll(() => row('Dilnoza Yusupova').getAttribute('aria-current'), WAIT)
      .toBe('page');
    // Down from the last wraps to the first; the collapsed rows are skipped.
    await page.keyboard.press('Alt+ArrowDown');
    await expect.poll(() => row('Ish jamoasi').getAttribute('aria-current'), WAIT).toBe('page');
    await page.keyboard.press('Alt+ArrowUp');
    await expect
      .poll(() => row('Dilnoza Yusupova').getAttribute('aria-current'), WAIT)
      .toBe('page');
  });
});

describe('the first open', () => {
  beforeEach(async () => {
    await open();
  });

  // Rules only the conversation's own stylesheets hold: the timeline's, the message rows' and the
  // composer's.
  const CONVERSATION_STYLES = ['.timeline-wrap', '.message-edit-form', '.composer-tools'];
  const loadedStyles = () =>
    page.evaluate(
      (selectors) =>
        selectors.filter((selector) =>
          Array.from(document.styleSheets).some((sheet) =>
            Array.from(sheet.cssRules).some(
              (rule) => rule instanceof CSSStyleRule && rule.selectorText.includes(selector),
            ),
          ),
        ),
      CONVERSATION_STYLES,
    );

  it('loads the conversation and its composer with the first open, not with the list', async () => {
    expect(await loadedStyles()).toEqual([]);
    await row('Gulnora Saidova').click();
    await page.locator('.composer-wrap [contenteditable="true"]').waitFor(WAIT);
    expect(await loadedStyles()).toEqual(CONVERSATION_STYLES);
  });

  it('puts the focus on the heading of the first conversation opened from the palette', async () => {
    await page.keyboard.press('Control+K');
    const palette = page.getByRole('dialog', { name: 'Suhbatlar, odamlar va amallarni qidirish' });
    await palette.getByPlaceholder('Suhbat, odam yoki amalni qidiring…').fill('oila');
    await palette
      .getByRole('group', { name: 'Suhbatlar' })
      .getByRole('option')
      .filter({ hasText: 'Oila' })
      .first()
      .click();
    await palette.waitFor({ state: 'detached', ...WAIT });
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.id ?? ''), WAIT)
      .toBe('conversation-heading');
  });
});

describe('the row menu', () => {
  beforeEach(async () => {
    await open();
  });

  it('opens at the pointer and from the keyboard, and gives focus back to the row', async () => {
    await shell('Gulnora Saidova').click({ button: 'right' });
    await menu().waitFor(WAIT);
    expect(await menu().getByRole('menuitem').allTextContents()).toEqual([
      'Tepaga qadash',
      'Ovozsiz qilish',
      'Arxivlash',
      'Tafsilotlar',
    ]);
    expect(await blockingViolations(page)).toEqual([]);
    await page.keyboard.press('Escape');
    await menu().waitFor({ state: 'detached', ...WAIT });

    await row('Bekzod Karimov').focus();
    await page.keyboard.press('Shift+F10');
    await menu().waitFor(WAIT);
    const rowBox = await row('Bekzod Karimov').boundingBox();
    const menuBox = await menu().boundingBox();
    expect(menuBox?.y).toBeGreaterThanOrEqual((rowBox?.y ?? 0) + (rowBox?.height ?? 0) - 2);
    await page.keyboard.press('Escape');
    await expect.poll(focusedText, WAIT).toContain('Bekzod Karimov');
  });

  it('opens from the more button of a row, the selected one too, and gives focus back to it', async () => {
    await row('Bekzod Karimov').click();
    await expect.poll(() => row('Bekzod Karimov').getAttribute('aria-current'), WAIT).toBe('page');
    for (const title of ['Bekzod Karimov', 'Gulnora Saidova']) {
      const more = shell(title).getByRole('button', { name: 'Suhbat amallari' });
      await shell(title).hover();
      // The click lands on the button itself, not on the row drawn in the same place.
      await more.click();
      await menu().waitFor(WAIT);
      await page.keyboard.press('Escape');
      await menu().waitFor({ state: 'detached', ...WAIT });
      await expect
        .poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label')), WAIT)
        .toBe('Suhbat amallari');
    }
  });

  it('marks read, pins, mutes and archives, with one request each', async () => {
    await standIn.clearRequests();
    const run = async (title: string, item: string) => {
      await shell(title).click({ button: 'right' });
      await menu().getByRole('menuitem', { name: item }).click();
      await menu().waitFor({ state: 'detached', ...WAIT });
    };
    await run('Bekzod Karimov', "O'qilgan deb belgilash");
    await expect
      .poll(async () => (await logged('/chat/conversations/c-bekzod/read', 'POST')).length, WAIT)
      .toBe(1);
    await expect
      .poll(() => shell('Bekzod Karimov').locator('.conversation-row-badge').count(), WAIT)
      .toBe(0);

    await run('Gulnora Saidova', 'Tepaga qadash');
    await expect
      .poll(async () => (await logged('/chat/conversations/c-gulnora/pin', 'PUT')).length, WAIT)
      .toBe(1);
    await run('Gulnora Saidova', 'Ovozsiz qilish');
    await expect
      .poll(
        async () => (await logged('/chat/conversations/c-gulnora/mute', 'POST')).map((r) => r.body),
        WAIT,
      )
      .toEqual([{ level: 'NONE' }]);
    await shell('Gulnora Saidova').getByLabel("Bildirishnomalar o'chirilgan").waitFor(WAIT);
    await run('Gulnora Saidova', 'Arxivlash');
    await expect
      .poll(async () => (await logged('/chat/conversations/c-gulnora/archive', 'PUT')).length, WAIT)
      .toBe(1);
    await row('Gulnora Saidova').waitFor({ state: 'detached', ...WAIT });
  });

  it('shows the message of a refused action', async () => {
    await standIn.script({
      method: 'PUT',
      path: '/chat/conversations/c-gulnora/pin',
      status: 403,
      body: { message: 'Qadash uchun joy qolmadi', code: 'PIN_LIMIT' },
    });
    await shell('Gulnora Saidova').click({ button: 'right' });
    await menu().getByRole('menuitem', { name: 'Tepaga qadash' }).click();
    await page
      .locator('[data-sonner-toast]', { hasText: 'Qadash uchun joy qolmadi' })
      .waitFor(WAIT);
  });
});

describe('the inspector', () => {
  beforeEach(async () => {
    await open();
  });

  it('pins, mutes and archives a direct conversation, and closes back to the details button', async () => {
    await openInspectorOf('Ali');
    await inspector().getByText('@ali').waitFor(WAIT);
    await inspector().getByText('Profil haqida').waitFor(WAIT);
    expect(await inspector().locator('.inspector-cover').getAttribute('data-pattern')).toBe(
      'suzani',
    );
    expect(await blockingViolations(page)).toEqual([]);
    await standIn.clearRequests();
    await inspector().getByRole('button', { name: 'Qadalganlardan olish' }).click();
    await inspector().getByText("O'zgarish saqlandi.").waitFor(WAIT);
    await inspector().getByRole('button', { name: 'Suhbatni qadash' }).waitFor(WAIT);
    await inspector().getByRole('button', { name: "Bildirishnomalarni o'chirish" }).click();
    await inspector().getByRole('button', { name: 'Bildirishnomalarni yoqish' }).waitFor(WAIT);
    await inspector().getByRole('button', { name: 'Arxivlash' }).click();
    await inspector().getByRole('button', { name: 'Arxivdan chiqarish' }).waitFor(WAIT);
    // The buttons turn before the service has the change.
    expect((await logged('/chat/conversations/c-ali/pin', 'DELETE')).length).toBe(1);
    await expect
      .poll(
        async () => (await logged('/chat/conversations/c-ali/mute', 'POST')).map((r) => r.body),
        WAIT,
      )
      .toEqual([{ level: 'NONE' }]);
    await expect
      .poll(async () => (await logged('/chat/conversations/c-ali/archive', 'PUT')).length, WAIT)
      .toBe(1);
    await page.keyboard.press('Escape');
    await inspector().waitFor({ state: 'detached', ...WAIT });
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.id ?? ''), WAIT)
      .toBe('conversation-info-trigger');
  });

  it('shows a group of seven as five faces and "+2", and leaves it after a confirmation', async () => {
    await openInspectorOf('Ish jamoasi');
    await inspector().getByRole('heading', { name: 'Ishtirokchilar (7)' }).waitFor(WAIT);
    const more = inspector().getByRole('button', { name: 'Barcha ishtirokchilar' });
    expect(await more.locator('[aria-hidden="true"]').textContent()).toBe('+2');
    expect(await blockingViolations(page)).toEqual([]);
    await inspector().getByRole('button', { name: 'Suhbatni tark etish' }).click();
    const confirmation = page.locator('dialog.conversation-action-confirmation');
    await confirmation.getByText('Suhbatni tark etasizmi?').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await confirmation.getByRole('button', { name: 'Suhbatni tark etish' }).click();
    await inspector().waitFor({ state: 'detached', ...WAIT });
    await page.locator('.conversation-welcome').waitFor(WAIT);
    await row('Ish jamoasi').waitFor({ state: 'detached', ...WAIT });
    expect((await logged('/chat/conversations/c-ish/leave', 'POST')).length).toBe(1);
  });

  it('clears a direct conversation, which leaves the list and the selection', async () => {
    await openInspectorOf('Gulnora Saidova');
    await inspector().getByRole('button', { name: 'Tarixni tozalash' }).click();
    const confirmation = page.locator('dialog.conversation-action-confirmation');
    await confirmation.getByRole('button', { name: 'Tarixni tozalash' }).click();
    await page.locator('.conversation-welcome').waitFor(WAIT);
    await row('Gulnora Saidova').waitFor({ state: 'detached', ...WAIT });
    expect(
      (await logged('/chat/conversations/c-gulnora/delete', 'POST')).map((r) => r.body),
    ).toEqual([{ forEveryone: false }]);
  });

  it('assigns a business conversation and marks it resolved', async () => {
    await page.getByRole('button', { name: 'Suhbatlarni filtrlash' }).click();
    await page.getByRole('menuitemradio', { name: 'Biznes' }).click();
    await openInspectorOf('Chorsu savdo markazi');
    await inspector().getByText('Biznes suhbati').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await inspector().getByRole('button', { name: "O'zimga biriktirish Bekzod Karimov" }).click();
    await inspector()
      .getByRole('button', { name: /^Umumiy navbatga qaytarish/ })
      .waitFor(WAIT);
    await inspector().getByRole('button', { name: 'Yakunlandi deb belgilash PENDING' }).click();
    await inspector().getByRole('button', { name: 'Qayta ochish RESOLVED' }).waitFor(WAIT);
    expect(
      (await logged('/chat/conversations/c-biznes-dokon/assign', 'POST')).map((r) => r.body),
    ).toEqual([{ userId: VIEWER }]);
    expect(
      (await logged('/chat/conversations/c-biznes-dokon/status', 'POST')).map((r) => r.body),
    ).toEqual([{ status: 'RESOLVED' }]);
  });

  it('accepts one request and declines another', async () => {
    await page.getByRole('button', { name: 'Chat tanlovlari' }).click();
    await page.getByRole('menuitem', { name: "So'rovlar" }).click();
    await page.getByRole('button', { name: 'Suhbat filtrini tozalash' }).waitFor(WAIT);
    await openInspectorOf('Madina Olimova');
    await inspector().getByRole('button', { name: 'Qabul qilish' }).click();
    await row('Madina Olimova').waitFor({ state: 'detached', ...WAIT });
    await page.keyboard.press('Escape');
    await inspector().waitFor({ state: 'detached', ...WAIT });

    await openInspectorOf("Ulug'bek Hasanov");
    await inspector().getByRole('button', { name: 'Rad etish' }).click();
    const confirmation = page.locator('dialog.conversation-action-confirmation');
    await confirmation.getByText("Bu xabar so'rovini rad etasizmi?").waitFor(WAIT);
    await confirmation.getByRole('button', { name: "So'rovni rad etish" }).click();
    await inspector().waitFor({ state: 'detached', ...WAIT });
    await row("Ulug'bek Hasanov").waitFor({ state: 'detached', ...WAIT });
    expect((await logged('/chat/conversations/c-sorov-1/accept', 'POST')).length).toBe(1);
    expect((await logged('/chat/conversations/c-sorov-2/decline', 'POST')).length).toBe(1);
  });

  it('jumps to a pinned message from the inspector', async () => {
    await context.close();
    await open({ demo: false });
    const pinned = await control<{ id: string }>('pin', { conversationId: 'c-oila', index: 0 });
    await openInspectorOf('Oila');
    const item = inspector().locator('button.inspector-pin').first();
    await item.waitFor(WAIT);
    await item.click();
    await inspector().waitFor({ state: 'detached', ...WAIT });
    await page.locator(`[data-message-id="${pinned.id}"]`).waitFor(WAIT);
  });
});

describe('second lines', () => {
  it('shows who is typing until their message arrives', async () => {
    await open();
    // The typing report reaches the list only once the realtime link is up; send until it shows.
    await expect
      .poll(async () => {
        await control('typing', {
          conversationId: 'c-gulnora',
          userId: 'u-gulnora',
          displayName: 'Ali',
        });
        return shell('Gulnora Saidova').locator('.conversation-typing').textContent();
      }, WAIT)
      .toContain('Ali yozmoqda');
    await fetch(`${standIn.url}/__control/timeline/message`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ conversationId: 'c-gulnora', userId: 'u-gulnora', body: 'Keldim!' }),
    });
    await expect
      .poll(() => shell('Gulnora Saidova').locator('.conversation-typing').count(), WAIT)
      .toBe(0);
  });

  it('shows a stored draft as "Qoralama:" on every row but the selected one', async () => {
    const draft = {
      body: '  Ertaga   soat 5 da\n uchrashamiz ',
      format: null,
      replyToId: null,
      updatedAt: '2025-03-01T09:00:00.000Z',
      media: [],
    };
    await open({
      storeFiles: { [`accounts/${VIEWER}/composer.json`]: { 'draft:c-gulnora': draft } },
    });
    const preview = shell('Gulnora Saidova').locator('.conversation-row-preview');
    await expect
      .poll(() => preview.textContent(), WAIT)
      .toBe('Qoralama: Ertaga soat 5 da uchrashamiz');
    await row('Gulnora Saidova').click();
    await expect.poll(() => preview.textContent(), WAIT).not.toContain('Qoralama:');
  });
});

describe('the narrow layout', () => {
  const view = () => page.locator('.chat-workspace').getAttribute('data-conversation-view');
  const panel = () => page.locator('.desktop-conversation-place > section');
  const sidebar = () => page.locator('#conversation-sidebar');

  it('shows one surface at a time, with a back button and focus kept in view', async () => {
    await open({ viewport: NARROW });
    expect(await view()).toBe('list');
    expect(await blockingViolations(page)).toEqual([]);
    await row('Gulnora Saidova').click();
    await expect.poll(view, WAIT).toBe('chat');
    await expect.poll(() => sidebar().getAttribute('inert'), WAIT).toBe('');
    await page.screenshot({ path: `${screenshots}narrow-chat.png` });
    await page.getByRole('button', { name: "Suhbatlar ro'yxati" }).click();
    await expect.poll(view, WAIT).toBe('list');
    await expect.poll(() => panel().getAttribute('inert'), WAIT).toBe('');
    // The back button went with the panel: focus lands on the list's search.
    await expect
      .poll(
        () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? ''),
        WAIT,
      )
      .toBe('Suhbatlarni qidirish');

    await page.setViewportSize(WIDE);
    await expect.poll(() => panel().getAttribute('inert'), WAIT).toBeNull();
    expect(await view()).toBe('list');
    await row('Gulnora Saidova').click();
    await expect.poll(view, WAIT).toBe('chat');
  });

  it('slides, but not under reduced motion', async () => {
    const duration = () =>
      page
        .locator('.desktop-conversation-place')
        .evaluate((element) => getComputedStyle(element).transitionDuration);
    await open({ viewport: NARROW });
    expect(await duration()).toContain('0.24s');
    await context.close();
    await open({ viewport: NARROW, reducedMotion: 'reduce' });
    expect(Number.parseFloat(await duration())).toBeLessThan(0.01);
  });

  it('puts focus on the conversation heading when the window crosses 1200 px', async () => {
    await open({ viewport: WIDE });
    await row('Gulnora Saidova').click();
    await page.locator('#conversation-heading').waitFor(WAIT);
    await page.evaluate(() => {
      (document.activeElement as HTMLElement | null)?.blur();
    });
    await page.setViewportSize({ width: 1100, height: 900 });
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.id ?? ''), WAIT)
      .toBe('conversation-heading');
  });
});
