// The command palette and the window's shortcuts in the built client against the stand-in: the
// shortcut rules, searching as one types, a person's direct conversation, a late answer after
// closing, the failure lines, and the shortcuts dialog.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { RAIL_NAME } from './support/rail-pages';
import { useSignedInPage } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/palette/', import.meta.url));
const WAIT = { timeout: 15_000 };
const PALETTE_NAME = 'Suhbatlar, odamlar va amallarni qidirish';

let page: Page;

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
});

const palette = () => page.getByRole('dialog', { name: PALETTE_NAME });
const shortcuts = () => page.getByRole('dialog', { name: 'Klaviatura yorliqlari' });
const input = () => palette().getByPlaceholder('Suhbat, odam yoki amalni qidiring…');
const options = (group: string) =>
  palette().getByRole('group', { name: group }).getByRole('option');

async function openShell() {
  await page.goto(appUrl);
  await page.getByRole('navigation', { name: RAIL_NAME }).waitFor(WAIT);
  await page.locator('button.conversation-row').first().waitFor(WAIT);
}

async function searchesFor(q: string) {
  const conversations = (await standIn.requests('/chat/conversations')).filter(
    (entry) => entry.path === '/chat/conversations' && entry.query.q === q,
  );
  const people = (await standIn.requests('/users/search')).filter((entry) => entry.query.q === q);
  return { conversations: conversations.length, people: people.length };
}

