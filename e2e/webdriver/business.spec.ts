// The business workspace in the real window: pick a business, read its overview, hide a service
// and save the profile, each change reaching the service.
import { describe, expect, it } from 'vitest';
import { RAIL } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const TABS = 'nav[aria-label="Biznes boshqaruvi"]';
const BARBER = 'b-barber';

describe('business workspace', () => {
  it('opens a business, hides a service and saves its profile @clock', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Biznes', RAIL);
    await page.waitFor('.business-picker-page h1', 'Biznes');
    await page.waitFor('button.business-card');
    await page.clickWithText('button.business-card', 'Chilonzor Barber');
    await page.waitFor('.business-main h1', 'Chilonzor Barber');
    await page.waitForText('.business-figures .business-figure:first-child dd span', '4 tasi faol');
    await page.screenshot('business-overview');

    await page.clickButton('Xizmatlar', TABS);
    const toggle = await page.waitFor('[role="switch"]', "Soqol olish: mijozlarga ko'rinishi");
    await session.click(toggle);
    await page.waitForText('[data-operation-id="s-beard"] .catalog-feedback', 'Saqlandi.');
    const hidden = await standIn().requests(`/businesses/${BARBER}/services/s-beard`);
    expect(hidden.map((request) => request.body)).toEqual([{ isActive: false }]);

    await page.clickButton('Sozlamalar', TABS);
    const aiCalls = await page.waitFor('input[name="aiCallsEnabled"]');
    await session.click(aiCalls);
    await page.clickButton('Profilni saqlash');
    await page.waitForText(
      '[data-operation-id="profile"] .settings-save-status',
      "Barcha o'zgarishlar saqlandi",
    );
    const saved = await standIn().requests(`/businesses/${BARBER}`);
    const patches = saved.filter(
      (request) => request.method === 'PATCH' && request.path === `/businesses/${BARBER}`,
    );
    expect(patches.map((request) => request.body)).toEqual([
      expect.objectContaining({ aiCallsEnabled: true }),
    ]);
    await page.screenshot('business-settings');
  });
});
