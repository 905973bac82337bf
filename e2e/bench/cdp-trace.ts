// Records a Chromium trace over the DevTools protocol while `run` goes on, and returns its events.
import type { CDPSession } from 'playwright-core';

export async function traced<Event>(
  cdp: CDPSession,
  categories: string,
  run: () => Promise<void>,
): Promise<Event[]> {
  const events: Event[] = [];
  cdp.on('Tracing.dataCollected', (chunk) => {
    // The protocol's typing knows only string fields; the events carry numbers too.
    events.push(...(chunk.value as unknown as Event[]));
  });
  const done = new Promise<void>((resolve) =>
    cdp.once('Tracing.tracingComplete', () => {
      resolve();
    }),
  );
  await cdp.send('Tracing.start', { categories, transferMode: 'ReportEvents' });
  await run();
  await cdp.send('Tracing.end');
  await done;
  return events;
}
