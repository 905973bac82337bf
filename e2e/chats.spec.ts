// The chat page of the built client against the stand-in: the list's sections, search, filters
// and paging, Alt navigation, typing and draft lines, the narrow layout and its focus, and
// accessibility scans. The row menu and the inspector are in chat-actions.spec.ts.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { beforeEach, describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { NARROW, useChatListPage, VIEWER, WAIT, WIDE } from './support/chat-list-page';
import { daysBetween } from './support/local-day';

const standIn = standInFromEnvironment();
const screenshots = fileURLToPath(new URL('../test-results/chats/', import.meta.url));

let page: Page;
const { control, open, context, list, row, shell, searchInput, status, logged } = useChatListPage(
  screenshots,
  standIn,
  (opened) => {
    page = opened;
  },
);

describe('the list', () => {
  beforeEach(async () => {
    await open();
  });

  it('puts pinned conversations under "Qadalgan", then the rest under "So\'nggi" @clock', async () => {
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

  it('shows the time of today, "Kecha" and the date of older days @clock', async () => {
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
    // The status sits outside the list, which draws its rows once it has measured itself.
    await expect
      .poll(() => list().locator('.conversation-section-toggle').allTextContents(), WAIT)
      .toEqual(['Natijalar']);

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

  it('shows a stored draft as "Qoralama:" on every row but the selected one @clock', async () => {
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
    await context().close();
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
