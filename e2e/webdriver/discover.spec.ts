// The discover catalogue in the real window: the windowed grid draws the seeded businesses, and
// a search narrows them.
import { describe, it } from 'vitest';
import { RAIL } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

describe('discover page', () => {
  it('draws the catalogue cards and searches them', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Kashf', RAIL);
    await page.waitFor('.discover-page h1', 'Kashf');
    await page.waitFor('.discover-card');
    await page.screenshot('discover');

    const search = await page.waitFor('input[type="search"].discover-search');
    await session.sendKeys(search, 'zzzz-yo‘q');
    await page.waitForValue(
      'the empty result',
      "return document.querySelector('.discover-results')?.textContent.includes('Natija topilmadi')",
      true,
    );
    // The search itself, waited for at the service rather than read from its log once.
    await standIn().waitForRequests('/businesses', (request) => request.query.q !== undefined);
  });
});
