import { isValid, parseISO } from 'date-fns';

export const YESTERDAY_TEXT = 'Kecha';

/** The service's own shape, which the engine's parser reads exactly as ISO 8601 says. */
const SERVICE_TIME =
  /^(\d{4})-(\d{2})-(\d{2})T\d{2}:\d{2}(?::\d{2}(?:\.\d{1,9})?)?(?:Z|[+-]\d{2}:\d{2})$/;

// Every row mounted by a scroll or a filter change formats its time again; the texts of one day
// are kept, since "today" and "yesterday" only move when the day does.
const FORMATTED_LIMIT = 4_096;
const formatted = new Map<string, string>();
let formattedDay = '';

/** A row's time: "HH:mm" today, "Kecha" yesterday, else "dd.MM.yy"; local time. */
export function formatConversationTime(iso: string, now: Date = new Date()): string {
  const day = `${String(now.getFullYear())}-${String(now.getMonth())}-${String(now.getDate())}`;
  if (day !== formattedDay || formatted.size >= FORMATTED_LIMIT) {
    formatted.clear();
    formattedDay = day;
  }
  const kept = formatted.get(iso);
  if (kept !== undefined) return kept;
  const text = formatUncached(iso, now);
  formatted.set(iso, text);
  return text;
}

function formatUncached(iso: string, now: Date): string {
  // The service's usual shape skips the general parser.
  const at = parseServiceTime(iso) ?? parseISO(iso);
  // A malformed time from the service shows as no time rather than breaking the row.
  if (!isValid(at)) return '';
  if (sameDay(at, now)) return `${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}`;
  if (sameDay(at, yesterdayOf(now))) return YESTERDAY_TEXT;
  return `${twoDigits(at.getDate())}.${twoDigits(at.getMonth() + 1)}.${twoDigits(at.getFullYear() % 100)}`;
}

/** The time in the service's shape; null for any other text, left to the general parser. */
function parseServiceTime(iso: string): Date | null {
  const parts = SERVICE_TIME.exec(iso);
  if (parts === null) return null;
  const [, year = '', month = '', day = ''] = parts;
  // The engine would carry a day past the month's end (the 30th of February) into the next month.
  const calendar = new Date(Date.UTC(Number(year), Number(month) - 1, Number(day)));
  if (calendar.getUTCDate() !== Number(day) || calendar.getUTCMonth() !== Number(month) - 1) {
    return new Date(Number.NaN);
  }
  return new Date(iso);
}

function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

function yesterdayOf(now: Date): Date {
  const day = new Date(now);
  day.setDate(day.getDate() - 1);
  return day;
}

function sameDay(a: Date, b: Date): boolean {
  return (
    a.getFullYear() === b.getFullYear() &&
    a.getMonth() === b.getMonth() &&
    a.getDate() === b.getDate()
  );
}
