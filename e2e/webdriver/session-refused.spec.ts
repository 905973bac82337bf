// The service forgets the session while the real window is signed in (as a restarted service
// does): the refused refresh signs the window out once, straight to pairing, without a logout,
// and what the user was writing is still there when the same account signs in again.
import { describe, expect, it } from 'vitest';
import { RAIL } from './page';
import { QR_IMAGE, SIGNED_IN_SHELL, useStandIn, useTavlo, vaultHoldsSession } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const COMPOSER = '.conversation-panel > .composer-wrap';
const EDITOR = `${COMPOSER} [contenteditable="true"]`;
const READY = `${COMPOSER} [data-attachment-trigger]:not([disabled])`;
const EDITOR_TEXT = `return document.querySelector(${JSON.stringify(EDITOR)})?.textContent ?? '';`;
const DRAFT = 'Yarim yozilgan xabar';
/** A few seconds on a quiet machine; generous, since a loaded one draws the page much later. */
const PAIRING_WAIT_MS = 30_000;

// Counts the signed-in shell leaving and the pairing code arriving, as the page sees them.
const WATCH_TRANSITIONS = `
  const seen = { shellLeft: 0, pairingShown: 0 };
  const present = (selector) => document.querySelector(selector) !== null;
  let shell = present(${JSON.stringify(SIGNED_IN_SHELL)});
  let pairing = present(${JSON.stringify(QR_IMAGE)});
  new MutationObserver(() => {
    const shellNow = present(${JSON.stringify(SIGNED_IN_SHELL)});
    const pairingNow = present(${JSON.stringify(QR_IMAGE)});
    if (shell && !shellNow) seen.shellLeft += 1;
    if (!pairing && pairingNow) seen.pairingShown += 1;
    shell = shellNow;
    pairing = pairingNow;
  }).observe(document.body, { childList: true, subtree: true });
  window.__transitions = seen;`;
const TRANSITIONS = 'return window.__transitions;';

describe('a session the service forgets', () => {
  it('signs the window out to pairing once, without a logout, keeping the draft', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = app;
    const openOila = async () => {
      await page.clickButton('Chat', RAIL);
      await page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
      await page.waitFor(READY);
    };
    await openOila();
    const editor = await page.waitFor(EDITOR);
    await session.click(editor);
    await session.sendKeys(editor, DRAFT);
    await page.waitForValue('the typed draft', EDITOR_TEXT, DRAFT);

    await session.execute(WATCH_TRANSITIONS);
    expect((await standIn().forgetSessions()).forgotten).toBeGreaterThan(0);
    // The activity page asks for its data; the dropped socket reconnects on its own.
    await page.clickButton('Faollik', RAIL);

    await page.waitFor(QR_IMAGE, undefined, PAIRING_WAIT_MS);
    await page.waitForNone(SIGNED_IN_SHELL);
    await page.screenshot('session-refused-pairing');

    expect(await session.execute(TRANSITIONS)).toEqual({ shellLeft: 1, pairingShown: 1 });
    expect(await standIn().requests('/identity/logout')).toEqual([]);
    const refreshes = await standIn().requests('/identity/refresh');
    expect(refreshes.length).toBeGreaterThan(0);
    expect(refreshes.every((request) => request.status === 401)).toBe(true);
    expect(vaultHoldsSession()).toBe(false);
    expect(await page.bodyText()).not.toContain('Avtorizatsiya talab qilinadi');

    // The same account pairs again and finds its draft where it left it.
    await app.signIn();
    await openOila();
    await page.waitForValue('the kept draft', EDITOR_TEXT, DRAFT);
  });
});
