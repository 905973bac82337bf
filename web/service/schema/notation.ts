// The shared vocabulary of the service's types: every answer, real-time payload and stored text is
// checked against schemas built from these blocks, so each rule is written once and read alike.
// Framework-free on purpose: no React, no DOM.
import { z } from 'zod';

// Kinds of object. Open keeps unlisted fields, closed drops them, exact refuses them.
export const openObject = z.looseObject;
export const closedObject = z.object;
export const exactObject = z.strictObject;

/** A string of at least one character. */
export const nonEmptyText = z.string().min(1);

/** A date or time the service sends for display only; deliberately not checked. */
export const timeText = z.string();

/** Any JSON value, null included; unlike a bare unknown it still has to be present. */
export const anyValue = z.json();
export type AnyValue = z.infer<typeof anyValue>;

/** A whole number within the safe range ±(2^53 − 1). */
export const integer = z.int();
export const nonNegativeInteger = z.int().min(0);
export const positiveInteger = z.int().min(1);

export function integerInRange(min: number, max: number) {
  return z.int().min(min).max(max);
}

export const nonNegativeNumber = z.number().min(0);

export function numberInRange(min: number, max: number) {
  return z.number().min(min).max(max);
}

export const latitude = numberInRange(-90, 90);
export const longitude = numberInRange(-180, 180);

/** A JSON object with any keys whose every value is an X. */
export function mapOf<T extends z.ZodType>(value: T) {
  return z.record(z.string(), value);
}

/** "X or null, default null": absent reads as null, a present null stays null. */
export function nullByDefault<T extends z.ZodType>(schema: T) {
  return schema.nullable().default(null);
}

/** "array of X, default empty"; each parse gets its own array, never a shared one. */
export function emptyByDefault<T extends z.ZodType>(item: T) {
  return z.array(item).default(() => []);
}

/** A string whose trimmed length lies within the bounds; the value is kept as sent. */
export function textOfTrimmedLength(min: number, max: number) {
  return z.string().refine(
    (value) => {
      const length = value.trim().length;
      return length >= min && length <= max;
    },
    { error: `Expected ${min} to ${max} characters after trimming` },
  );
}

/** A string of decimal digits only, of the given number of digits. */
export function decimalDigits(min: number, max = min) {
  const count = min === max ? `{${min}}` : `{${min},${max}}`;
  return z.string().regex(new RegExp(`^[0-9]${count}$`), {
    error:
      min === max ? `Expected ${min} decimal digits` : `Expected ${min} to ${max} decimal digits`,
  });
}

function absoluteUrl(value: string): URL | null {
  try {
    return new URL(value);
  } catch {
    return null;
  }
}

interface UrlOptions {
  /** Allowed schemes without the colon; any scheme when absent. */
  readonly schemes?: readonly string[];
}

/**
 * An absolute URL of any scheme (or of the listed ones). White space around it is removed from
 * the kept value; nothing else about the text is changed.
 */
export function url(options: UrlOptions = {}) {
  const { schemes } = options;
  return z
    .string()
    .trim()
    .superRefine((value, ctx) => {
      const parsed = absoluteUrl(value);
      if (parsed === null) {
        ctx.addIssue({ code: 'custom', message: 'Expected an absolute URL' });
        return;
      }
      const scheme = parsed.protocol.slice(0, -1);
      if (schemes !== undefined && !schemes.includes(scheme)) {
        ctx.addIssue({
          code: 'custom',
          message: `Expected a URL with the scheme ${schemes.join(', ')}`,
        });
      }
    });
}

const UTC_TIME = /^(\d{4})-(\d{2})-(\d{2})T(?:[01]\d|2[0-3]):[0-5]\d(?::[0-5]\d(?:\.\d+)?)?Z$/;

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

const DAYS_IN_MONTH = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31] as const;

/** True for an ISO-8601 UTC time: real calendar date, "T", hh:mm, optional :ss[.fraction], "Z". */
export function isUtcTime(value: string): boolean {
  const match = UTC_TIME.exec(value);
  if (match === null) return false;
  const year = Number(match[1]);
  const month = Number(match[2]);
  const day = Number(match[3]);
  const monthDays = DAYS_IN_MONTH[month - 1];
  if (monthDays === undefined) return false;
  const lastDay = month === 2 && isLeapYear(year) ? 29 : monthDays;
  return day >= 1 && day <= lastDay;
}

// Written here rather than taken from the library: its datetime check insists on seconds.
export const utcTime = z.string().refine(isUtcTime, {
  error: 'Expected a UTC time such as 2024-02-29T10:00:00Z',
});

/** One broken rule: where (array positions and field names from the top) and what. */
export interface SchemaIssue {
  readonly path: string;
  readonly message: string;
}

const ROOT_PATH = '(root)';

export function schemaIssues(error: z.ZodError): SchemaIssue[] {
  return error.issues.map((issue) => ({
    path: issue.path.length === 0 ? ROOT_PATH : z.core.toDotPath(issue.path),
    message: issue.message,
  }));
}

/** Every broken rule on its own line, each with its path. */
export function describeSchemaFailure(error: z.ZodError): string {
  return schemaIssues(error)
    .map((issue) => `${issue.path}: ${issue.message}`)
    .join('\n');
}

/** A request input that failed its check; nothing was sent. */
export class SchemaValidationError extends Error {
  readonly issues: readonly SchemaIssue[];

  constructor(error: z.ZodError) {
    super(describeSchemaFailure(error));
    this.name = 'SchemaValidationError';
    this.issues = schemaIssues(error);
  }
}

/** Checks a request input before it is sent: the parsed value, or a SchemaValidationError. */
export function checkRequest<T extends z.ZodType>(schema: T, value: unknown): z.output<T> {
  const result = schema.safeParse(value);
  if (!result.success) throw new SchemaValidationError(result.error);
  return result.data;
}
