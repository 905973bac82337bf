import { format, formatDistanceToNowStrict, isValid } from 'date-fns';
import { uz } from 'date-fns/locale';

const FRIEND = "do'stim";

/** "Salom, Aziz." from the display name's first word; "do'stim" for a blank name. */
export function homeGreeting(displayName: string | null | undefined): string {
  const first = (displayName ?? '').trim().split(/\s+/u)[0] ?? '';
  return `Salom, ${first === '' ? FRIEND : first}.`;
}

/** Today as "d MMMM, EEEE" in Uzbek, with its machine-readable "yyyy-MM-dd". */
export function homeToday(now: Date = new Date()): { text: string; dateTime: string } {
  return { text: format(now, 'd MMMM, EEEE', { locale: uz }), dateTime: format(now, 'yyyy-MM-dd') };
}

/** "5 daqiqa oldin"; empty for a time the service got wrong. */
export function formatRelativeTime(time: string): string {
  const date = new Date(time);
  return isValid(date) ? formatDistanceToNowStrict(date, { addSuffix: true, locale: uz }) : '';
}
