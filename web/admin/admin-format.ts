// Formatting and link checks shared by every admin screen.

import type { AdminMedia } from './admin-types';

export const NO_VALUE_TEXT = '—';
const ADMIN_LOCALE = 'uz-UZ';
/** Every admin time is shown, edited and sent as a moment of this zone, whatever the machine's. */
export const ADMIN_TIME_ZONE = 'Asia/Tashkent';
/** Said beside the editors' date-time fields. */
export const ADMIN_TIME_ZONE_TEXT = "Vaqtlar Toshkent vaqti bo'yicha";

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

const wallClock = new Intl.DateTimeFormat('en-US', {
  timeZone: ADMIN_TIME_ZONE,
  hourCycle: 'h23',
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
});

interface WallTime {
  readonly year: number;
  readonly month: number;
  readonly day: number;
  readonly hour: number;
  readonly minute: number;
  readonly second: number;
}

function wallTimeOf(time: number): WallTime {
  const parts = Object.fromEntries(
    wallClock.formatToParts(time).map((part) => [part.type, Number(part.value)]),
  );
  return {
    year: parts.year ?? 0,
    month: parts.month ?? 1,
    day: parts.day ?? 1,
    hour: parts.hour ?? 0,
    minute: parts.minute ?? 0,
    second: parts.second ?? 0,
  };
}

function utcOf(wall: WallTime): number {
  const at = new Date(
    Date.UTC(2000, wall.month - 1, wall.day, wall.hour, wall.minute, wall.second),
  );
  // Set apart: Date.UTC reads the years 0 to 99 as 1900 to 1999.
  return at.setUTCFullYear(wall.year, wall.month - 1, wall.day);
}

/** How far the admin zone's clock is ahead of UTC at a moment. */
function zoneOffsetMs(time: number): number {
  const whole = Math.floor(time / 1000) * 1000;
  return utcOf(wallTimeOf(whole)) - whole;
}

const pad = (value: number) => String(value).padStart(2, '0');

/** "YYYY-MM-DDTHH:mm" of a moment on the admin zone's clock; empty for none or an unreadable one. */
export function adminWallTimeText(iso: string | null): string {
  if (iso === null || iso === '') return '';
  const time = new Date(iso).getTime();
  if (Number.isNaN(time)) return '';
  const wall = wallTimeOf(time);
  return `${String(wall.year).padStart(4, '0')}-${pad(wall.month)}-${pad(wall.day)}T${pad(wall.hour)}:${pad(wall.minute)}`;
}

// A date-time field gives its seconds too when the value it was set to had them.
const WALL_TIME_PATTERN = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?$/;

/**
 * The ISO moment a "YYYY-MM-DDTHH:mm" text (seconds allowed) names on the admin zone's clock;
 * null when unreadable.
 */
export function adminWallTimeIso(text: string): string | null {
  const match = WALL_TIME_PATTERN.exec(text);
  if (match === null) return null;
  // A field without seconds leaves their group undefined: the default fills it.
  const [, year = '', month = '', day = '', hour = '', minute = '', second = '0'] = match;
  const asUtc = utcOf({
    year: Number(year),
    month: Number(month),
    day: Number(day),
    hour: Number(hour),
    minute: Number(minute),
    second: Number(second),
  });
  if (Number.isNaN(asUtc)) return null;
  // The offset is read again at the found moment, in case the zone changed its clock in between.
  const first = asUtc - zoneOffsetMs(asUtc);
  return new Date(asUtc - zoneOffsetMs(first)).toISOString();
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
