// The message row against the stand-in in Chromium: reactions, the picker, editing, deleting,
// pinning, copying, saving, typing and read receipts, on a harness page until the conversation
// panel hosts the rows.
import type { Browser, BrowserContext, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { MessageRowsOnPage } from './pages/message-row';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { launchBrowser } from './support/browser';
import { pressOnHover } from './support/hover-toolbar';
import { serveTestPages, type TestPages } from './support/pages';

const standIn = standInFromEnvironment();
const WAIT = { timeout: 15_000 };
const LOAD = { timeout: 180_000 };
const THUMBS_UP_PATH = '%F0%9F%91%8D';

let pages: TestPages;
let browser: Browser;
let context: BrowserContext;
let page: Page;

async function control(method: string, path: string, body: unknown): Promise<void> {
  const response = await fetch(`${standIn.url}/__control${path}`, {
    method,
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`control ${path}: ${String(response.status)}`);
}

beforeAll(async () => {
  pages = await serveTestPages(standIn.url);
  browser = await launchBrowser();
  context = await browser.newContext();
  page = await context.newPage();
  await page.goto(`${pages.url}/message-row.html`, LOAD);
  await page.waitForFunction(() => window.tavloMessageRows !== undefined, null, LOAD);
}, 200_000);

afterAll(async () => {
  await browser.close();
  await pages.close();
});

beforeEach(async () => {
  await standIn.reset();
  await context.clearPermissions();
  const { tokens } = await standIn.createSession();
  await page.evaluate(async (stored) => {
    const rows = window.tavloMessageRows as MessageRowsOnPage;
    await rows.begin(stored);
    rows.show('c-oila');
  }, tokens);
  await row('Men palov olib kelaman.').waitFor(WAIT);
}, 200_000);

function row(text: string): Locator {
  return page.locator('article.message-row', { hasText: text }).last();
}

async function show(conversationId: string, firstText: string): Promise<void> {
  await page.evaluate((id) => {
    (window.tavloMessageRows as MessageRowsOnPage).show(id);
  }, conversationId);
  await row(firstText).waitFor(WAIT);
}

/** Sends a message now; the row is found by its id, as its text may change. */
async function send(body: string, conversationId = 'c-oila'): Promise<Locator> {
  await page.evaluate(
    ([id, text]) => (window.tavloMessageRows as MessageRowsOnPage).send(id, text),
    [conversationId, body] as const,
  );
  const sent = row(body);
  await sent.waitFor(WAIT);
  const id = await sent.getAttribute('data-message-id');
  return page.locator(`article[data-message-id="${id ?? ''}"]`);
}

async function openMenu(target: Locator): Promise<Locator> {
  await pressOnHover(target, target.getByRole('button', { name: 'Xabar amallari' }));
  const menu = page.getByRole('menu');
  await menu.waitFor(WAIT);
  return menu;
}

async function reactionRequests(): Promise<string[]> {
  const requests = await standIn.requests('/chat/messages/');
  return requests
    .filter((request) => request.path.includes('/reactions'))
    .map((request) => `${request.method} ${request.path.replace(/^\/chat\/messages\/[^/]+/, '')}`);
}

describe('message row reactions', () => {
  it('adds a quick reaction with POST and removes it with DELETE of the encoded emoji', async () => {
    const palov = row('Men palov olib kelaman.');
    await pressOnHover(palov, palov.getByRole('button', { name: '👍 reaksiyasi', exact: true }));
    await palov.getByRole('button', { name: '👍 reaksiyasi, 1 kishi' }).waitFor(WAIT);
    await pressOnHover(palov, palov.getByRole('button', { name: '👍 reaksiyasi', exact: true }));
    await palov
      .getByRole('button', { name: '👍 reaksiyasi, 1 kishi' })
      .waitFor({ state: 'detached', ...WAIT });
    // The row shows a reaction's change before the service has it.
    await expect
      .poll(reactionRequests, WAIT)
      .toEqual(['POST /reactions', `DELETE /reactions/${THUMBS_UP_PATH}`]);
  });

  it('disables every reaction control while one is pending', async () => {
    await standIn.script({ method: 'POST', path: '/chat/messages/*/reactions', delayMs: 3000 });
    const palov = row('Men palov olib kelaman.');
    await pressOnHover(palov, palov.getByRole('button', { name: '🎉 reaksiyasi', exact: true }));
    const controls = palov.locator(
      '.reaction-row button, .message-quick-reaction, .message-hover-actions [aria-label="Reaksiya qo\'shish"]',
    );
    // The pending state reaches the row in a task after the click's.
    await expect
      .poll(
        async () => Promise.all((await controls.all()).map((control) => control.isDisabled())),
        WAIT,
      )
      .toSatisfy((disabled: boolean[]) => disabled.length > 5 && disabled.every(Boolean));
    await palov.getByRole('button', { name: '🎉 reaksiyasi, 1 kishi' }).waitFor(WAIT);
  });

  // Enter on a quick reaction disabled it while the reaction was sent, which dropped the focus (and
  // the hover toolbar with it) to the body.
  it('Enter on a quick reaction keeps the focus on it while the reaction is sent', async () => {
    await standIn.script({ method: 'POST', path: '/chat/messages/*/reactions', delayMs: 3000 });
    const palov = row('Men palov olib kelaman.');
    const focused = () =>
      page.evaluate(() => {
        const active = document.activeElement;
        if (active === null || active === document.body) return 'body';
        return active.getAttribute('aria-label') ?? active.localName;
      });
    await palov.focus();
    await palov.getByRole('button', { name: '👍 reaksiyasi', exact: true }).focus(WAIT);
    await page.keyboard.press('Enter');
    // While it is sent (its controls marked unavailable, or disabled as they were), and after.
    await page.waitForFunction(
      () =>
        document.querySelector(
          '.message-quick-reaction[aria-disabled="true"], .message-quick-reaction:disabled',
        ) !== null,
      null,
      WAIT,
    );
    expect(await focused()).toBe('👍 reaksiyasi');
    await expect.poll(() => reactionRequests(), WAIT).toEqual(['POST /reactions']);
    await page.waitForFunction(
      () => document.querySelector('.message-quick-reaction[aria-disabled="true"]') === null,
      null,
      WAIT,
    );
    expect(await focused()).toBe('👍 reaksiyasi');
  });

  it('shows a refused reaction and repeats it with "Qayta urinish"', async () => {
    await standIn.script({
      method: 'POST',
      path: '/chat/messages/*/reactions',
      status: 409,
      body: { message: 'Reaksiyalar vaqtincha yopilgan', code: 'CONFLICT' },
    });
    const palov = row('Men palov olib kelaman.');
    await pressOnHover(palov, palov.getByRole('button', { name: '🎉 reaksiyasi', exact: true }));
    const alert = palov.locator('.message-reaction-error');
    await alert.waitFor(WAIT);
    expect(await alert.textContent()).toContain(
      'Reaksiya saqlanmadi. Reaksiyalar vaqtincha yopilgan',
    );
    await alert.getByRole('button', { name: 'Qayta urinish' }).click();
    await palov.getByRole('button', { name: '🎉 reaksiyasi, 1 kishi' }).waitFor(WAIT);
    await alert.waitFor({ state: 'detached', ...WAIT });
  });

  it('picks a reaction from the popover, searched by its label', async () => {
    const palov = row('Men palov olib kelaman.');
    await pressOnHover(
      palov,
      palov.locator('.message-hover-actions').getByRole('button', { name: "Reaksiya qo'shish" }),
    );
    const picker = page.getByRole('dialog', { name: 'Reaksiya tanlash' });
    await picker.waitFor(WAIT);
    await picker.getByRole('searchbox', { name: 'Emoji qidirish' }).fill('OLOV');
    await picker.getByRole('button', { name: 'Olov' }).click();
    await picker.waitFor({ state: 'detached', ...WAIT });
    await palov.getByRole('button', { name: '🔥 reaksiyasi, 1 kishi' }).waitFor(WAIT);
    const recent = await page.evaluate(() => localStorage.getItem('tavlo-desktop-recent-emoji'));
    expect(recent).toBe('["🔥"]');
  });
});

describe('message row editing and deleting', () => {
  it('saves an edit with PATCH, and keeps a refusal in the hint @clock', async () => {
    const sent = await send('Bugun soat 7 da');
    await pressOnHover(sent, sent.getByRole('button', { name: 'Tahrirlash' }));
    const editor = sent.getByRole('textbox', { name: 'Xabarni tahrirlash' });
    // The editor is loaded on first use, which has the test server prepare its modules.
    await editor.waitFor(LOAD);
    await editor.press('Control+A');
    await editor.pressSequentially('Bugun soat 8 da');
    await standIn.script({
      method: 'PATCH',
      path: '/chat/messages/*',
      status: 403,
      body: {
        message: 'Xabarni faqat 15 daqiqa ichida tahrirlash mumkin',
        code: 'EDIT_WINDOW_CLOSED',
      },
    });
    await sent.getByRole('button', { name: 'Saqlash' }).click();
    const hint = sent.locator('.message-edit-form [role="alert"]');
    await hint.waitFor(WAIT);
    expect(await hint.textContent()).toBe('Xabarni faqat 15 daqiqa ichida tahrirlash mumkin');
    await sent.getByRole('button', { name: 'Saqlash' }).click();
    await sent.locator('.message-edited').waitFor(WAIT);
    expect(await sent.locator('.message-bubble').textContent()).toContain('Bugun soat 8 da');
    // The row shows the edit before the service has it.
    const patches = await standIn.waitForRequests(
      '/chat/messages/',
      (r) => r.method === 'PATCH' && JSON.stringify(r.body) === '{"body":"Bugun soat 8 da"}',
    );
    expect(patches.at(-1)?.body).toEqual({ body: 'Bugun soat 8 da' });
  }, 240_000);

  it('confirms deletion for everyone and draws the deleted state', async () => {
    // Saved holds only the viewer's notes, so the scan sees the row's own parts.
    await show('c-saved', 'Eslatma: hujjatlarni yuborish');
    const sent = await send("Bu xabar o'chiriladi", 'c-saved');
    await pressOnHover(sent, sent.getByRole('button', { name: "O'chirish" }));
    const dialog = page.getByRole('dialog', { name: "Xabarni o'chirish" });
    await dialog.waitFor(WAIT);
    expect(await dialog.textContent()).toContain(
      "Xabar suhbatdagi hamma uchun o'chiriladi. Buni ortga qaytarib bo'lmaydi.",
    );
    expect(await dialog.textContent()).toContain('Aziz Karimov');
    expect(await blockingViolations(page)).toEqual([]);
    await dialog.getByRole('button', { name: "Xabarni o'chirish" }).click();
    await dialog.waitFor({ state: 'detached', ...WAIT });
    await sent.locator('.message-bubble-deleted', { hasText: "Xabar o'chirilgan" }).waitFor(WAIT);
    expect(await sent.locator('.message-hover-actions').count()).toBe(0);
  });
});

describe('message actions menu', () => {
  it('swaps the pin label once the message is pinned', async () => {
    const yes = row('Ha, albatta!');
    await page.getByRole('button', { name: /^Qadalgan xabar 1 \/ 2 ?: / }).waitFor(WAIT);
    let menu = await openMenu(yes);
    await menu.getByRole('menuitem', { name: 'Xabarni qadash' }).click();
    await page.getByRole('button', { name: /^Qadalgan xabar 1 \/ 3 ?: / }).waitFor(WAIT);
    menu = await openMenu(yes);
    await menu.getByRole('menuitem', { name: 'Qadalganlardan olish' }).waitFor(WAIT);
    await page.keyboard.press('Escape');
  });

  it('copies the body when the clipboard is granted, and says so when it is refused', async () => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: pages.url });
    const yes = row('Ha, albatta!');
    const menu = await openMenu(yes);
    await menu.getByRole('menuitem', { name: 'Matnni nusxalash' }).click();
    await menu.getByRole('menuitem', { name: 'Nusxalandi' }).waitFor(WAIT);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('Ha, albatta!');
    await page.keyboard.press('Escape');
    await page.evaluate(() => {
      (window.tavloMessageRows as MessageRowsOnPage).refuseClipboard();
    });
    const again = await openMenu(row('Men palov olib kelaman.'));
    await again.getByRole('menuitem', { name: 'Matnni nusxalash' }).click();
    await page
      .getByRole('alert')
      .filter({ hasText: "Nusxalab bo'lmadi. Tizim ruxsatini tekshiring." })
      .waitFor(WAIT);
    await page.keyboard.press('Escape');
  });

  it('adds a message to Saved, and shows a share that was not delivered', async () => {
    const menu = await openMenu(row('Ha, albatta!'));
    await menu.getByRole('menuitem', { name: "Saqlanganlarga qo'shish" }).click();
    await page.getByText("Xabar saqlanganlarga qo'shildi").waitFor(WAIT);
    await control('PUT', '/share-fails', { fails: true });
    const again = await openMenu(row('Men palov olib kelaman.'));
    await again.getByRole('menuitem', { name: "Saqlanganlarga qo'shish" }).click();
    await page.getByText("Xabarni bu suhbatga yo'naltirib bo'lmadi.").waitFor(WAIT);
  });

  it('passes the accessibility scan with the toolbar and menu open, and with the emoji popover', async () => {
    await show('c-saved', 'Eslatma: hujjatlarni yuborish');
    await openMenu(row('Eslatma: hujjatlarni yuborish'));
    expect(await blockingViolations(page)).toEqual([]);
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: "Emoji qo'shish" }).click();
    await page.getByRole('dialog', { name: 'Emoji tanlash' }).waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await page
      .getByRole('dialog', { name: 'Emoji tanlash' })
      .getByRole('button', { name: 'Salom' })
      .click();
    await page.waitForFunction(
      () => (window.tavloMessageRows as MessageRowsOnPage).picked.join() === '👋',
      null,
      WAIT,
    );
  });
});

