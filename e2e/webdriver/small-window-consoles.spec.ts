// The consoles in the real window at its smallest, 960 × 640, where the fonts are the user's:
// the filter row either holds every filter or says on which side more lie, the search's hint is
// read whole, and the map's failure (this build has no Maps key) is told clear of the dock.
import { describe, expect, it } from 'vitest';
import { RAIL, type Page } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

interface Fit {
  readonly console: string;
  readonly filtersShownOrSigned: boolean;
  readonly hintFits: boolean;
  readonly failureUncovered: number;
}

async function measure(page: Page, console: string): Promise<Fit> {
  const seen = (await page.session.execute(`
    const row = document.querySelector('.delivery-filter-bar nav');
    const fits = row.scrollWidth <= row.clientWidth;
    const signed =
      row.getAttribute('data-overflow') !== null && getComputedStyle(row).maskImage !== 'none';

    const input = document.querySelector('.delivery-operations-search input');
    const style = getComputedStyle(input);
    const context = document.createElement('canvas').getContext('2d');
    context.font = style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
    const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const hintFits = context.measureText(input.placeholder).width <= room;

    // The share of the failure's title and text that nothing else covers.
    let seenPoints = 0;
    let points = 0;
    for (const part of document.querySelectorAll('.operations-map-error strong, .operations-map-error p')) {
      const box = part.getBoundingClientRect();
      for (let x = box.left + 2; x < box.right - 1; x += 6) {
        for (let y = box.top + 2; y < box.bottom - 1; y += 4) {
          points += 1;
          const top = document.elementFromPoint(x, y);
          if (top !== null && (top === part || part.contains(top))) seenPoints += 1;
        }
      }
    }
    return {
      filtersShownOrSigned: fits || signed,
      hintFits,
      failureUncovered: points === 0 ? 0 : seenPoints / points,
    };
  `)) as Omit<Fit, 'console'>;
  return { console, ...seen };
}

describe('consoles at the smallest window', () => {
  it('show their filters, their search hint and the map failure whole', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page } = app;
    await app.resize({ width: 960, height: 640 });

    const fits: Fit[] = [];
    for (const [card, list] of [
      ['Yetkazish markazi', 'Yetkazish buyurtmalari'],
      ['Taksi dispetcher markazi', 'Taksi safarlari'],
    ] as const) {
      await page.clickButton('Biznes', RAIL);
      await page.waitFor('.business-picker-page h1', 'Biznes');
      await page.clickWithText('.business-picker-section button', card);
      await page.waitFor(`section[aria-label="${list}"]`);
      await page.waitFor('.operations-map-error p');
      await page.screenshot(`small-window-${list.split(' ')[0]?.toLowerCase() ?? 'console'}`);
      fits.push(await measure(page, card));
      await page.clickButton('Bizneslar');
    }
    expect(fits).toEqual(
      ['Yetkazish markazi', 'Taksi dispetcher markazi'].map((console) => ({
        console,
        filtersShownOrSigned: true,
        hintFits: true,
        failureUncovered: 1,
      })),
    );
  });
});
