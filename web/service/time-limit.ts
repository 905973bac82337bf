// Every request to the service ends: an answer that does not come in time counts as a lost
// connection, so no screen spins for ever and a send can be tried again (with its nonce).

/**
 * How long one request may take, its whole answer included; for a call of the API also reading the
 * session, and a token refresh it waits for with the request sent again after it.
 */
export const REQUEST_TIME_LIMIT_MS = 30_000;

/**
 * The pauses before the retries of a query whose request failed quickly (no route, a refused
 * connection), in order: a request that ran out of time (its own limit, a refresh's, the vault's)
 * is never retried by itself.
 */
export const QUICK_FAILURE_RETRY_DELAYS_MS: readonly number[] = [1_000, 2_000];

/**
 * The longest a failed request may have taken to count as quick. One that failed later (a 503
 * after 29 s) already kept the screen waiting: tried twice more, it would wait three limits.
 */
export const QUICK_FAILURE_MS = 1_000;

/**
 * The longest a screen waits for a query before it shows its error and retry: one request limit
 * (a refresh and the vault's answers within it), after at most the retries of quick failures.
 */
export const QUERY_ANSWER_BOUND_MS =
  REQUEST_TIME_LIMIT_MS +
  QUICK_FAILURE_RETRY_DELAYS_MS.reduce((sum, pause) => sum + pause + QUICK_FAILURE_MS, 0);

const slowFailures = new WeakSet<object>();

/** Notes how long the attempt that ended in `failure` took. */
export function noteFailureTime(failure: unknown, elapsedMs: number): void {
  if (elapsedMs > QUICK_FAILURE_MS && typeof failure === 'object' && failure !== null) {
    slowFailures.add(failure);
  }
}

/** Whether `failure` came later than a quick failure does. */
export function failedSlowly(failure: unknown): boolean {
  return typeof failure === 'object' && failure !== null && slowFailures.has(failure);
}

/** Added to an upload's limit for each mebibyte it sends: about a 2 Mbit/s line at worst. */
export const UPLOAD_MS_PER_MEBIBYTE = 4_000;

const MEBIBYTE = 1024 * 1024;

/** The limit of an upload of `bytes`: the request's own and the time its bytes take. */
export function uploadTimeLimitMs(bytes: number): number {
  return REQUEST_TIME_LIMIT_MS + Math.ceil(Math.max(0, bytes) / MEBIBYTE) * UPLOAD_MS_PER_MEBIBYTE;
}

/** The bytes a multipart form sends, near enough for its time limit. */
export function formBytes(form: FormData): number {
  let bytes = 0;
  for (const [, value] of form.entries()) {
    bytes += typeof value === 'string' ? value.length : value.size;
  }
  return bytes;
}

/** The failure of a request that took longer than its limit. */
export class TimeLimitExceeded extends Error {
  constructor(readonly limitMs: number) {
    super(`no answer within ${String(limitMs)} ms`);
    this.name = 'TimeLimitExceeded';
  }
}

/** Whether `failure`, or a failure it was caused by, is a request that ran out of its limit. */
export function ranOutOfTime(failure: unknown): boolean {
  for (let seen = failure, depth = 0; seen instanceof Error && depth < 8; depth += 1) {
    if (seen instanceof TimeLimitExceeded) return true;
    seen = seen.cause;
  }
  return false;
}

/**
 * Runs `work` with a signal that aborts when the caller's `signal` does or once `limitMs` has
 * passed. At the limit the promise rejects with TimeLimitExceeded, and at the caller's abort with
 * its reason, even if `work` pays no heed to its signal (a transport in a worker): the caller is
 * never held longer, and no timer outlives either.
 */
export async function withTimeLimit<T>(
  limitMs: number,
  signal: AbortSignal | null | undefined,
  work: (signal: AbortSignal) => Promise<T>,
): Promise<T> {
  const controller = new AbortController();
  const expired = new TimeLimitExceeded(limitMs);
  let expire: (failure: unknown) => void = () => {};
  const expiry = new Promise<never>((_, reject) => {
    expire = reject;
  });
  const timer = setTimeout(() => {
    controller.abort(expired);
    expire(expired);
  }, limitMs);
  const follow = () => {
    clearTimeout(timer);
    controller.abort(signal?.reason);
    expire(signal?.reason);
  };
  if (signal?.aborted === true) follow();
  else signal?.addEventListener('abort', follow, { once: true });
  try {
    return await Promise.race([work(controller.signal), expiry]);
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener('abort', follow);
  }
}
