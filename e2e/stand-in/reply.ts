// What a route of the stand-in answers, and the small helpers every route answers with.

export interface Reply {
  readonly status: number;
  /** Sent as JSON text. */
  readonly body?: unknown;
  /** Sent as it is, instead of a JSON body. */
  readonly raw?: string;
  readonly contentType?: string;
  /** The connection is dropped without an answer (after the change was made). */
  readonly drop?: boolean;
}

export function ok(data: unknown, status = 200): Reply {
  return { status, body: { data } };
}

export function failure(
  status: number,
  message: string,
  code: string,
  rawErrors?: readonly string[],
): Reply {
  return { status, body: { message, code, ...(rawErrors ? { rawErrors } : {}) } };
}

/** A body's or control input's field, whatever it holds. */
export function field(body: unknown, name: string): unknown {
  return typeof body === 'object' && body !== null
    ? (body as Record<string, unknown>)[name]
    : undefined;
}

/** A body's or control input's field when it is text. */
export function text(body: unknown, name: string): string | undefined {
  const value = field(body, name);
  return typeof value === 'string' ? value : undefined;
}
