// Every page of the navigation rail opens in the real window when its button is clicked.
import { describe, it } from 'vitest';
import { RAIL } from './page';
import { useStandIn, useTavlo } from './tavlo';
import { RAIL_PAGES } from '../support/rail-pages';

const standIn = useStandIn();
const tavlo = useTavlo();

describe('navigation rail', () => {
  it('opens the page of every rail button', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page } = app;

    for (const [label, heading] of RAIL_PAGES) {
      await page.clickButton(label, RAIL);
      await page.waitFor(`${RAIL} button[aria-current="page"]`, label);
      if (heading === null) {
        await page.waitFor('[role="separator"]', 'Chatlar paneli kengligi');
      } else {
        await page.waitFor('.desktop-page h1', heading);
      }
    }
    await page.screenshot('rail-last-page');
  });
});
