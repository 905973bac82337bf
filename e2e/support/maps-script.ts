// The pages' Maps loader asks for the real Maps script over https; Playwright will not redirect
// https to http, so the request is answered with the stand-in's fake script, query and all.
import type { Page } from 'playwright-core';

export const MAPS_SCRIPT = 'https://maps.googleapis.com/maps/api/js';

export async function routeMapsScriptToStandIn(page: Page, standInUrl: string): Promise<void> {
  await page.route(`${MAPS_SCRIPT}*`, async (route) => {
    const query = new URL(route.request().url()).search;
    const answer = await fetch(`${standInUrl}/maps/api/js${query}`);
    await route.fulfill({
      status: answer.status,
      contentType: 'text/javascript; charset=utf-8',
      body: await answer.text(),
    });
  });
}
