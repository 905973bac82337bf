// Counts, times and clip lengths as the feed shows them. Kept apart from the screens because the
// composer, the poll and the comments read them as well.
import { formatDistance } from 'date-fns';
import { uz } from 'date-fns/locale';

const LOCALE = 'uz-UZ';
const COMPACT_FROM = 10_000;
const JUST_NOW_SECONDS = 60;
const DISTANCE_SECONDS = 7 * 24 * 60 * 60;

export const JUST_NOW_TEXT = 'Hozirgina';

const compactFormat = new Intl.NumberFormat(LOCALE, {
  notation: 'compact',
  maximumFractionDigits: 1,
});
const standardFormat = new Intl.NumberFormat(LOCALE, { maximumFractionDigits: 1 });

/** 9 999 in full, 12,3 ming from ten thousand on. */
export function formatCompactCount(count: number): string {
  return (count >= COMPACT_FROM ? compactFormat : standardFormat).format(count);
}

/** "Hozirgina", a distance within a week either way, else the short date. */
export function formatPostTime(time: string | Date, now: Date = new Date()): string {
  const date = time instanceof Date ? time : new Date(time);
  if (Number.isNaN(date.getTime())) return '';
  const seconds = Math.round((now.getTime() - date.getTime()) / 1000);
  if (Math.abs(seconds) < JUST_NOW_SECONDS) return JUST_NOW_TEXT;
  if (Math.abs(seconds) < DISTANCE_SECONDS) {
    return formatDistance(date, now, { addSuffix: true, locale: uz });
  }
  const sameYear = date.getFullYear() === now.getFullYear();
  return new Intl.DateTimeFormat(LOCALE, {
    day: 'numeric',
    month: 'short',
    ...(sameYear ? {} : { year: 'numeric' }),
  }).format(date);
}

/** m:ss of a clip; unknown or negative lengths read as 0:00. */
export function formatClipDuration(durationMs: number): string {
  const seconds = Math.max(0, Math.round(durationMs / 1000));
  const minutes = Math.floor(seconds / 60);
  return `${String(minutes)}:${String(seconds % 60).padStart(2, '0')}`;
}
