// Dialogs in the real window: the new-conversation dialog opens centred in the page area below
// the title bar, and Escape closes it from its people search as from its buttons (the engine's
// search field takes Escape for itself).
import { describe, expect, it } from 'vitest';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const DIALOG = 'dialog.new-conversation-dialog[open]';
const SEARCH = `${DIALOG} input[type="search"]`;
const ESCAPE = '\uE00C';
/** Pixels a centred box may be off, across font rendering and rounding. */
const TOLERANCE = 2;

const PLACEMENT = `
  const dialog = document.querySelector(${JSON.stringify(DIALOG)});
  const bar = document.querySelector('.title-bar');
  if (dialog === null || bar === null) return null;
  const box = dialog.getBoundingClientRect();
  return {
    top: box.top, left: box.left, right: box.right, bottom: box.bottom,
    barBottom: bar.getBoundingClientRect().bottom,
    width: window.innerWidth, height: window.innerHeight,
  };`;

interface Placement {
  readonly top: number;
  readonly left: number;
  readonly right: number;
  readonly bottom: number;
  readonly barBottom: number;
  readonly width: number;
  readonly height: number;
}

describe('the new-conversation dialog', () => {
  it('opens in the page area and closes on Escape from its search field', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = app;

    // Typed text first, then an empty field: Escape closes the dialog either way.
    for (const typed of ['Dil', '']) {
      await page.clickButton('Yangi suhbat');
      const search = await page.waitFor(SEARCH);
      await session.click(search);
      if (typed !== '') await session.sendKeys(search, typed);
      await session.sendKeys(search, ESCAPE);
      await page.waitForNone(DIALOG);
    }

    await page.clickButton('Yangi suhbat');
    await page.waitFor(SEARCH);
    await page.screenshot('new-conversation-dialog');
    const placed = (await session.execute(PLACEMENT)) as Placement;
    expect(placed.top).toBeGreaterThanOrEqual(placed.barBottom - 0.5);
    expect(Math.abs(placed.left - (placed.width - placed.right))).toBeLessThanOrEqual(TOLERANCE);
    expect(
      Math.abs(placed.top - placed.barBottom - (placed.height - placed.bottom)),
    ).toBeLessThanOrEqual(TOLERANCE);
  });
});
