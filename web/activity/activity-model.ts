// What the activity page makes of the service's notifications: their kinds, the filters, the day
// groups and where a notification's link leads.
import { format, formatDistanceToNow, isValid, startOfDay, subDays } from 'date-fns';
import { uz } from 'date-fns/locale';
import {
  AtSign,
  Heart,
  MessageCircle,
  PhoneMissed,
  ShieldCheck,
  ShoppingBag,
  Sparkles,
  UserRoundPlus,
  type LucideIcon,
} from 'lucide-react';
import type { Notification } from '../service/types';

export type ActivityFilter = 'all' | 'unread' | 'mentions';

export const ACTIVITY_FILTERS: readonly { id: ActivityFilter; label: string }[] = [
  { id: 'all', label: 'Barchasi' },
  { id: 'unread', label: "O'qilmagan" },
  { id: 'mentions', label: 'Eslatmalar' },
];

export interface ActivityKind {
  readonly Icon: LucideIcon;
  readonly label: string;
}

const SERVICE_TYPES = ['ORDER', 'LISTING', 'BOOKING', 'WALLET'];

/** The kind of a notification by its type, the first rule that applies. */
export function activityKind(type: string): ActivityKind {
  if (type === 'MESSAGE') return { Icon: MessageCircle, label: 'Xabar' };
  if (type === 'MENTION') return { Icon: AtSign, label: 'Sizni tilga oldi' };
  if (type === 'FOLLOW') return { Icon: UserRoundPlus, label: 'Yangi kuzatuvchi' };
  if (type.includes('LIKE') || type.includes('REVIEW')) return { Icon: Heart, label: 'Reaksiya' };
  if (type === 'MISSED_CALL') return { Icon: PhoneMissed, label: "O'tkazib yuborilgan" };
  if (type === 'MODERATION' || type === 'SYSTEM') {
    return { Icon: ShieldCheck, label: 'Tavlo tizimi' };
  }
  if (SERVICE_TYPES.some((part) => type.includes(part))) {
    return { Icon: ShoppingBag, label: 'Xizmat yangiligi' };
  }
  return { Icon: Sparkles, label: 'Tavlo yangiligi' };
}

export function filterActivity(
  items: readonly Notification[],
  filter: ActivityFilter,
): Notification[] {
  if (filter === 'unread') return items.filter((item) => !item.isRead);
  if (filter === 'mentions') return items.filter((item) => item.type === 'MENTION');
  return [...items];
}

function parsedTime(time: string): Date | null {
  const date = new Date(time);
  return isValid(date) ? date : null;
}

/** "Bugun", "Kecha", or the day and month ("d MMMM", Uzbek); empty for a time that is not one. */
export function activityDayLabel(time: string, now: Date = new Date()): string {
  const date = parsedTime(time);
  return date === null ? '' : dayLabel(startOfDay(date), now);
}

function dayLabel(day: Date, now: Date): string {
  if (day.getTime() === startOfDay(now).getTime()) return 'Bugun';
  if (day.getTime() === startOfDay(subDays(now, 1)).getTime()) return 'Kecha';
  return format(day, 'd MMMM', { locale: uz });
}

export interface ActivityDayGroup {
  readonly label: string;
  readonly items: Notification[];
}

/** Consecutive items of one day label form a group, in the order the service sent them. */
export function activityDayGroups(
  items: readonly Notification[],
  now: Date = new Date(),
): ActivityDayGroup[] {
  const groups: ActivityDayGroup[] = [];
  // Thousands of items fall on a few days: each day is written out once.
  const labels = new Map<number, string>();
  const labelOf = (time: string) => {
    const date = parsedTime(time);
    if (date === null) return '';
    const day = startOfDay(date);
    let label = labels.get(day.getTime());
    if (label === undefined) {
      label = dayLabel(day, now);
      labels.set(day.getTime(), label);
    }
    return label;
  };
  for (const item of items) {
    const label = labelOf(item.createdAt);
    const last = groups.at(-1);
    if (last !== undefined && last.label === label) last.items.push(item);
    else groups.push({ label, items: [item] });
  }
  return groups;
}

/** One line of the windowed list: a day's heading or a notification. */
export type ActivityListRow =
  | { readonly kind: 'day'; readonly key: string; readonly label: string }
  | { readonly kind: 'item'; readonly key: string; readonly item: Notification };

/** The day groups laid out as one list, each day's heading before its items. */
export function activityListRows(groups: readonly ActivityDayGroup[]): ActivityListRow[] {
  const rows: ActivityListRow[] = [];
  groups.forEach((group, index) => {
    rows.push({ kind: 'day', key: `day:${String(index)}:${group.label}`, label: group.label });
    for (const item of group.items) rows.push({ kind: 'item', key: `item:${item.id}`, item });
  });
  return rows;
}

/** The conversation a "/chat/<id>" link names (cut at "/", "?" or "#", not decoded), or null. */
export function chatLinkConversation(deepLink: string | null): string | null {
  const prefix = '/chat/';
  if (deepLink?.startsWith(prefix) !== true) return null;
  const id = /^[^/?#]*/.exec(deepLink.slice(prefix.length))?.[0] ?? '';
  return id === '' ? null : id;
}

/** The relative time of a row ("5 daqiqa oldin"); empty for a time the service got wrong. */
export function activityRelativeTime(time: string): string {
  const date = parsedTime(time);
  return date === null ? '' : formatDistanceToNow(date, { addSuffix: true, locale: uz });
}
