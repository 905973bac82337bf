// Requests to the service API: the bearer token is read from the vault for every request, the
// answer is unwrapped from its envelope and checked before anyone sees it, and a 401 refreshes
// the tokens once. Endpoint functions are thin calls of apiRequest or apiUpload.

import { z } from 'zod';
import {
  ApiError,
  INVALID_RESPONSE,
  MISMATCHED_ANSWER_TEXT,
  networkUnavailable,
  requestFailedText,
  UNREADABLE_ANSWER_TEXT,
  uploadCancelled,
} from './api-error';
import { appConfig } from './config';
import { clearStoredSession, readStoredSession, storeSession } from './session-bridge';
import { reportSessionRefused } from './session-refusal';
import {
  formBytes,
  ranOutOfTime,
  noteFailureTime,
  REQUEST_TIME_LIMIT_MS,
  uploadTimeLimitMs,
  withTimeLimit,
} from './time-limit';
import { SessionTokensSchema } from './types';

export { ApiError, errorMessage } from './api-error';

/** The wrapper of every service answer. */
export const ResponseEnvelopeSchema = z.object({
  data: z.unknown().optional(),
  message: z.string().optional(),
  code: z.string().optional(),
  rawErrors: z.array(z.string()).optional(),
});
export type ResponseEnvelope = z.infer<typeof ResponseEnvelopeSchema>;

export type HttpMethod = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

export type QueryScalar = string | number | boolean;
/** Null and undefined are left out; an array is sent as its elements joined by ",". */
export type QueryValue = QueryScalar | readonly QueryScalar[] | null | undefined;
export type Query = Readonly<Record<string, QueryValue>>;

export interface ApiRequestOptions<S extends z.ZodType> {
  readonly method?: HttpMethod;
  readonly query?: Query;
  /** Sent as JSON text when present, null included (as "null"). */
  readonly body?: unknown;
  /** No authorization, and never a refresh. */
  readonly anonymous?: boolean;
  readonly signal?: AbortSignal;
  /** Set on the one retry after a refresh, so a second 401 is not refreshed again. */
  readonly skipRefresh?: boolean;
  /** The shape the payload must have. */
  readonly schema: S;
  /** Sends the request instead of the page's own fetch (a worker, for large answers). */
  readonly transport?: Transport;
}

/**
 * What went over the wire: the answer's text, or for a successful JSON answer its body already
 * parsed by whoever received it (`text` then empty).
 */
export interface Answer {
  readonly status: number;
  readonly text: string;
  readonly body?: unknown;
}

/** Sends a request and gives its answer; throws when nothing came back. */
export type Transport = (url: string, init: RequestInit) => Promise<Answer>;

/** Passing these at all selects the cancellable transfer that reports progress. */
export interface UploadOptions {
  readonly onProgress?: (sent: number, total: number) => void;
  readonly signal?: AbortSignal;
}

export type RefreshOutcome =
  | { readonly kind: 'refreshed'; readonly accessToken: string }
  | { readonly kind: 'session-ended' }
  /** `cause`, when known, is what ended it: a wait that ran out of time is not to be repeated. */
  | { readonly kind: 'unavailable'; readonly cause?: unknown }
  /** The service gave new tokens but the vault would not keep them; `error` is its failure. */
  | { readonly kind: 'store-failed'; readonly error: Error };

export const REFRESH_PATH = '/identity/refresh';
/** Refresh answers that mean the service refused the refresh token. */
const REFUSED_REFRESH_STATUSES: readonly number[] = [400, 401, 403];

const JSON_TYPE = 'application/json';

function isSuccess(status: number): boolean {
  return status >= 200 && status <= 299;
}

function queryText(value: QueryScalar | readonly QueryScalar[]): string {
  return Array.isArray(value) ? value.map(String).join(',') : String(value);
}

