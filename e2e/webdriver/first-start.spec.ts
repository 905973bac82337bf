// A first start of the real program: the pairing screen in the main window, approval at the
// service (as the phone app would approve), and the signed-in shell with the session in the vault.
import { describe, expect, it } from 'vitest';
import { QR_IMAGE, SIGNED_IN_SHELL, useStandIn, useTavlo, vaultHoldsSession } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

describe('first start', () => {
  it('pairs through the service and reaches the signed-in shell', async () => {
    const app = await tavlo.launch(standIn());
    // The program told the driver who it is.
    expect(app.session.capabilities.browserName).toBe('Tavlo');
    expect(app.session.capabilities.browserVersion).toMatch(/^\d+\.\d+\.\d+$/);
    expect(vaultHoldsSession()).toBe(false);

    const pairing = await app.waitForPairing();
    await app.page.waitForText('.auth-pairing-code strong', pairing.verificationCode);
    expect(await app.session.title()).toBe('Tavlo');
    await app.page.screenshot('first-start-pairing');

    await standIn().approvePairing(pairing.id);
    await app.page.waitFor(SIGNED_IN_SHELL);
    await app.page.clickButton('Akkaunt menyusi');
    await app.page.waitForText('.account-menu-name', 'Aziz Karimov');
    expect(await app.session.findAll(QR_IMAGE)).toEqual([]);
    expect(vaultHoldsSession()).toBe(true);
    await app.page.screenshot('first-start-signed-in');
  });
});
