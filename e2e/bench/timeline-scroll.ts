// Scrolls the conversation timeline step by step, a frame apart, until it reaches one end: the top
// only counts once the conversation's beginning is drawn, since older pages load on the way up.
import type { Page } from 'playwright-core';
import { nextFrames } from '../support/long-tasks';

const TIMELINE = '.message-virtuoso';
const BEGINNING = 'Suhbat shu yerdan boshlangan';

export async function scrollTimelineToEnd(page: Page, delta: number, end: 'top' | 'bottom') {
  for (let steps = 0; steps < 5_000; steps += 1) {
    await page.locator(TIMELINE).evaluate((scroller, by) => {
      scroller.scrollTop += by;
    }, delta);
    await nextFrames(page);
    const at = await page.locator(TIMELINE).evaluate(
      (scroller, beginning) => ({
        top: scroller.scrollTop <= 0 && scroller.textContent.includes(beginning),
        bottom: scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1,
      }),
      BEGINNING,
    );
    if (at[end]) return;
  }
}
