// Formatting and link checks shared by every admin screen.

import type { AdminMedia } from './admin-types';

export const NO_VALUE_TEXT = '—';
const ADMIN_LOCALE = 'uz-UZ';
const ADMIN_TIME_ZONE = 'Asia/Tashkent';

const timeFormat = new Intl.DateTimeFormat(ADMIN_LOCALE, {
  dateStyle: 'medium',
  timeStyle: 'short',
  timeZone: ADMIN_TIME_ZONE,
});

/** The date and time in Tashkent, or a dash for a missing or unreadable time. */
export function formatAdminTime(iso: string | null | undefined): string {
  if (iso === null || iso === undefined || iso === '') return NO_VALUE_TEXT;
  const time = new Date(iso);
  return Number.isNaN(time.getTime()) ? NO_VALUE_TEXT : timeFormat.format(time);
}

const LOOPBACK_HOSTS: readonly string[] = ['localhost', '127.0.0.1'];

/** Only https links, or http on this machine, are shown as images, players or links. */
export function safeMediaUrl(value: string | null | undefined): string | null {
  if (value === null || value === undefined) return null;
  let parsed: URL;
  try {
    parsed = new URL(value);
  } catch {
    return null;
  }
  if (parsed.protocol === 'https:') return value;
  if (parsed.protocol === 'http:' && LOOPBACK_HOSTS.includes(parsed.hostname)) return value;
  return null;
}

export function mediaPreviewUrl(media: AdminMedia | null | undefined): string | null {
  if (media === null || media === undefined) return null;
  return safeMediaUrl(media.thumbUrl ?? null) ?? safeMediaUrl(media.url);
}