describe('the command palette', () => {
  it('follows the shortcut rules', async () => {
    await openShell();
    await page.keyboard.press('Control+Shift+K');
    await page.keyboard.press('Control+Alt+K');
    expect(await palette().count()).toBe(0);

    await page.keyboard.press('Control+K');
    await input().waitFor(WAIT);
    expect(await page.evaluate(() => document.activeElement?.getAttribute('placeholder'))).toBe(
      'Suhbat, odam yoki amalni qidiring…',
    );
    // Another dialog is open: Ctrl+/ keeps its default.
    await page.keyboard.press('Control+/');
    expect(await shortcuts().count()).toBe(0);
    await page.keyboard.press('Control+K');
    await palette().waitFor({ state: 'detached', ...WAIT });

    await page.keyboard.press('Control+/');
    await shortcuts().waitFor(WAIT);
    await shortcuts().getByRole('heading', { name: 'Umumiy', level: 3 }).waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await page.screenshot({ path: `${screenshots}shortcuts.png` });
    await page.keyboard.press('Control+/');
    expect(await shortcuts().count()).toBe(1);
    // Ctrl+K does nothing over another dialog.
    await page.keyboard.press('Control+K');
    expect(await palette().count()).toBe(0);
    await page.keyboard.press('Escape');
    await shortcuts().waitFor({ state: 'detached', ...WAIT });

    // Ctrl+N closes the palette for the new-conversation dialog.
    await page.keyboard.press('Control+K');
    await input().waitFor(WAIT);
    await page.keyboard.press('Control+N');
    await palette().waitFor({ state: 'detached', ...WAIT });
    const newConversation = page.getByRole('dialog', { name: 'Yangi suhbat' });
    await newConversation.waitFor(WAIT);

    // Reopened, it starts empty. The closing dialog must be gone first: over it Ctrl+K does
    // nothing.
    await page.keyboard.press('Escape');
    await newConversation.waitFor({ state: 'detached', ...WAIT });
    await page.keyboard.press('Control+K');
    await input().fill('oil');
    await page.keyboard.press('Escape');
    await palette().waitFor({ state: 'detached', ...WAIT });
    await page.keyboard.press('Control+K');
    expect(await input().inputValue()).toBe('');
  });

  it('searches once the text rests, conversations from one letter and people from two', async () => {
    await openShell();
    await page.keyboard.press('Control+K');
    await input().pressSequentially('arx');
    await expect.poll(() => options('Tezkor amallar').allTextContents(), WAIT).toEqual(['Arxiv']);
    await expect.poll(() => searchesFor('arx'), WAIT).toEqual({ conversations: 1, people: 1 });
    // On a loaded machine keys may land further apart than the wait and settle on "a" or "ar"
    // too; a single letter never asks for people.
    expect((await searchesFor('ar')).conversations).toBeLessThanOrEqual(1);
    expect((await searchesFor('a')).people).toBe(0);

    await input().fill('o');
    await expect.poll(() => searchesFor('o'), WAIT).toEqual({ conversations: 1, people: 0 });
    await palette().getByRole('group', { name: 'Suhbatlar' }).waitFor(WAIT);
    expect(await palette().getByRole('group', { name: 'Odamlar' }).count()).toBe(0);

    await input().fill('oila');
    await options('Suhbatlar').filter({ hasText: 'Oila' }).first().waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await page.screenshot({ path: `${screenshots}results.png` });
    await page.keyboard.press('ArrowDown');
    await options('Suhbatlar').filter({ hasText: 'Oila' }).first().click();
    await palette().waitFor({ state: 'detached', ...WAIT });
    await page
      .locator('button.conversation-row[aria-current="page"]')
      .filter({ has: page.locator('.conversation-row-title').getByText('Oila', { exact: true }) })
      .waitFor(WAIT);
  });

  it('opens a person’s direct conversation, but not after the palette was closed', async () => {
    await openShell();
    await standIn.script({ method: 'POST', path: '/chat/conversations/dm', delayMs: 1_500 });
    await page.keyboard.press('Control+K');
    await input().fill('dilnoza');
    const dilnoza = options('Odamlar').filter({ hasText: 'Dilnoza Yusupova' });
    await dilnoza.click(WAIT);
    await palette().getByText('Suhbat ochilmoqda…').waitFor(WAIT);
    await page.keyboard.press('Escape');
    await palette().waitFor({ state: 'detached', ...WAIT });
    await expect
      .poll(
        async () => (await standIn.requests('/chat/conversations/dm')).map((e) => e.status),
        WAIT,
      )
      .toEqual([200]);
    expect(await page.locator('button.conversation-row[aria-current="page"]').count()).toBe(0);

    await page.keyboard.press('Control+K');
    await input().fill('dilnoza');
    await dilnoza.click(WAIT);
    await palette().waitFor({ state: 'detached', ...WAIT });
    await page
      .locator('button.conversation-row[aria-current="page"]')
      .filter({ hasText: 'Dilnoza Yusupova' })
      .waitFor(WAIT);
    const posted = await standIn.requests('/chat/conversations/dm');
    expect(posted.map((entry) => entry.body)).toEqual([
      { userId: 'u-dilnoza' },
      { userId: 'u-dilnoza' },
    ]);
  });

  it('shows the failure lines with their retries', async () => {
    await openShell();
    await standIn.script({
      method: 'GET',
      path: '/chat/conversations',
      status: 404,
      body: { message: 'Topilmadi' },
    });
    await standIn.script({
      method: 'GET',
      path: '/users/search',
      status: 404,
      body: { message: 'Topilmadi' },
    });
    await page.keyboard.press('Control+K');
    await input().fill('zz');
    await palette().getByRole('alert').filter({ hasText: 'Suhbatlar yuklanmadi.' }).waitFor(WAIT);
    await palette()
      .getByRole('alert')
      .filter({ hasText: "Odamlarni qidirib bo'lmadi." })
      .waitFor(WAIT);
    await palette()
      .getByRole('alert')
      .filter({ hasText: 'Suhbatlar yuklanmadi.' })
      .getByRole('button', { name: 'Qayta urinish' })
      .click();
    await palette()
      .getByRole('alert')
      .filter({ hasText: 'Suhbatlar yuklanmadi.' })
      .waitFor({ state: 'detached', ...WAIT });

    // The people search asks again on its own retry, and the line goes once it answers.
    const peopleFailed = palette()
      .getByRole('alert')
      .filter({ hasText: "Odamlarni qidirib bo'lmadi." });
    await peopleFailed.getByRole('button', { name: 'Qayta urinish' }).click();
    // The line hides as the retry starts, which may be before its request reaches the stand-in.
    await peopleFailed.waitFor({ state: 'detached', ...WAIT });
    await expect.poll(async () => (await searchesFor('zz')).people, WAIT).toBe(2);
    await palette()
      .getByText('Natija topilmadi. Boshqa ism yoki suhbat nomini kiriting.')
      .waitFor(WAIT);
  });

  it('says why a person’s conversation did not open, and the person can be tried again', async () => {
    const refusal = 'Bu foydalanuvchi faqat kontaktlaridan xabar qabul qiladi';
    await openShell();
    await standIn.script({
      method: 'POST',
      path: '/chat/conversations/dm',
      status: 403,
      body: { message: refusal, code: 'FORBIDDEN' },
    });
    await page.keyboard.press('Control+K');
    await input().fill('dilnoza');
    const dilnoza = options('Odamlar').filter({ hasText: 'Dilnoza Yusupova' });
    await dilnoza.click(WAIT);
    await palette().getByRole('alert').filter({ hasText: refusal }).waitFor(WAIT);
    expect(await palette().getByText('Suhbat ochilmoqda…').count()).toBe(0);
    expect(await blockingViolations(page)).toEqual([]);
    await page.screenshot({ path: `${screenshots}open-failed.png` });

    // Typing clears the line.
    await input().fill('dilnoz');
    await palette()
      .getByRole('alert')
      .filter({ hasText: refusal })
      .waitFor({ state: 'detached', ...WAIT });

    // The person is usable again: the next press opens the conversation.
    await input().fill('dilnoza');
    await dilnoza.click(WAIT);
    await palette().waitFor({ state: 'detached', ...WAIT });
    await page
      .locator('button.conversation-row[aria-current="page"]')
      .filter({ hasText: 'Dilnoza Yusupova' })
      .waitFor(WAIT);
    expect((await standIn.requests('/chat/conversations/dm')).map((entry) => entry.status)).toEqual(
      [403, 200],
    );
  });
});
