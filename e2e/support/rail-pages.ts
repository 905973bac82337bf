import type { Page } from 'playwright-core';

/**
 * Each button of the navigation rail, in order, and what its page shows: its heading, or null for
 * the chat workspace (which has no heading of its own). Admin is left out: only super
 * administrators see it.
 */
export const RAIL_PAGES: readonly (readonly [label: string, heading: string | null])[] = [
  ['Faollik', 'Faollik'],
  ['Chat', null],
  ["Qo'ng'iroqlar", "Qo'ng'iroqlar"],
  ['Fayllar', 'Suhbat fayllari'],
  // The seeded viewer is Aziz Karimov.
  ['Bosh sahifa', 'Salom, Aziz.'],
  ['Lenta', 'Lenta'],
  ['Kashf', 'Kashf'],
  ['Biznes', 'Biznes'],
  ['Sozlamalar', 'Profil va hisob'],
];

/** The accessible name of the desktop window's navigation rail. */
export const RAIL_NAME = "Asosiy bo'limlar";

/** Presses the rail button `label` in a page that shows the desktop window. */
export async function openRailPage(page: Page, label: string): Promise<void> {
  await page
    .getByRole('navigation', { name: RAIL_NAME })
    .getByRole('button', { name: label, exact: true })
    .click();
}
