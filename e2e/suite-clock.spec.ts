// The browser, the stand-in and the test run on one pinned clock and time zone
// (e2e/support/test-clock.sh): otherwise every day heading a spec expects would depend again on
// when the suite happens to run.
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { launchBrowser } from './support/browser';

const standIn = standInFromEnvironment();
/** A browser start and a round trip on a loaded machine fit well inside this. */
const DRIFT_MS = 60_000;

describe('the suite clock', () => {
  it('is the clock and zone of the browser page and of the stand-in', async () => {
    const browser = await launchBrowser();
    try {
      const page = await browser.newPage();
      const before = Date.now();
      const [pageNow, pageOffset, pageZone] = await page.evaluate(() => [
        Date.now(),
        new Date().getTimezoneOffset(),
        Intl.DateTimeFormat().resolvedOptions().timeZone,
      ]);
      const after = Date.now();
      expect(pageNow).toBeGreaterThan(before - DRIFT_MS);
      expect(pageNow).toBeLessThan(after + DRIFT_MS);
      expect(pageOffset).toBe(new Date().getTimezoneOffset());
      expect(pageZone).toBe(process.env.TZ);
    } finally {
      await browser.close();
    }
    // The stand-in stamps a new session with its own clock.
    const stamped = Date.parse((await standIn.createSession()).tokens.refreshExpiresAt ?? '');
    const monthAhead = Date.now() + 30 * 86_400_000;
    expect(Math.abs(stamped - monthAhead)).toBeLessThan(DRIFT_MS);
  });
});
