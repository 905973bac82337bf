// The live delivery console both the consoles benchmark and its trace script drive: a world of
// moving couriers, the console page signed in over the fake Maps API, and a dashboard refetch
// loop run by the page itself.
import type { Page } from 'playwright-core';
import type { StandInControl } from '../stand-in/control';
import { routeMapsScriptToStandIn } from '../support/maps-script';

/** Grows the world, opens the delivery console and waits until every courier is on the map. */
export async function openLiveDeliveryConsole(
  page: Page,
  control: StandInControl,
  serviceUrl: string,
  pagesUrl: string,
  vehicles: number,
): Promise<void> {
  await routeMapsScriptToStandIn(page, serviceUrl);
  await fetch(`${serviceUrl}/__control/consoles/grow`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ vehicles, kinds: 'delivery', drift: true }),
  });
  // The test page is compiled on first load; a loaded machine takes its time.
  await page.goto(`${pagesUrl}/consoles.html`, { timeout: 180_000 });
  await page.waitForFunction(() => window.tavloConsoles?.ready === true, null, {
    timeout: 180_000,
  });
  const { tokens, user } = await control.createSession();
  await page.evaluate(([stored, viewer]) => window.tavloConsoles?.begin(stored, viewer), [
    tokens,
    { ...user, operationsRole: 'BOTH' as const },
  ] as const);
  await page.getByRole('button', { name: /Yetkazish markazi/ }).click();
  // The couriers are drawn on one canvas, which lists them as its fallback content.
  await page.waitForFunction(
    (wanted) => document.querySelectorAll('.operations-vehicle-layer li').length >= wanted,
    vehicles,
    { timeout: 120_000 },
  );
}

/** Has the page ask for its dashboards `perSecond` times a second for `runMs`. */
export async function refetchDashboards(page: Page, runMs: number, perSecond: number) {
  await page.evaluate(
    ([forMs, rate]) => {
      const timer = setInterval(() => {
        void window.tavloConsoles?.refetchDashboards();
      }, 1000 / rate);
      setTimeout(() => {
        clearInterval(timer);
      }, forMs);
    },
    [runMs, perSecond] as const,
  );
}
