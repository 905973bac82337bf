// Sign-out in the real window: back to pairing with the vault emptied, and a second user who
// pairs next sees nothing of the first.
import { describe, expect, it } from 'vitest';
import { waitUntil } from './page';
import { QR_IMAGE, SIGNED_IN_SHELL, useStandIn, useTavlo, vaultHoldsSession } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const FIRST_NAME = 'Aziz Karimov';
const NEXT_ID = 'u-jasur';
const NEXT_NAME = 'Jasur Rahimov';
const SIGN_OUT = 'Hisobdan chiqish';
const SIGN_OUT_DIALOG = 'dialog.sign-out-dialog';

describe('sign-out', () => {
  it('returns to pairing, and a second user pairs with no trace of the first', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page } = app;
    await page.clickButton('Akkaunt menyusi');
    await page.waitForText('.account-menu-name', FIRST_NAME);

    await page.clickButton(SIGN_OUT, '.account-menu');
    await page.clickButton(SIGN_OUT, SIGN_OUT_DIALOG);

    await page.waitFor(QR_IMAGE);
    await page.waitForNone(SIGNED_IN_SHELL);
    expect(vaultHoldsSession()).toBe(false);
    expect((await standIn().requests('/identity/logout')).length).toBeGreaterThan(0);
    await page.screenshot('sign-out-pairing');

    await app.signIn(NEXT_ID);
    await page.clickButton('Akkaunt menyusi');
    await page.waitForText('.account-menu-name', NEXT_NAME);
    // Counted once the next user is in: a second logout of the first would have gone by now.
    expect(await standIn().requests('/identity/logout')).toHaveLength(1);
    expect(await page.bodyText()).not.toContain(FIRST_NAME);
    expect(vaultHoldsSession()).toBe(true);
    await waitUntil('only the second user connected', async () => {
      const sockets = await standIn().sockets();
      return sockets.length > 0 && sockets.every((socket) => socket.userId === NEXT_ID);
    });
    await page.screenshot('sign-out-next-account');
  });
});
