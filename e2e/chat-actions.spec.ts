// The chat page's actions in the built client against the stand-in: the row menu by mouse and
// keyboard, the actions of the menu and the inspector with their requests, and accessibility
// scans of both.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { beforeEach, describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { expectExactlyOne, watchRequests } from './support/exactly-one';
import { useChatListPage, VIEWER, WAIT } from './support/chat-list-page';

const standIn = standInFromEnvironment();
const screenshots = fileURLToPath(new URL('../test-results/chat-actions/', import.meta.url));

let page: Page;
const {
  control,
  open,
  context,
  row,
  shell,
  menu,
  inspector,
  logged,
  focusedText,
  openInspectorOf,
} = useChatListPage(screenshots, standIn, (opened) => {
  page = opened;
});

describe('the row menu', () => {
  beforeEach(async () => {
    await open();
  });

  it('opens at the pointer and from the keyboard, and gives focus back to the row @clock', async () => {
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
    const sent = watchRequests(page);
    // Each action's request, once the page has run the click and the request is answered.
    const once = (path: string, method: string) =>
      expectExactlyOne(
        () => logged(path, method),
        () => sent.settled(path),
      );
    const run = async (title: string, item: string) => {
      await shell(title).click({ button: 'right' });
      await menu().getByRole('menuitem', { name: item }).click();
      await menu().waitFor({ state: 'detached', ...WAIT });
    };
    await run('Bekzod Karimov', "O'qilgan deb belgilash");
    await once('/chat/conversations/c-bekzod/read', 'POST');
    await expect
      .poll(() => shell('Bekzod Karimov').locator('.conversation-row-badge').count(), WAIT)
      .toBe(0);

    await run('Gulnora Saidova', 'Tepaga qadash');
    await once('/chat/conversations/c-gulnora/pin', 'PUT');
    await run('Gulnora Saidova', 'Ovozsiz qilish');
    await expect
      .poll(
        async () => (await logged('/chat/conversations/c-gulnora/mute', 'POST')).map((r) => r.body),
        WAIT,
      )
      .toEqual([{ level: 'NONE' }]);
    await shell('Gulnora Saidova').getByLabel("Bildirishnomalar o'chirilgan").waitFor(WAIT);
    await run('Gulnora Saidova', 'Arxivlash');
    await once('/chat/conversations/c-gulnora/archive', 'PUT');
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
    const sent = watchRequests(page);
    await inspector().getByRole('button', { name: 'Qadalganlardan olish' }).click();
    await inspector().getByText("O'zgarish saqlandi.").waitFor(WAIT);
    await inspector().getByRole('button', { name: 'Suhbatni qadash' }).waitFor(WAIT);
    await inspector().getByRole('button', { name: "Bildirishnomalarni o'chirish" }).click();
    await inspector().getByRole('button', { name: 'Bildirishnomalarni yoqish' }).waitFor(WAIT);
    await inspector().getByRole('button', { name: 'Arxivlash' }).click();
    await inspector().getByRole('button', { name: 'Arxivdan chiqarish' }).waitFor(WAIT);
    // The buttons turn before the service has the change: counted once every change is answered.
    await sent.settled('/chat/conversations/c-ali/');
    expect(await logged('/chat/conversations/c-ali/pin', 'DELETE')).toHaveLength(1);
    await expect
      .poll(
        async () => (await logged('/chat/conversations/c-ali/mute', 'POST')).map((r) => r.body),
        WAIT,
      )
      .toEqual([{ level: 'NONE' }]);
    expect(await logged('/chat/conversations/c-ali/archive', 'PUT')).toHaveLength(1);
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
    const sent = watchRequests(page);
    await inspector().getByRole('button', { name: 'Suhbatni tark etish' }).click();
    const confirmation = page.locator('dialog.conversation-action-confirmation');
    await confirmation.getByText('Suhbatni tark etasizmi?').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await confirmation.getByRole('button', { name: 'Suhbatni tark etish' }).click();
    await inspector().waitFor({ state: 'detached', ...WAIT });
    await page.locator('.conversation-welcome').waitFor(WAIT);
    await row('Ish jamoasi').waitFor({ state: 'detached', ...WAIT });
    await sent.settled('/chat/conversations/c-ish/');
    expect(await logged('/chat/conversations/c-ish/leave', 'POST')).toHaveLength(1);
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
    const sent = watchRequests(page);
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
    await sent.settled('/chat/conversations/c-sorov-');
    expect((await logged('/chat/conversations/c-sorov-1/accept', 'POST')).length).toBe(1);
    expect((await logged('/chat/conversations/c-sorov-2/decline', 'POST')).length).toBe(1);
  });

  it('jumps to a pinned message from the inspector', async () => {
    await context().close();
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
