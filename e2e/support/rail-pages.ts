/**
 * Each button of the navigation rail, in order, and what its page shows: its heading, or null for
 * the chat workspace (which has no heading of its own). Admin is left out: only super
 * administrators see it.
 */
export const RAIL_PAGES: readonly (readonly [label: string, heading: string | null])[] = [
  ['Faollik', 'Faollik'],
  ['Chat', null],
  ["Qo'ng'iroqlar", "Qo'ng'iroqlar"],
  ['Fayllar', 'Fayllar'],
  ['Bosh sahifa', 'Bosh sahifa'],
  ['Lenta', 'Lenta'],
  ['Kashf', 'Kashf'],
  ['Biznes', 'Biznes'],
  ['Sozlamalar', 'Profil va hisob'],
];