/** The API base followed by `path`, with the query fields in the order given. */
export function buildApiUrl(path: string, query?: Query): string {
  const params = new URLSearchParams();
  for (const [name, value] of Object.entries(query ?? {})) {
    if (value === null || value === undefined) continue;
    params.set(name, queryText(value));
  }
  const search = params.toString();
  return `${appConfig.API_BASE_URL}${path}${search === '' ? '' : `?${search}`}`;
}

function authorization(accessToken: string | undefined): Record<string, string> {
  return accessToken === undefined ? {} : { Authorization: `Bearer ${accessToken}` };
}

async function fetchAnswer(url: string, init: RequestInit): Promise<Answer> {
  const response = await fetch(url, init);
  return { status: response.status, text: await response.text() };
}

/**
 * Sends one request, answer read whole within `limitMs`; any failure means no connection. `stop`,
 * when given, ends the wait in place of the caller's signal (which it follows).
 */
async function send(
  url: string,
  init: RequestInit,
  transport?: Transport,
  limitMs = REQUEST_TIME_LIMIT_MS,
  stop: AbortSignal | null | undefined = init.signal,
): Promise<Answer> {
  try {
    // A transport gets the caller's own init: a worker takes no signal, and decides by it where
    // the request goes. The limit still ends the wait for its answer.
    return await withTimeLimit(limitMs, stop, (signal) =>
      transport ? transport(url, init) : fetchAnswer(url, { ...init, signal }),
    );
  } catch (failure: unknown) {
    throw networkUnavailable(failure);
  }
}

/** An empty body stands for null; anything else must be JSON, whatever the status. */
function parseBody(answer: Answer): unknown {
  if (answer.body !== undefined) return answer.body;
  if (answer.text === '') return null;
  try {
    return JSON.parse(answer.text) as unknown;
  } catch (failure: unknown) {
    throw new ApiError(UNREADABLE_ANSWER_TEXT, answer.status, INVALID_RESPONSE, [], {
      cause: failure,
    });
  }
}

function hasDataField(body: unknown): boolean {
  return typeof body === 'object' && body !== null && Object.hasOwn(body, 'data');
}

interface Settlement<T> {
  /** A session went with the request and this is not already the retry after a refresh. */
  readonly mayRefresh: boolean;
  /** The access token the request carried. */
  readonly sentToken: string | null;
  /** The request needed a session but the vault held none. */
  readonly sessionMissing: boolean;
  readonly retry: () => Promise<T>;
}

async function settle<S extends z.ZodType>(
  answer: Answer,
  schema: S,
  { mayRefresh, sentToken, sessionMissing, retry }: Settlement<z.output<S>>,
): Promise<z.output<S>> {
  const body = parseBody(answer);
  const envelope = ResponseEnvelopeSchema.safeParse(body);

  if (!isSuccess(answer.status)) {
    if (answer.status === 401 && mayRefresh) {
      const outcome = await refreshAfterRefusal(sentToken);
      switch (outcome.kind) {
        case 'refreshed':
          return retry();
        case 'unavailable':
          throw networkUnavailable(outcome.cause);
        case 'store-failed':
          throw outcome.error;
        case 'session-ended':
          reportSessionRefused();
          break;
      }
    } else if (answer.status === 401 && sessionMissing) {
      reportSessionRefused();
    }
    const service = envelope.success ? envelope.data : {};
    throw new ApiError(
      service.message ?? requestFailedText(answer.status),
      answer.status,
      service.code ?? null,
      service.rawErrors ?? [],
    );
  }

  const payload = envelope.success && hasDataField(body) ? envelope.data.data : body;
  const checked = schema.safeParse(payload);
  if (!checked.success) {
    throw new ApiError(MISMATCHED_ANSWER_TEXT, answer.status, INVALID_RESPONSE, [], {
      cause: checked.error,
    });
  }
  return checked.data;
}

/**
 * Sends one JSON request and gives the checked payload; fails with ApiError. The whole call ends
 * within one request limit: reading the session, the answer, and after a 401 the refresh it waits
 * for and the request sent again. A screen waiting for it waits no longer than that.
 */
