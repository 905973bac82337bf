// Privacy and account closure in the real window: a privacy choice reaches the service, another
// device is signed out, and hiding the account empties the vault only once the service agreed.
import { describe, expect, it } from 'vitest';
import { RAIL } from './page';
import { QR_IMAGE, SIGNED_IN_SHELL, useStandIn, useTavlo, vaultHoldsSession } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const SECTIONS = 'nav[aria-label="Sozlamalar"]';
const PRIVATE_BOX = 'input[type="checkbox"][aria-label="Yopiq hisob"]';
const CLOSURE_DIALOG = 'dialog.account-closure-dialog';
const HIDE = 'Hisobni yashirish';

describe('privacy and the account', () => {
  it('saves a privacy choice, closes another device, and hides the account @clock', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Sozlamalar', RAIL);
    await page.clickButton('Maxfiylik', SECTIONS);
    await page.waitForValue(
      'the private-account box enabled',
      `const box = document.querySelector(${JSON.stringify(PRIVATE_BOX)});
       return box !== null && !box.disabled;`,
      true,
    );
    await session.click(await page.waitFor(PRIVATE_BOX));
    await page.waitForText('.privacy-save-status', "O'zgarishlar saqlandi");
    const patches = (await standIn().requests('/identity/me')).filter(
      (request) => request.method === 'PATCH',
    );
    expect(patches.map((request) => request.body)).toEqual([{ profileVisibility: 'PRIVATE' }]);
    await page.screenshot('privacy-choice');

    await page.clickButton('Kirgan qurilmalar', SECTIONS);
    await page.waitFor('.account-session-row');
    await page.clickButton('Samsung Galaxy A54: sessiyani yopish');
    await page.waitForText(
      '.account-sessions > [role="status"]',
      'Samsung Galaxy A54: sessiya yopildi.',
    );
    expect((await standIn().requests('/identity/sessions/ds-phone')).length).toBeGreaterThan(0);
    // This computer's own session can never be closed from the list.
    expect(await page.byName('button', 'Linux kompyuter: sessiyani yopish')).toBeNull();
    await page.screenshot('privacy-devices');

    await page.clickButton('Hisobni boshqarish', SECTIONS);
    await standIn().script({
      method: 'POST',
      path: '/identity/me/deactivate',
      status: 500,
      body: { message: "Hisobni yashirib bo'lmadi", code: 'INTERNAL' },
    });
    // Counted once another section is open, after the session's close was answered.
    expect(await standIn().requests('/identity/sessions/ds-phone')).toHaveLength(1);
    await page.clickButton(HIDE, '.account-closure-grid');
    await page.clickAndAwaitAction(HIDE, CLOSURE_DIALOG);
    await page.waitForText('[data-sonner-toast] [data-title]', "Hisobni yashirib bo'lmadi");
    await page.waitFor(CLOSURE_DIALOG);
    expect(vaultHoldsSession()).toBe(true);

    await page.clickButton(HIDE, CLOSURE_DIALOG);
    await page.waitFor(QR_IMAGE);
    await page.waitForNone(SIGNED_IN_SHELL);
    expect(vaultHoldsSession()).toBe(false);
    expect(await standIn().requests('/identity/logout')).toHaveLength(0);
    await page.screenshot('privacy-account-hidden');
  });
});
