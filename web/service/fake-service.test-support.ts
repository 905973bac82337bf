// Test support: a fake of the service behind fetch and XMLHttpRequest. Each request is recorded
// and answered by the test's route; only tests import it.

import { vi } from 'vitest';
import { appConfig } from './config';
import { storeSession } from './session-bridge';

export interface SentRequest {
  readonly method: string;
  readonly url: string;
  /** The part after the API base, with its query: "/chat/conversations?limit=40". */
  readonly path: string;
  readonly headers: Headers;
  readonly body: string | FormData | null;
}

export type FakeReply =
  | {
      readonly status: number;
      readonly body?: string;
      /** Upload progress events sent before the answer: [loaded, total or null when unknown]. */
      readonly progress?: readonly (readonly [number, number | null])[];
    }
  | 'network-down';

export type FakeRoute = (request: SentRequest) => FakeReply | Promise<FakeReply>;

export function json(status: number, value: unknown): FakeReply {
  return { status, body: JSON.stringify(value) };
}

/** A successful answer with `data` in its envelope. */
export function envelope(data: unknown, status = 200): FakeReply {
  return json(status, { data });
}

/** A route that never answers; the request only ends by its abort. */
export function pending(): Promise<FakeReply> {
  return new Promise(() => undefined);
}

export interface FakeService {
  readonly requests: SentRequest[];
  /** Replaces the route that answers every following request. */
  answer(route: FakeRoute): void;
  /** The JSON body of a recorded request. */
  bodyOf(request: SentRequest | undefined): unknown;
}

function apiPath(url: string): string {
  return url.startsWith(appConfig.API_BASE_URL) ? url.slice(appConfig.API_BASE_URL.length) : url;
}

function record(
  requests: SentRequest[],
  method: string,
  url: string,
  headers: Headers,
  body: unknown,
): SentRequest {
  const sent: SentRequest = {
    method,
    url,
    path: apiPath(url),
    headers,
    body: typeof body === 'string' || body instanceof FormData ? body : null,
  };
  requests.push(sent);
  return sent;
}

function abortError(): DOMException {
  return new DOMException('The operation was aborted.', 'AbortError');
}

/** Stubs fetch and XMLHttpRequest; vi.unstubAllGlobals() takes them away. */
export function installFakeService(initial: FakeRoute = () => envelope(null)): FakeService {
  const requests: SentRequest[] = [];
  let route = initial;

  const fakeFetch = async (input: string | URL | Request, init: RequestInit = {}) => {
    const signal = init.signal ?? undefined;
    if (signal?.aborted === true) throw abortError();
    const sent = record(
      requests,
      init.method ?? 'GET',
      input instanceof Request ? input.url : input.toString(),
      new Headers(init.headers),
      init.body,
    );
    const aborted = new Promise<never>((_, reject) => {
      signal?.addEventListener('abort', () => {
        reject(abortError());
      });
    });
    const reply = await Promise.race([Promise.resolve(route(sent)), aborted]);
    if (reply === 'network-down') throw new TypeError('Failed to fetch');
    // A body is not allowed with the statuses that carry none (204, 205, 304).
    const body = reply.body === undefined || reply.body === '' ? null : reply.body;
    return new Response(body, { status: reply.status });
  };

  class FakeXmlHttpRequest extends EventTarget {
    readonly upload = new EventTarget();
    /** As the platform's: with more than 0, an answer not in after so many ms ends in timeout. */
    timeout = 0;
    status = 0;
    responseText = '';
    #method = 'GET';
    #url = '';
    #headers = new Headers();
    #ended = false;

    open(method: string, url: string): void {
      this.#method = method;
      this.#url = url;
    }

    setRequestHeader(name: string, value: string): void {
      this.#headers.append(name, value);
    }

    send(body: unknown): void {
      const sent = record(requests, this.#method, this.#url, this.#headers, body);
      if (this.timeout > 0) {
        setTimeout(() => {
          if (!this.#ended) this.#end('timeout');
        }, this.timeout);
      }
      void Promise.resolve(route(sent)).then((reply) => {
        if (this.#ended) return;
        if (reply === 'network-down') {
          this.#end('error');
          return;
        }
        for (const [loaded, total] of reply.progress ?? []) {
          const event = new ProgressEvent('progress', {
            lengthComputable: total !== null,
            loaded,
            total: total ?? 0,
          });
          this.upload.dispatchEvent(event);
        }
        this.status = reply.status;
        this.responseText = reply.body ?? '';
        this.#end('load');
      });
    }

    abort(): void {
      if (!this.#ended) this.#end('abort');
    }

    #end(kind: 'load' | 'error' | 'abort' | 'timeout'): void {
      this.#ended = true;
      this.dispatchEvent(new ProgressEvent(kind));
      this.dispatchEvent(new ProgressEvent('loadend'));
    }
  }

  vi.stubGlobal('fetch', vi.fn(fakeFetch));
  vi.stubGlobal('XMLHttpRequest', FakeXmlHttpRequest);

  return {
    requests,
    answer(next) {
      route = next;
    },
    bodyOf(request) {
      if (request === undefined || typeof request.body !== 'string') return undefined;
      return JSON.parse(request.body) as unknown;
    },
  };
}

/**
 * A fake service that fails every request the test has not answered, under a stored session:
 * the start of a signed-in component test.
 */
export async function installSignedInService(): Promise<FakeService> {
  const service = installFakeService(() => json(500, { message: 'Kutilgan xato' }));
  await storeSession({
    accessToken: 'a',
    refreshToken: 'r',
    expiresIn: 900,
    refreshExpiresAt: null,
  });
  return service;
}
