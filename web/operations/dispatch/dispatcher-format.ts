// Texts of the dispatcher's panel: phone numbers, statuses and times.
import type { DispatchStatus } from '../../service/types';
import { formatServiceTimeBy, ownEntry, uzPhoneDigits } from '../../kit';

/** "+998 90 123 45 67" for a twelve-digit Uzbek number in any notation; other text unchanged. */
export function formatUzPhone(text: string): string {
  const digits = uzPhoneDigits(text);
  if (digits === null) return text;
  return `+998 ${digits.slice(3, 5)} ${digits.slice(5, 8)} ${digits.slice(8, 10)} ${digits.slice(10, 12)}`;
}

export const DISPATCHER_STATUS_LABELS: Readonly<Record<DispatchStatus, string>> = {
  SEARCHING: 'Izlanmoqda',
  ASSIGNED: 'Biriktirilgan',
  ARRIVED: 'Yetib kelgan',
  IN_PROGRESS: "Yo'lda",
  COMPLETED: 'Yakunlangan',
  CANCELLED: 'Bekor qilingan',
  EXPIRED: 'Muddati tugagan',
  NO_SHOW: 'Kelmagan',
};

/** The label of a status; one the client does not know shows its own text. */
export function dispatcherStatusLabel(status: string): string {
  return statusLabel(DISPATCHER_STATUS_LABELS, status);
}

const operationsTime = new Intl.DateTimeFormat('uz-UZ', {
  day: '2-digit',
  month: 'short',
  hour: '2-digit',
  minute: '2-digit',
});

export function formatOperationsTime(iso: string): string {
  return formatServiceTimeBy(iso, operationsTime);
}

/** A status label from `labels`; one the client does not know shows its own text. */
export function statusLabel(labels: Readonly<Record<string, string>>, status: string): string {
  return ownEntry(labels, status) ?? status;
}

/** Whole minutes of a route, at least one. */
export function routeMinutes(durationS: number): number {
  return Math.max(1, Math.round(durationS / 60));
}
