// The settings page in the real window: rename the account from the profile form and reorder
// the profile links, each change reaching the service and the account menu showing the new name.
import { describe, expect, it } from 'vitest';
import { RAIL } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const FORM = 'form.account-profile-form';

describe('settings page', () => {
  it('saves the profile and the order of the profile links', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Sozlamalar', RAIL);
    await page.waitFor('.account-settings-content h1', 'Profil va hisob');
    const name = await page.waitFor(`${FORM} input[autocomplete="name"]`);
    await session.sendKeys(name, ' Toshkentiy');
    await page.clickButton('Saqlash', FORM);
    await page.waitForText('[data-sonner-toast] [data-title]', 'Profil saqlandi');
    await page.waitForText('.account-settings-owner-name', 'Aziz Karimov Toshkentiy');
    const patches = (await standIn().requests('/identity/me')).filter(
      (request) => request.method === 'PATCH',
    );
    expect(patches.map((request) => request.body)).toEqual([
      {
        displayName: 'Aziz Karimov Toshkentiy',
        username: 'aziz.karimov',
        bio: 'Tavlo sinov hisobi',
      },
    ]);
    await page.screenshot('settings-profile');

    await page.clickButton('Tavlo yangiliklari yuqoriga');
    // The driver scrolls a button only as far as the window's bottom edge, where the
    // "Profil saqlandi" toast may still lie over it; a user brings it up the page first.
    const save = await page.button('Saqlash', '.account-settings-card:last-child');
    await session.execute("arguments[0].scrollIntoView({ block: 'center' });", save);
    await session.click(save);
    await page.waitForText(
      '.account-link-list li:first-child .account-link-label',
      'Tavlo yangiliklari',
    );
    await page.waitForNone('.account-settings-card:last-child .account-form-footer');
    const saved = (await standIn().requests('/users/me/profile-links')).filter(
      (request) => request.method === 'PUT',
    );
    expect(saved.map((request) => request.body)).toEqual([
      {
        items: [
          { kind: 'CHANNEL', targetId: 'c-yangiliklar' },
          { kind: 'BUSINESS', targetId: 'b-lavash' },
        ],
      },
    ]);
    await page.screenshot('settings-profile-links');
  });
});
