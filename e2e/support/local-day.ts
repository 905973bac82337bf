// Days in the suites' pinned time zone (the process's own, which the browser and the program
// share), for expectations about screens that name days: a spec file may start just before
// midnight and run past it.

const DAY_MS = 86_400_000;

const startOfDay = (time: number | string | Date) => new Date(time).setHours(0, 0, 0, 0);

/** How many local midnights lie from `from` to `to` (0 on one local day). */
export function daysBetween(
  from: number | string | Date,
  to: number | string | Date = Date.now(),
): number {
  return Math.round((startOfDay(to) - startOfDay(from)) / DAY_MS);
}

/**
 * The names a screen may give the day of `time` if it drew it at any moment from `drawnFrom`
 * until now: "Bugun", "Kecha", or "" for an older day. One name, unless a local midnight passed.
 */
export function dayNamesSince(
  time: number | string | Date,
  drawnFrom: number | string | Date,
): string[] {
  const names = [];
  for (let days = daysBetween(time, drawnFrom); days <= daysBetween(time); days += 1) {
    names.push(days === 0 ? 'Bugun' : days === 1 ? 'Kecha' : '');
  }
  return names;
}
