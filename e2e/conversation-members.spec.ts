// The members dialog of a conversation in the built client against the stand-in: additions,
// role changes and removals with their pending, failed and refused states, and the count in the
// Uzbek number format.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { useConversationPanes, WAIT } from './support/conversation-panes';
import { timelineControl } from './support/timeline-control';

const standIn = standInFromEnvironment();
const control = timelineControl(standIn.url);
const screenshots = fileURLToPath(
  new URL('../test-results/conversation-members/', import.meta.url),
);

let page: Page;
const { openOila } = useConversationPanes(screenshots, standIn, (opened) => {
  page = opened;
});

describe('members dialog', () => {
  const dialog = () => page.locator('dialog.members-dialog');

  it('adds a user with one POST for a double click, then shows them as a member @clock', async () => {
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

describe('member changes', () => {
  const dialog = () => page.locator('dialog.members-dialog');
  const row = (name: string) => dialog().locator('li.member-row', { hasText: name });
  const feedback = () => dialog().locator('.members-feedback');
  const memberPath = (userId: string) => `/chat/conversations/c-oila/members/${userId}`;

  async function openMembers(): Promise<void> {
    await openOila();
    await page.getByRole('button', { name: '4 ishtirokchi' }).click();
    await page.locator('dialog.inspector-dialog').getByRole('button', { name: 'Barchasi' }).click();
    await row('Malika Tursunova').waitFor(WAIT);
  }

  it('shows a role change pending, then done; a failed one offers its retry', async () => {
    await openMembers();
    await standIn.script({ method: 'PATCH', path: memberPath('u-malika'), delayMs: 1500 });
    const malika = row('Malika Tursunova');
    const select = malika.getByRole('combobox', { name: 'Malika Tursunova: suhbatdagi rol' });
    await select.selectOption('ADMIN');
    await malika.getByText('Saqlanmoqda…').waitFor(WAIT);
    expect(await select.isDisabled()).toBe(true);
    expect(await select.inputValue()).toBe('ADMIN');
    await expect.poll(() => feedback().textContent(), WAIT).toBe("1 ta so'rov bajarilmoqda…");
    await expect
      .poll(() => feedback().textContent(), WAIT)
      .toBe("Malika Tursunova: so'rov bajarildi.");
    expect(await select.inputValue()).toBe('ADMIN');

    await standIn.script({
      method: 'PATCH',
      path: memberPath('u-jasur'),
      status: 409,
      body: { message: "A'zolik o'zgardi", code: 'CONFLICT' },
    });
    const jasur = row('Jasur Rahimov');
    await jasur
      .getByRole('combobox', { name: 'Jasur Rahimov: suhbatdagi rol' })
      .selectOption('ADMIN');
    const rowAlert = jasur.getByRole('alert');
    await expect.poll(() => rowAlert.textContent(), WAIT).toContain("A'zolik o'zgardi");
    await expect
      .poll(() => feedback().textContent(), WAIT)
      .toContain("Jasur Rahimov: A'zolik o'zgardi");
    expect(await feedback().getAttribute('role')).toBe('alert');
    // The footer's retry runs the same change again, which now succeeds.
    await feedback().getByRole('button', { name: 'Jasur Rahimov: qayta saqlash' }).click();
    await expect
      .poll(() => feedback().textContent(), WAIT)
      .toBe("Jasur Rahimov: so'rov bajarildi.");
    const patches = (await standIn.requests(memberPath('u-jasur'))).filter(
      (request) => request.method === 'PATCH',
    );
    expect(patches.map((request) => request.body)).toEqual([{ role: 'ADMIN' }, { role: 'ADMIN' }]);
  });

  it('prompts before a removal, and a demotion meanwhile makes it unavailable', async () => {
    await openMembers();
    await row('Malika Tursunova')
      .getByRole('button', { name: "Malika Tursunova: a'zoni olib tashlash" })
      .click();
    const confirmation = page.locator('dialog.conversation-action-confirmation');
    await confirmation.waitFor(WAIT);
    expect(await confirmation.locator('h2').textContent()).toBe("A'zoni olib tashlash");
    expect(await confirmation.locator('.message-action-dialog-description').textContent()).toBe(
      'Malika TursunovaBu foydalanuvchi “Oila” suhbatidan olib tashlansinmi?',
    );
    expect(await blockingViolations(page)).toEqual([]);
    await page.screenshot({ path: `${screenshots}removal-prompt.png` });

    // The service demotes the viewer and tells the members; the prompt learns of it.
    await control.role('c-oila', 'MEMBER');
    await confirmation
      .getByText("Huquqlar yoki a'zolik o'zgardi. Bu amal endi mavjud emas.")
      .waitFor(WAIT);
    // The confirming button, whatever it reads now, can no longer be pressed.
    const confirm = confirmation.locator('.message-action-dialog-footer button').last();
    expect(await confirm.isDisabled()).toBe(true);
    const deletes = (await standIn.requests(memberPath('u-malika'))).filter(
      (request) => request.method === 'DELETE',
    );
    expect(deletes).toEqual([]);
    // The dialog behind it offers no more managing either.
    await expect
      .poll(() => dialog().getByRole('button', { name: "A'zo qo'shish" }).count(), WAIT)
      .toBe(0);
  });

  it('counts a channel of 1,234 members in the Uzbek number format', async () => {
    await control.readers('c-yangiliklar', 1234);
    // Built by the page's own Intl: Debian's Chromium carries no Uzbek number data and falls
    // back to its default grouping, while the program's web view reads the system's.
    const uz = await page.evaluate(() => new Intl.NumberFormat('uz').format(1234));
    // Grouped at four digits, whatever the separator.
    expect(uz).toMatch(/^1\D234$/);
    await page.locator('button.conversation-row', { hasText: 'Tavlo yangiliklari' }).click();
    const preview = page.locator('#conversation-heading button.conversation-members-preview');
    await expect.poll(() => preview.getAttribute('title'), WAIT).toBe(`${uz} ishtirokchi`);
    await preview.click();
    await page.locator('dialog.inspector-dialog').getByRole('button', { name: 'Barchasi' }).click();
    await expect
      .poll(() => dialog().locator('.members-count').textContent(), WAIT)
      .toBe(`${uz} a'zo`);
    await dialog().locator('li.member-row').nth(39).waitFor(WAIT);
    expect(await dialog().locator('li.member-row').count()).toBe(40);
    await dialog().getByRole('button', { name: "Yana ko'rsatish" }).click();
    await expect.poll(() => dialog().locator('li.member-row').count(), WAIT).toBe(80);
  });
});
