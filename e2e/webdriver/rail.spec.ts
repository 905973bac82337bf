// Every page of the navigation rail opens in the real window when its button is clicked.
import { describe, it } from 'vitest';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const RAIL = 'nav[aria-label="Asosiy bo\'limlar"]';
/** Each rail button and what its page shows: its heading, or the chat list's resizer. */
const RAIL_PAGES: readonly (readonly [label: string, heading: string | null])[] = [
  ['Faollik', 'Faollik'],
  ['Chat', null],
  ["Qo'ng'iroqlar", "Qo'ng'iroqlar"],
  ['Fayllar', 'Fayllar'],
  ['Bosh sahifa', 'Bosh sahifa'],
  ['Lenta', 'Lenta'],
  ['Kashf', 'Kashf'],
  ['Biznes', 'Biznes'],
  ['Sozlamalar', 'Sozlamalar'],
];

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
