// Times from the service are ISO-8601 texts checked only as texts. Every screen reads and formats
// them here, so one that is not a time shows as nothing instead of throwing out of a render.
import { format, isValid, parseISO, type FormatOptions } from 'date-fns';

/** The service's own shape, which the engine's parser reads exactly as ISO 8601 says. */
const SERVICE_SHAPE =
  /^(\d{4})-(\d{2})-(\d{2})T\d{2}:\d{2}(?::\d{2}(?:\.\d{1,9})?)?(?:Z|[+-]\d{2}:\d{2})$/;

/** The moment a service time names; null for a text that is not a time. */
export function parseServiceTime(text: string): Date | null {
  const at = parseServiceShape(text) ?? parseISO(text);
  return isValid(at) ? at : null;
}

/** The time in a date-fns pattern, or an empty text when it is not a time. */
export function formatServiceTime(text: string, pattern: string, options?: FormatOptions): string {
  const at = parseServiceTime(text);
  return at === null ? '' : format(at, pattern, options);
}

/** The time by an Intl formatter, or an empty text when it is not a time (Intl would throw). */
export function formatServiceTimeBy(text: string, formatter: Intl.DateTimeFormat): string {
  const at = parseServiceTime(text);
  return at === null ? '' : formatter.format(at);
}

/** The time in the service's shape; null for any other text, left to the general parser. */
function parseServiceShape(text: string): Date | null {
  const parts = SERVICE_SHAPE.exec(text);
  if (parts === null) return null;
  const [, year = '', month = '', day = ''] = parts;
  // The engine would carry a day past the month's end (the 30th of February) into the next month.
  const calendar = new Date(Date.UTC(Number(year), Number(month) - 1, Number(day)));
  if (calendar.getUTCDate() !== Number(day) || calendar.getUTCMonth() !== Number(month) - 1) {
    return new Date(Number.NaN);
  }
  return new Date(text);
}
