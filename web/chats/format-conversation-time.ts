import { parseServiceTime } from '../kit';

export const YESTERDAY_TEXT = 'Kecha';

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
  const at = parseServiceTime(iso);
  // A malformed time from the service shows as no time rather than breaking the row.
  if (at === null) return '';
  if (sameDay(at, now)) return `${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}`;
  if (sameDay(at, yesterdayOf(now))) return YESTERDAY_TEXT;
  return `${twoDigits(at.getDate())}.${twoDigits(at.getMonth() + 1)}.${twoDigits(at.getFullYear() % 100)}`;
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
