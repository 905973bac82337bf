// The real window runs on the suite's pinned clock and time zone (e2e/support/test-clock.sh), the
// ones the stand-in and the test itself read: otherwise every day heading a spec expects would
// depend again on when the suite happens to run.
import { describe, expect, it } from 'vitest';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

/** The launch and a script round trip on a loaded machine fit well inside this. */
const DRIFT_MS = 60_000;

describe('the suite clock', () => {
  it('is the clock and zone the page of the window reads', async () => {
    const app = await tavlo.launch(standIn());
    const before = Date.now();
    const seen = (await app.session.execute(
      'return [Date.now(), new Date().getTimezoneOffset(), Intl.DateTimeFormat().resolvedOptions().timeZone];',
    )) as [number, number, string];
    const after = Date.now();
    expect(seen[0]).toBeGreaterThan(before - DRIFT_MS);
    expect(seen[0]).toBeLessThan(after + DRIFT_MS);
    expect(seen[1]).toBe(new Date().getTimezoneOffset());
    expect(seen[2]).toBe(process.env.TZ);
  });
});