describe('a message toolbar popup closed with Escape', () => {
  it.each([
    ['Xabar amallari', () => page.getByRole('menu')],
    ["Reaksiya qo'shish", () => page.getByRole('dialog', { name: 'Reaksiya tanlash' })],
  ] as const)('gives the focus back to its "%s" button in the row', async (opener, popup) => {
    // Keyboard only: a pointer over the row would keep its toolbar drawn whatever has the focus.
    await page.mouse.move(0, 0);
    const palov = row('Men palov olib kelaman.');
    const button = palov.locator(`.message-hover-actions button[aria-label="${opener}"]`);
    await palov.focus(WAIT);
    await button.focus(WAIT);
    await page.keyboard.press('Enter');
    await popup().waitFor(WAIT);
    await page.keyboard.press('Escape');
    await popup().waitFor({ state: 'detached', ...WAIT });
    await expect
      .poll(() => button.evaluate((element) => element === document.activeElement), WAIT)
      .toBe(true);
    // The next key moves on from there, inside the row, not from the top of the page.
    await page.keyboard.press('Shift+Tab');
    expect(await palov.evaluate((element) => element.contains(document.activeElement))).toBe(true);
  });
});

describe('typing and read receipts over the socket', () => {
  it('shows a member typing and lets it expire', async () => {
    await page.waitForFunction(() => document.querySelector('.typing-indicator') === null);
    await control('POST', '/typing', {
      conversationId: 'c-oila',
      userId: 'u-malika',
      expiresInMs: 1500,
    });
    const indicator = page.locator('.typing-indicator');
    await indicator.waitFor(WAIT);
    expect(await indicator.textContent()).toBe('Malika Tursunova yozmoqda');
    await indicator.waitFor({ state: 'detached', ...WAIT });
  });

  it('turns "Yuborildi" into "O\'qildi" when another member reads the message', async () => {
    const seq = await page.evaluate(
      (text) => (window.tavloMessageRows as MessageRowsOnPage).send('c-oila', text),
      'Kim keladi?',
    );
    const sent = row('Kim keladi?');
    await sent.getByRole('img', { name: 'Yuborildi' }).waitFor(WAIT);
    await control('POST', '/read', {
      conversationId: 'c-oila',
      userId: 'u-jasur',
      lastReadSeq: seq,
    });
    await sent.getByRole('img', { name: "O'qildi" }).waitFor(WAIT);
  });
});
