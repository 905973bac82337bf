// Path parameters are identifiers the service and other users hand us; each is sent as exactly
// one path segment, so no identifier can change which endpoint is asked.

/** An identifier that cannot be sent as a path segment; nothing was sent. */
export class PathSegmentError extends Error {
  constructor(readonly segment: string) {
    super(`Identifier ${JSON.stringify(segment)} cannot name a path segment`);
    this.name = 'PathSegmentError';
  }
}

// URL parsers treat these as "this" and "parent" segments whatever their escaping, and an empty
// segment names another endpoint, so they are refused rather than sent.
const UNSENDABLE_SEGMENTS = new Set(['', '.', '..']);

function segment(value: string): string {
  if (UNSENDABLE_SEGMENTS.has(value)) throw new PathSegmentError(value);
  return encodeURIComponent(value);
}

/** A template tag: every interpolated value becomes one percent-encoded path segment. */
export function apiPath(literals: TemplateStringsArray, ...parameters: readonly string[]): string {
  let path = literals[0] ?? '';
  parameters.forEach((parameter, index) => {
    path += segment(parameter) + (literals[index + 1] ?? '');
  });
  return path;
}

/** A text field sent only when it holds something. */
export function presentText(value: string | null | undefined): string | undefined {
  return value === null || value === undefined || value === '' ? undefined : value;
}

/** A list field sent only when it holds something. */
export function presentList<T>(value: readonly T[] | null | undefined): readonly T[] | undefined {
  return value === null || value === undefined || value.length === 0 ? undefined : value;
}
