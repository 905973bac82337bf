// The appointments console's words and rules: status and action labels, the status filters, the
// filter over a day's records, the day's figures and the staff filter's options.
import type { QueryClient } from '@tanstack/react-query';
import type { Appointment, ManagedBusiness, Page } from '../../service/types';
import { formatServiceTimeBy, ownEntry } from '../../kit';

export const STATUS_LABELS: Readonly<Record<string, string>> = {
  PENDING: 'Kutilmoqda',
  CONFIRMED: 'Tasdiqlangan',
  WAITING: 'Navbatda',
  CALLED: 'Chaqirildi',
  IN_SERVICE: 'Xizmatda',
  COMPLETED: 'Yakunlangan',
  NO_SHOW: 'Kelmadi',
  CANCELLED: 'Bekor qilingan',
  EXPIRED: "Muddati o'tgan",
};

/** One table for the appointment actions and the restaurant's order actions. */
export const ACTION_LABELS: Readonly<Record<string, string>> = {
  confirm: 'Tasdiqlash',
  call: 'Chaqirish',
  start: 'Boshlash',
  complete: 'Yakunlash',
  no_show: 'Kelmadi',
  cancel: 'Bekor qilish',
  accept: 'Qabul qilish',
  reject: 'Rad etish',
  ready: 'Tayyor',
};

export const DANGEROUS_ACTIONS: ReadonlySet<string> = new Set(['cancel', 'no_show']);

export function statusLabel(status: string): string {
  return ownEntry(STATUS_LABELS, status) ?? status;
}

export function actionLabel(word: string): string {
  return ownEntry(ACTION_LABELS, word) ?? word;
}

export const ALL_STATUSES = 'all';
export const UNASSIGNED_STAFF = '__unassigned__';
const FINISHED = ['COMPLETED', 'CANCELLED', 'NO_SHOW', 'EXPIRED'];

export const STATUS_FILTERS: readonly { readonly id: string; readonly label: string }[] = [
  { id: ALL_STATUSES, label: 'Hammasi' },
  { id: 'PENDING,CONFIRMED,WAITING,CALLED,IN_SERVICE', label: 'Faol' },
  { id: 'COMPLETED', label: 'Yakunlangan' },
  { id: 'CANCELLED,NO_SHOW,EXPIRED', label: 'Bekor / kelmadi' },
];

/** Searches must find the digits of a phone only from this many digits on. */
export const PHONE_SEARCH_MIN_DIGITS = 3;

const normalised = (text: string) => text.normalize('NFKC').toLowerCase();
const digitsOf = (text: string) => text.replace(/\D/g, '');

function matchesSearch(record: Appointment, search: string): boolean {
  const wanted = normalised(search.trim());
  if (wanted === '') return true;
  const fields = [
    record.code,
    record.customer.name,
    record.customer.phone,
    record.staff?.displayName,
    record.serviceName,
    record.service?.name,
  ];
  if (fields.some((field) => field != null && normalised(field).includes(wanted))) return true;
  const digits = digitsOf(search);
  return (
    digits.length >= PHONE_SEARCH_MIN_DIGITS && digitsOf(record.customer.phone).includes(digits)
  );
}

/** The records that pass the status, staff and search filters, in their order. */
export function filterAppointments(
  records: readonly Appointment[],
  search: string,
  staff: string,
  status: string,
): Appointment[] {
  const statuses = status === ALL_STATUSES ? null : new Set(status.split(','));
  return records.filter((record) => {
    if (statuses !== null && !statuses.has(record.status)) return false;
    if (staff === UNASSIGNED_STAFF && record.staff !== null) return false;
    if (staff !== '' && staff !== UNASSIGNED_STAFF && record.staff?.id !== staff) return false;
    return matchesSearch(record, search);
  });
}

export interface DayFigures {
  readonly total: number;
  readonly active: number;
  readonly completed: number;
}

export function dayFigures(records: readonly Appointment[]): DayFigures {
  return {
    total: records.length,
    active: records.filter((record) => !FINISHED.includes(record.status)).length,
    completed: records.filter((record) => record.status === 'COMPLETED').length,
  };
}

/** The active bookable team and everyone a record of the day names (the record's name wins). */
export function staffFilterOptions(
  business: Pick<ManagedBusiness, 'staff'>,
  records: readonly Appointment[],
): { readonly id: string; readonly name: string }[] {
  const names = new Map<string, string>();
  for (const member of business.staff) {
    if (member.isActive && member.isBookable) names.set(member.id, member.displayName);
  }
  for (const record of records) {
    if (record.staff !== null) names.set(record.staff.id, record.staff.displayName);
  }
  return [...names]
    .map(([id, name]) => ({ id, name }))
    .sort((left, right) => left.name.localeCompare(right.name, 'uz'));
}

export const dayKeys = {
  appointments: (businessId: string) => ['appointments', businessId] as const,
  queue: (businessId: string) => ['business-queue', businessId] as const,
  queueOf: (businessId: string, date: string) => ['business-queue', businessId, date] as const,
  availability: (businessId: string, date: string, serviceId: string, staffId: string) =>
    ['business-availability', businessId, date, serviceId, staffId] as const,
  action: (businessId: string) => ['appointment-action', businessId] as const,
};

/** Refetches every day list and every queue state of the business; resolves when both did. */
export async function invalidateBusinessDay(client: QueryClient, businessId: string) {
  await Promise.all([
    client.invalidateQueries({ queryKey: dayKeys.appointments(businessId) }),
    client.invalidateQueries({ queryKey: dayKeys.queue(businessId) }),
  ]);
}

/** Puts the answer in place of its record in every cached day list of the business. */
export function storeAppointment(client: QueryClient, businessId: string, answer: Appointment) {
  client.setQueriesData<Page<Appointment>>(
    { queryKey: dayKeys.appointments(businessId) },
    (page) =>
      page === undefined
        ? page
        : {
            ...page,
            items: page.items.map((record) => (record.id === answer.id ? answer : record)),
          },
  );
}

const clock = new Intl.DateTimeFormat('uz-UZ', { hour: '2-digit', minute: '2-digit' });

export function clockTime(iso: string): string {
  return formatServiceTimeBy(iso, clock);
}

/** The calendar day next to a "YYYY-MM-DD" key, by whole days. */
export function shiftDateKey(key: string, days: number): string {
  const [year = 0, month = 1, day = 1] = key.split('-').map(Number);
  const date = new Date(Date.UTC(year, month - 1, day + days));
  return date.toISOString().slice(0, 10);
}

export const hasQueue = (mode: string) => mode === 'QUEUE' || mode === 'BOTH';
export const hasAppointments = (mode: string) => mode === 'APPOINTMENT' || mode === 'BOTH';
