import { formatServiceTime } from '../../kit';

/** "dd MMM, HH:mm" in the date library's default (English) month names; empty for no time. */
export function formatCallHistoryTime(time: string): string {
  return formatServiceTime(time, 'dd MMM, HH:mm');
}

/** Whole minutes and two-digit seconds (75 → "1:15", 3700 → "61:40"); null for none or 0. */
export function formatCallHistoryDuration(seconds: number | null): string | null {
  if (seconds === null || seconds <= 0) return null;
  const whole = Math.round(seconds);
  return `${String(Math.floor(whole / 60))}:${String(whole % 60).padStart(2, '0')}`;
}
