// The settings forms' values and their checks, without React: what a business's profile form and
// week look like, what a submit sends, and the message under each field that fails.
import {
  BusinessHoursInputSchema,
  BusinessProfileInputSchema,
  type Business,
  type BusinessHoursInput,
  type BusinessProfileInput,
  type DayHours,
} from '../../service/types';

export interface ProfileForm {
  readonly name: string;
  readonly description: string;
  readonly address: string;
  readonly phone: string;
  readonly website: string;
  readonly aiCallsEnabled: boolean;
}

export type HoursRow = DayHours;

export const WEEKDAY_NAMES = [
  'Dushanba',
  'Seshanba',
  'Chorshanba',
  'Payshanba',
  'Juma',
  'Shanba',
  'Yakshanba',
] as const;

/** Hours given to a day switched on where a time is missing: 09:00 and 18:00. */
export const DEFAULT_OPENS_AT = 540;
export const DEFAULT_CLOSES_AT = 1080;

export const FIELD_MESSAGES = {
  hours: 'Vaqtni kiriting',
  phone: '9–15 ta raqam kiriting',
  website: "To'liq havola kiriting: https://…",
  name: '2–120 ta belgi kiriting',
  other: 'Matn juda uzun',
} as const;

export const HOUR_NOTES = {
  closed: 'Dam olish',
  allDay: '24 soat',
  nextDay: 'Ertasi kuni',
} as const;

export function profileFormOf(business: Business): ProfileForm {
  return {
    name: business.name,
    description: business.description ?? '',
    address: business.location?.address ?? '',
    phone: business.contact.phone ?? '',
    website: business.contact.website ?? '',
    aiCallsEnabled: business.aiCalls.enabled,
  };
}

export function weekOf(business: Pick<Business, 'hours'>): HoursRow[] {
  return WEEKDAY_NAMES.map((_name, dayOfWeek) => {
    const row = business.hours.find((day) => day.dayOfWeek === dayOfWeek);
    return row === undefined
      ? { dayOfWeek, opensAtMinutes: null, closesAtMinutes: null, isClosed: true }
      : { ...row };
  });
}

/** Field name (path joined by ".") → message. */
export type FieldMessages = Readonly<Record<string, string>>;

export type Checked<T> =
  | { readonly ok: true; readonly value: T }
  | { readonly ok: false; readonly messages: FieldMessages; readonly first: string };

function profileMessage(field: string): string {
  switch (field) {
    case 'phone':
      return FIELD_MESSAGES.phone;
    case 'website':
      return FIELD_MESSAGES.website;
    case 'name':
      return FIELD_MESSAGES.name;
    default:
      return FIELD_MESSAGES.other;
  }
}

function failedFields(
  issues: readonly { readonly path: readonly PropertyKey[] }[],
  message: (field: string) => string,
): Checked<never> {
  const messages: Record<string, string> = {};
  let first = '';
  for (const issue of issues) {
    const field = issue.path.map(String).join('.');
    if (first === '') first = field;
    messages[field] ??= message(field);
  }
  return { ok: false, messages, first };
}

/** A phone as typed, with blanks, brackets, "+", "." and "-" dropped; null when blank. */
export function phoneForCheck(phone: string): string | null {
  if (phone.trim() === '') return null;
  return phone.replace(/[\s()+.-]/g, '');
}

export function checkProfile(form: ProfileForm): Checked<BusinessProfileInput> {
  const candidate = {
    ...form,
    phone: phoneForCheck(form.phone),
    website: form.website.trim() === '' ? null : form.website,
  };
  const result = BusinessProfileInputSchema.safeParse(candidate);
  if (result.success) return { ok: true, value: result.data };
  return failedFields(result.error.issues, profileMessage);
}

export function checkHours(rows: readonly HoursRow[]): Checked<BusinessHoursInput> {
  const result = BusinessHoursInputSchema.safeParse(rows);
  if (result.success) return { ok: true, value: result.data };
  return failedFields(result.error.issues, () => FIELD_MESSAGES.hours);
}

/** The note beside a day: a day off, round the clock, or closing after midnight. */
export function hourNote(row: HoursRow): string | null {
  if (row.isClosed) return HOUR_NOTES.closed;
  if (row.opensAtMinutes === null || row.closesAtMinutes === null) return null;
  if (row.closesAtMinutes === row.opensAtMinutes) return HOUR_NOTES.allDay;
  if (row.closesAtMinutes < row.opensAtMinutes) return HOUR_NOTES.nextDay;
  return null;
}

/** Switching a day flips it and fills a missing time with the default hours. */
export function toggledDay(row: HoursRow): Partial<HoursRow> {
  return {
    isClosed: !row.isClosed,
    opensAtMinutes: row.opensAtMinutes ?? DEFAULT_OPENS_AT,
    closesAtMinutes: row.closesAtMinutes ?? DEFAULT_CLOSES_AT,
  };
}

const two = (value: number) => String(value).padStart(2, '0');

export function timeInputValue(minutes: number | null): string {
  if (minutes === null) return '';
  return `${two(Math.floor(minutes / 60))}:${two(minutes % 60)}`;
}

export function minutesFromTimeInput(value: string): number | null {
  const match = /^(\d{1,2}):(\d{2})/.exec(value);
  if (match === null) return null;
  return Number(match[1]) * 60 + Number(match[2]);
}