export async function apiRequest<S extends z.ZodType>(
  path: string,
  options: ApiRequestOptions<S>,
): Promise<z.output<S>> {
  let stop: AbortSignal | undefined;
  const started = Date.now();
  try {
    return await withTimeLimit(REQUEST_TIME_LIMIT_MS, options.signal, (signal) => {
      stop = signal;
      return requestUntil(signal, path, options);
    });
  } catch (caught: unknown) {
    // Out of time, or cancelled, while the vault or a refresh was still being waited for.
    const failure =
      stop?.aborted === true && !(caught instanceof ApiError) ? networkUnavailable(caught) : caught;
    noteFailureTime(failure, Date.now() - started);
    throw failure;
  }
}

/** Fails with the reason `stop` gave, once given: no step starts after the caller stopped waiting. */
function stillWanted(stop: AbortSignal): void {
  if (stop.aborted) throw networkUnavailable(stop.reason);
}

async function requestUntil<S extends z.ZodType>(
  stop: AbortSignal,
  path: string,
  options: ApiRequestOptions<S>,
): Promise<z.output<S>> {
  const session = options.anonymous === true ? null : await readStoredSession();
  stillWanted(stop);
  const hasBody = options.body !== undefined;
  const init: RequestInit = {
    method: options.method ?? 'GET',
    headers: {
      Accept: JSON_TYPE,
      ...(hasBody ? { 'Content-Type': JSON_TYPE } : {}),
      ...authorization(session?.accessToken),
    },
    body: hasBody ? JSON.stringify(options.body) : undefined,
    signal: options.signal,
  };
  const answer = await send(
    buildApiUrl(path, options.query),
    init,
    options.transport,
    REQUEST_TIME_LIMIT_MS,
    stop,
  );
  stillWanted(stop);
  return settle(answer, options.schema, {
    mayRefresh: session !== null && options.skipRefresh !== true,
    sentToken: session?.accessToken ?? null,
    sessionMissing: options.anonymous !== true && session === null,
    retry: () => {
      stillWanted(stop);
      return requestUntil(stop, path, { ...options, skipRefresh: true });
    },
  });
}

const RefreshAnswerSchema = ResponseEnvelopeSchema.extend({
  data: z.object({ tokens: SessionTokensSchema }),
});

const UNAVAILABLE: RefreshOutcome = { kind: 'unavailable' };
const SESSION_ENDED: RefreshOutcome = { kind: 'session-ended' };

function unavailableBy(cause: unknown): RefreshOutcome {
  return { kind: 'unavailable', cause };
}

/**
 * The service refused `refusedToken`. Another window may have refreshed meanwhile and stored a
 * newer session: that one is kept and used, and only the refused session is cleared.
 */
async function forgetRefusedSession(refusedToken: string): Promise<RefreshOutcome> {
  try {
    const current = await readStoredSession();
    if (current === null) return SESSION_ENDED;
    if (current.refreshToken !== refusedToken) {
      return { kind: 'refreshed', accessToken: current.accessToken };
    }
    await clearStoredSession();
    return SESSION_ENDED;
  } catch (failure: unknown) {
    return unavailableBy(failure);
  }
}

async function attemptRefresh(): Promise<RefreshOutcome> {
  let refreshToken: string;
  let answer: Answer;
  let body: unknown;
  try {
    const session = await readStoredSession();
    if (session === null) return SESSION_ENDED;
    refreshToken = session.refreshToken;
    answer = await send(`${appConfig.API_BASE_URL}${REFRESH_PATH}`, {
      method: 'POST',
      headers: { Accept: JSON_TYPE, 'Content-Type': JSON_TYPE },
      body: JSON.stringify({ refreshToken }),
    });
    body = JSON.parse(answer.text) as unknown;
  } catch (failure: unknown) {
    return unavailableBy(failure);
  }

  if (!isSuccess(answer.status)) {
    return REFUSED_REFRESH_STATUSES.includes(answer.status)
      ? forgetRefusedSession(refreshToken)
      : UNAVAILABLE;
  }

  const parsed = RefreshAnswerSchema.safeParse(body);
  if (!parsed.success) return UNAVAILABLE;
  const { tokens } = parsed.data.data;
  try {
    await storeSession(tokens);
  } catch (failure: unknown) {
    return {
      kind: 'store-failed',
      error: failure instanceof Error ? failure : new Error(String(failure)),
    };
  }
  return { kind: 'refreshed', accessToken: tokens.accessToken };
}

