// Reading a conversation in the built client against the stand-in: opening with unread messages,
// paging back without moving the rows in view, a new message while scrolled up, read marks,
// the members dialog's additions, and accessibility scans of the panel and the dialog.
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { DEFAULT_SERVICE_ORIGIN } from './support/built-client';
import { installFakeShell } from './support/fake-shell';
import { useSuiteBrowser } from './support/suite-browser';
import { timelineControl } from './support/timeline-control';

const standIn = standInFromEnvironment();
const control = timelineControl(standIn.url);
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/timeline/', import.meta.url));
const WAIT = { timeout: 15_000 };
const MESSAGES_PATH = '/chat/conversations/c-oila/messages';

async function serviceContext(): Promise<BrowserContext> {
  const created = await browser().newContext();
  const target = new URL(standIn.url);
  await created.route(`${DEFAULT_SERVICE_ORIGIN}/**`, async (route) => {
    const url = new URL(route.request().url());
    url.host = target.host;
    try {
      await route.fulfill({ response: await route.fetch({ url: url.toString(), timeout: 0 }) });
    } catch {
      // The page or the context closed while the request was held.
    }
  });
  return created;
}

const browser = useSuiteBrowser(screenshots);
let context: BrowserContext;
let page: Page;

beforeEach(async () => {
  await standIn.reset();
  context = await serviceContext();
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

const list = () => page.locator('.message-virtuoso');
const scroller = () => page.locator('.message-virtuoso');

async function openOila(): Promise<void> {
  await page.locator('button.conversation-row', { hasText: 'Oila' }).click();
  await page.locator('#conversation-heading[aria-label="Oila"]').waitFor(WAIT);
  await list().locator('[data-message-id]').first().waitFor(WAIT);
}

/** The first row whose top is inside the list's view, and that top relative to the list. */
async function topVisibleRow(): Promise<{ id: string; offset: number }> {
  return scroller().evaluate((element) => {
    const box = element.getBoundingClientRect();
    for (const row of element.querySelectorAll<HTMLElement>('[data-message-id]')) {
      const top = row.getBoundingClientRect().top;
      if (top >= box.top) return { id: row.dataset.messageId ?? '', offset: top - box.top };
    }
    return { id: '', offset: 0 };
  });
}

async function offsetOf(id: string): Promise<number | null> {
  return scroller().evaluate((element, messageId) => {
    const row = element.querySelector(`[data-message-id="${messageId}"]`);
    return row === null
      ? null
      : row.getBoundingClientRect().top - element.getBoundingClientRect().top;
  }, id);
}

async function olderPageRequests(): Promise<number> {
  const asked = await standIn.requests(MESSAGES_PATH);
  return asked.filter((request) => request.method === 'GET' && 'beforeSeq' in request.query).length;
}

/** Scrolls to the top until `pages` older pages have been asked for and drawn. */
async function pageBack(pages: number): Promise<void> {
  await expect
    .poll(
      async () => {
        await scroller().evaluate((element) => {
          const inner = element.querySelector('[data-virtuoso-scroller]') ?? element;
          inner.scrollTop = 0;
          element.scrollTop = 0;
        });
        return olderPageRequests();
      },
      { timeout: 20_000 },
    )
    .toBeGreaterThanOrEqual(pages);
  await expect.poll(() => page.locator('.history-loader [role="status"]').count(), WAIT).toBe(0);
}

describe('opening a conversation', () => {
  it('centres the unread divider, counts the new messages, then offers the latest', async () => {
    await control.seed('c-oila', 120, 20);
    await openOila();
    const divider = page.locator('.unread-divider');
    await divider.waitFor(WAIT);
    expect(await divider.textContent()).toBe('Yangi xabarlar');
    // Centred: the divider sits in the list's middle third.
    const [box, dividerBox] = await Promise.all([list().boundingBox(), divider.boundingBox()]);
    if (box === null || dividerBox === null) throw new Error('the list or divider has no box');
    expect(dividerBox.y).toBeGreaterThan(box.y + box.height / 4);
    expect(dividerBox.y).toBeLessThan(box.y + (box.height * 3) / 4);
    const back = page.locator('button.chat-back-to-latest');
    await expect.poll(() => back.textContent(), WAIT).toBe('20 ta yangi xabar');
    await page.screenshot({ path: `${screenshots}unread.png` });

    await back.click();
    await expect.poll(() => back.count(), WAIT).toBe(0);
    await scroller().evaluate((element) => {
      element.scrollTop = Math.max(0, element.scrollTop - 1500);
    });
    await expect.poll(() => back.textContent(), WAIT).toBe('Oxirgi xabarlar');
  });

  it('marks the last visible message read with one POST', async () => {
    await control.seed('c-oila', 10, 3);
    await openOila();
    await expect
      .poll(async () => (await standIn.requests('/chat/conversations/c-oila/read')).length, WAIT)
      .toBeGreaterThan(0);
    const reads = await standIn.requests('/chat/conversations/c-oila/read');
    expect(reads.map((request) => request.method)).toEqual(['POST']);
  });

  it('shows the beginning once the oldest page is loaded', async () => {
    await openOila();
    const total = 4 * 60;
    await pageBack(Math.ceil(total / 50));
    await page.getByText('Suhbat shu yerdan boshlangan').waitFor(WAIT);
  });
});

describe('paging and new messages', () => {
  it('keeps the message in view when an older page is prepended', async () => {
    await openOila();
    await pageBack(1);
    // The next older page comes late, so the row at the top is read before it lands.
    await standIn.script({ method: 'GET', path: MESSAGES_PATH, delayMs: 1500 });
    await scroller().evaluate((element) => {
      element.scrollTop = 0;
    });
    const top = await topVisibleRow();
    await expect.poll(olderPageRequests, WAIT).toBeGreaterThanOrEqual(2);
    await expect.poll(() => page.locator('.history-loader [role="status"]').count(), WAIT).toBe(0);
    const height = await scroller().evaluate((element) => element.clientHeight);
    const after = await offsetOf(top.id);
    expect(after).not.toBeNull();
    expect(after ?? -1).toBeGreaterThanOrEqual(0);
    expect(after ?? height).toBeLessThan(height);
  });

  it('scrolled up two pages, a new message leaves the top row in place and costs few requests', async () => {
    await openOila();
    await pageBack(2);
    // Away from the top, so that no further page is on its way while the row is measured.
    await scroller().evaluate((element) => {
      element.scrollTop += 600;
    });
    await expect.poll(() => page.locator('.history-loader [role="status"]').count(), WAIT).toBe(0);
    const requestsBefore = await olderPageRequests();
    const top = await topVisibleRow();
    await standIn.clearRequests();
    await control.message('c-oila', 'Kechki ovqat tayyor!', 'u-malika');
    await expect
      .poll(async () => (await standIn.requests(MESSAGES_PATH)).length, WAIT)
      .toBeGreaterThan(0);
    // The refetch asks for the newest page only; the older pages are kept.
    const asked = await standIn.requests(MESSAGES_PATH);
    expect(asked.length).toBeLessThanOrEqual(2);
    const after = await offsetOf(top.id);
    expect(after).not.toBeNull();
    expect(Math.abs((after ?? 0) - top.offset)).toBeLessThan(2);
    expect(requestsBefore).toBeGreaterThanOrEqual(2);
  });
});

describe('members dialog', () => {
  const dialog = () => page.locator('dialog.members-dialog');

  it('adds a user with one POST for a double click, then shows them as a member', async () => {
    await openOila();
    await page.getByRole('button', { name: '4 ishtirokchi' }).click();
    await page.locator('dialog.inspector-dialog').getByRole('button', { name: 'Barchasi' }).click();
    await dialog().locator('li.member-row').first().waitFor(WAIT);
    await expect.poll(() => dialog().locator('.members-count').textContent(), WAIT).toBe("4 a'zo");
    expect(await blockingViolations(page)).toEqual([]);

    await standIn.script({
      method: 'POST',
      path: '/chat/conversations/c-oila/members',
      delayMs: 1500,
    });
    await dialog().getByRole('button', { name: "A'zo qo'shish" }).click();
    await dialog().getByRole('searchbox', { name: "Yangi a'zoni qidiring" }).fill('Vali');
    const result = dialog().locator('button.members-search-result', { hasText: 'Vali Alimov' });
    await result.waitFor(WAIT);
    await result.dblclick();
    await expect.poll(() => result.textContent(), WAIT).toContain("Qo'shilmoqda…");
    await expect.poll(() => result.textContent(), WAIT).toContain("Allaqachon a'zo");
    const posts = (await standIn.requests('/chat/conversations/c-oila/members')).filter(
      (request) => request.method === 'POST',
    );
    expect(posts).toHaveLength(1);
  });

  it('fails an addition the service skipped, with an Uzbek text', async () => {
    await control.skipAddition('u-vali');
    await openOila();
    await page.getByRole('button', { name: '4 ishtirokchi' }).click();
    await page.locator('dialog.inspector-dialog').getByRole('button', { name: 'Barchasi' }).click();
    await dialog().getByRole('button', { name: "A'zo qo'shish" }).click();
    await dialog().getByRole('searchbox', { name: "Yangi a'zoni qidiring" }).fill('Vali');
    const result = dialog().locator('button.members-search-result', { hasText: 'Vali Alimov' });
    await result.click();
    await expect.poll(() => result.textContent(), WAIT).toContain('Qayta urinish');
    await expect
      .poll(() => dialog().locator('.members-feedback').textContent(), WAIT)
      .toContain("Vali Alimov: Bu foydalanuvchini suhbatga qo'shib bo'lmadi.");
    expect(await dialog().locator('.members-feedback').textContent()).not.toContain(
      "so'rov bajarildi",
    );
  });
});

describe('accessibility', () => {
  it('finds nothing serious in the welcome view and the open conversation', async () => {
    await page.locator('.conversation-welcome').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await openOila();
    expect(await blockingViolations(page)).toEqual([]);
  });
});
