import { format, isValid, parseISO } from 'date-fns';

export const YESTERDAY_TEXT = 'Kecha';

/** A row's time: "HH:mm" today, "Kecha" yesterday, else "dd.MM.yy"; local time. */
export function formatConversationTime(iso: string, now: Date = new Date()): string {
  const at = parseISO(iso);
  // A malformed time from the service shows as no time rather than breaking the row.
  if (!isValid(at)) return '';
  if (sameDay(at, now)) return format(at, 'HH:mm');
  if (sameDay(at, yesterdayOf(now))) return YESTERDAY_TEXT;
  return format(at, 'dd.MM.yy');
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