/**
 * A 401 for a token that a refresh has replaced since the request left needs only the retry:
 * refreshing again would spend the new session's refresh token for nothing.
 */
async function refreshAfterRefusal(sentToken: string | null): Promise<RefreshOutcome> {
  if (sentToken !== null && refreshInFlight === null) {
    try {
      const current = await readStoredSession();
      if (current !== null && current.accessToken !== sentToken) {
        return { kind: 'refreshed', accessToken: current.accessToken };
      }
    } catch (failure: unknown) {
      // A vault that did not answer in time is not waited for again.
      if (ranOutOfTime(failure)) return unavailableBy(failure);
      // Otherwise the refresh reads the vault again and says what went wrong.
    }
  }
  return refreshSession();
}

let refreshInFlight: Promise<RefreshOutcome> | null = null;

/** Refreshes the stored tokens; callers that arrive while an attempt runs share its outcome. */
export function refreshSession(): Promise<RefreshOutcome> {
  refreshInFlight ??= attemptRefresh().finally(() => {
    refreshInFlight = null;
  });
  return refreshInFlight;
}

function transfer(
  url: string,
  form: FormData,
  headers: Record<string, string>,
  { onProgress, signal }: UploadOptions,
  limitMs: number,
): Promise<Answer> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted === true) {
      reject(uploadCancelled());
      return;
    }
    const request = new XMLHttpRequest();
    const abort = () => {
      request.abort();
    };
    request.open('POST', url);
    request.timeout = limitMs;
    for (const [name, value] of Object.entries(headers)) request.setRequestHeader(name, value);
    if (onProgress) {
      request.upload.addEventListener('progress', (event) => {
        if (event.lengthComputable) onProgress(event.loaded, event.total);
      });
    }
    request.addEventListener('load', () => {
      resolve({ status: request.status, text: request.responseText });
    });
    request.addEventListener('error', () => {
      reject(networkUnavailable());
    });
    request.addEventListener('timeout', () => {
      reject(networkUnavailable());
    });
    request.addEventListener('abort', () => {
      reject(uploadCancelled());
    });
    request.addEventListener('loadend', () => {
      signal?.removeEventListener('abort', abort);
    });
    signal?.addEventListener('abort', abort, { once: true });
    request.send(form);
  });
}

async function upload<S extends z.ZodType>(
  path: string,
  form: FormData,
  schema: S,
  options: UploadOptions | undefined,
  isRetry: boolean,
): Promise<z.output<S>> {
  const session = await readStoredSession();
  // No Content-Type: the platform sets the multipart type with its boundary.
  const headers = { Accept: JSON_TYPE, ...authorization(session?.accessToken) };
  const url = buildApiUrl(path);
  const limitMs = uploadTimeLimitMs(formBytes(form));
  const answer = options
    ? await transfer(url, form, headers, options, limitMs)
    : await send(url, { method: 'POST', headers, body: form }, undefined, limitMs);
  return settle(answer, schema, {
    mayRefresh: session !== null && !isRetry,
    sentToken: session?.accessToken ?? null,
    sessionMissing: session === null,
    retry: () => upload(path, form, schema, options, true),
  });
}

/** Posts a multipart form; with `options` it reports progress and can be cancelled. */
export function apiUpload<S extends z.ZodType>(
  path: string,
  form: FormData,
  schema: S,
  options?: UploadOptions,
): Promise<z.output<S>> {
  return upload(path, form, schema, options, false);
}
