import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { z } from 'zod';
import { ApiError } from './api-error';
import {
  envelope,
  installFakeService,
  json,
  pending,
  type FakeReply,
  type FakeService,
} from './fake-service.test-support';
import { apiRequest, apiUpload, buildApiUrl } from './http';
import {
  bearerOf,
  expectApiError,
  failureOf,
  isRefresh,
  Item,
  serviceAccepting,
  tokens,
} from './http.test-support';
import { clearStoredSession, storeSession } from './session-bridge';
import { REQUEST_TIME_LIMIT_MS, uploadTimeLimitMs } from './time-limit';

const BASE = 'http://localhost:8090/api/v1/development';

let service: FakeService;

beforeEach(async () => {
  service = installFakeService();
  await clearStoredSession();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('buildApiUrl', () => {
  it('appends the path to the base and leaves out null and absent query values', () => {
    const url = buildApiUrl('/chat/conversations', {
      filter: 'all',
      cursor: null,
      q: undefined,
      limit: 40,
      openNow: true,
      hidden: false,
      userIds: ['u1', 'u2'],
      empty: '',
    });
    expect(url.startsWith(`${BASE}/chat/conversations?`)).toBe(true);
    expect([...new URL(url).searchParams]).toEqual([
      ['filter', 'all'],
      ['limit', '40'],
      ['openNow', 'true'],
      ['hidden', 'false'],
      ['userIds', 'u1,u2'],
      ['empty', ''],
    ]);
  });

  it('adds no question mark without query fields', () => {
    expect(buildApiUrl('/calls', { cursor: null })).toBe(`${BASE}/calls`);
  });
});

describe('apiRequest answer mapping', () => {
  const cases: {
    name: string;
    reply: FakeReply;
    schema: z.ZodType;
    result?: unknown;
    error?: Partial<ApiError>;
  }[] = [
    {
      name: '2xx envelope gives its data',
      reply: envelope({ id: 'c1' }),
      schema: Item,
      result: { id: 'c1' },
    },
    {
      name: '2xx envelope whose data is null gives null',
      reply: envelope(null),
      schema: Item.nullable(),
      result: null,
    },
    {
      name: '2xx bare array is checked as the payload itself',
      reply: json(200, [{ id: 'a' }, { id: 'b' }]),
      schema: z.array(Item),
      result: [{ id: 'a' }, { id: 'b' }],
    },
    {
      name: '2xx envelope without data is checked as a whole',
      reply: json(200, { message: 'ok' }),
      schema: z.object({ message: z.string() }),
      result: { message: 'ok' },
    },
    {
      name: '2xx empty body passes where null is allowed',
      reply: { status: 204 },
      schema: z.null(),
      result: null,
    },
    {
      name: '2xx empty body fails where null is not allowed',
      reply: { status: 200 },
      schema: Item,
      error: {
        message: 'Server javobi ilova bilan mos emas',
        status: 200,
        code: 'INVALID_RESPONSE',
      },
    },
    {
      name: '4xx carries the service message, code and raw errors',
      reply: json(400, {
        message: 'Suhbat topilmadi',
        code: 'NOT_FOUND',
        rawErrors: ['conversationId'],
      }),
      schema: Item,
      error: {
        message: 'Suhbat topilmadi',
        status: 400,
        code: 'NOT_FOUND',
        details: ['conversationId'],
      },
    },
    {
      name: '4xx with only a message has no code and no details',
      reply: json(422, { message: "Nom bo'sh" }),
      schema: Item,
      error: { message: "Nom bo'sh", status: 422, code: null, details: [] },
    },
    {
      name: '5xx body that is no envelope falls back to the status text',
      reply: json(500, { message: 42, code: 'X' }),
      schema: Item,
      error: { message: "So'rov bajarilmadi (500)", status: 500, code: null, details: [] },
    },
    {
      name: 'an HTML error page is unreadable, with its own status',
      reply: { status: 502, body: '<html><body>Bad gateway</body></html>' },
      schema: Item,
      error: { message: "Server javobi o'qib bo'lmadi", status: 502, code: 'INVALID_RESPONSE' },
    },
    {
      name: 'a 2xx body that is not JSON is unreadable',
      reply: { status: 200, body: 'ok' },
      schema: Item,
      error: { message: "Server javobi o'qib bo'lmadi", status: 200, code: 'INVALID_RESPONSE' },
    },
    {
      name: 'a payload of the wrong shape is refused whole',
      reply: envelope({ id: 7 }),
      schema: Item,
      error: {
        message: 'Server javobi ilova bilan mos emas',
        status: 200,
        code: 'INVALID_RESPONSE',
      },
    },
    {
      name: 'a request that cannot be sent means no connection',
      reply: 'network-down',
      schema: Item,
      error: { message: "Internetga ulanib bo'lmadi", status: 0, code: 'NETWORK_UNAVAILABLE' },
    },
  ];

  it.each(cases)('$name', async ({ reply, schema, result, error }) => {
    service.answer(() => reply);
    const request = apiRequest('/thing', { schema });
    if (error === undefined) {
      await expect(request).resolves.toEqual(result);
    } else {
      expectApiError(await failureOf(request), error);
    }
  });

  it('fails a request cancelled by its signal as no connection', async () => {
    service.answer(() => pending());
    const controller = new AbortController();
    const request = apiRequest('/thing', { schema: Item, signal: controller.signal });
    controller.abort();
    expectApiError(await failureOf(request), {
      message: "Internetga ulanib bo'lmadi",
      status: 0,
      code: 'NETWORK_UNAVAILABLE',
    });
  });

  it('fails a request whose signal was aborted before sending, without sending it', async () => {
    const controller = new AbortController();
    controller.abort();
    const failure = await failureOf(
      apiRequest('/thing', { schema: Item, signal: controller.signal }),
    );
    expect(failure.code).toBe('NETWORK_UNAVAILABLE');
    expect(service.requests).toHaveLength(0);
  });
});

describe('apiRequest headers', () => {
  it('sends the stored access token and JSON content type only with a body', async () => {
    await storeSession(tokens(1));
    await apiRequest('/a', { schema: z.unknown() });
    await apiRequest('/b', { method: 'POST', body: { x: 1 }, schema: z.unknown() });
    const [get, post] = service.requests;
    expect(get?.method).toBe('GET');
    expect(get?.headers.get('Accept')).toBe('application/json');
    expect(get?.headers.get('Content-Type')).toBeNull();
    expect(bearerOf(get)).toBe('Bearer access-1');
    expect(post?.headers.get('Content-Type')).toBe('application/json');
    expect(post?.body).toBe('{"x":1}');
  });

  it('sends a null body as the text null', async () => {
    await apiRequest('/a', { method: 'POST', body: null, schema: z.unknown() });
    expect(service.requests[0]?.body).toBe('null');
    expect(service.requests[0]?.headers.get('Content-Type')).toBe('application/json');
  });

  it('sends no authorization for an anonymous request or without a stored session', async () => {
    await apiRequest('/a', { schema: z.unknown() });
    await storeSession(tokens(1));
    await apiRequest('/b', { anonymous: true, schema: z.unknown() });
    expect(service.requests.map(bearerOf)).toEqual([null, null]);
  });

  it('reads the session anew for every request', async () => {
    await storeSession(tokens(1));
    await apiRequest('/a', { schema: z.unknown() });
    await storeSession(tokens(2));
    await apiRequest('/a', { schema: z.unknown() });
    expect(service.requests.map(bearerOf)).toEqual(['Bearer access-1', 'Bearer access-2']);
  });
});

describe('apiUpload', () => {
  function form(): FormData {
    const data = new FormData();
    data.append('file', new Blob(['abc'], { type: 'text/plain' }), 'a.txt');
    return data;
  }

  it('posts the form with the token and no content type of its own', async () => {
    await storeSession(tokens(1));
    service.answer(() => envelope({ id: 'm1' }));
    await expect(apiUpload('/media/uploads', form(), Item)).resolves.toEqual({ id: 'm1' });
    const [sent] = service.requests;
    expect(sent?.method).toBe('POST');
    expect(sent?.url).toBe(`${BASE}/media/uploads`);
    expect(bearerOf(sent)).toBe('Bearer access-1');
    expect(sent?.headers.get('Content-Type')).toBeNull();
    expect(sent?.body).toBeInstanceOf(FormData);
  });

  it('reports progress only while the total is known', async () => {
    service.answer(() => ({
      status: 200,
      body: JSON.stringify({ data: { id: 'm1' } }),
      progress: [
        [1, null],
        [2, 10],
        [10, 10],
      ],
    }));
    const onProgress = vi.fn();
    await apiUpload('/media/uploads', form(), Item, { onProgress });
    expect(onProgress.mock.calls).toEqual([
      [2, 10],
      [10, 10],
    ]);
  });

  it('fails at once, sending nothing, when the signal is already aborted', async () => {
    const controller = new AbortController();
    controller.abort();
    const failure = await failureOf(
      apiUpload('/media/uploads', form(), Item, { signal: controller.signal }),
    );
    expectApiError(failure, {
      message: 'Yuklash bekor qilindi',
      status: 0,
      code: 'UPLOAD_CANCELLED',
    });
    expect(service.requests).toHaveLength(0);
  });

  it('cancels a running transfer through its signal', async () => {
    service.answer(() => pending());
    const controller = new AbortController();
    const upload = apiUpload('/media/uploads', form(), Item, { signal: controller.signal });
    await vi.waitFor(() => {
      expect(service.requests).toHaveLength(1);
    });
    controller.abort();
    expectApiError(await failureOf(upload), { status: 0, code: 'UPLOAD_CANCELLED' });
  });

  it.each([
    ['with options', {}],
    ['without options', undefined],
  ])('fails a transfer error %s as no connection', async (_, options) => {
    service.answer(() => 'network-down');
    const failure = await failureOf(apiUpload('/media/uploads', form(), Item, options));
    expectApiError(failure, { status: 0, code: 'NETWORK_UNAVAILABLE' });
  });

  it('refreshes on 401 and sends the same form again once', async () => {
    await storeSession(tokens(1));
    serviceAccepting(service, 2, () => envelope({ tokens: tokens(2) }));
    const data = form();
    await expect(apiUpload('/media/uploads', data, Item, {})).resolves.toEqual({
      id: '/media/uploads',
    });
    const uploads = service.requests.filter((request) => !isRefresh(request));
    expect(uploads.map(bearerOf)).toEqual(['Bearer access-1', 'Bearer access-2']);
    expect(uploads[1]?.body).toBe(data);
  });

  it('maps answers as requests do', async () => {
    service.answer(() => json(413, { message: 'Fayl juda katta', code: 'TOO_LARGE' }));
    expectApiError(await failureOf(apiUpload('/media/uploads', form(), Item, {})), {
      message: 'Fayl juda katta',
      status: 413,
      code: 'TOO_LARGE',
    });
  });
});

describe('time limits', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  /** Lets `limitMs` pass in steps and says whether `request` was still open just before. */
  async function endsAtItsLimit(request: Promise<unknown>, limitMs: number): Promise<ApiError> {
    let settled = false;
    const failure = failureOf(
      request.finally(() => {
        settled = true;
      }),
    );
    await vi.advanceTimersByTimeAsync(limitMs - 1);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    return failure;
  }

  const noConnection = {
    message: "Internetga ulanib bo'lmadi",
    status: 0,
    code: 'NETWORK_UNAVAILABLE',
  };

  it('ends a request the service never answers as no connection', async () => {
    service.answer(() => pending());
    const failure = await endsAtItsLimit(
      apiRequest('/thing', { schema: Item }),
      REQUEST_TIME_LIMIT_MS,
    );
    expectApiError(failure, noConnection);
  });

  it('ends a request whose transport never answers, though it ignores the signal', async () => {
    const transport = () => new Promise<never>(() => undefined);
    const failure = await endsAtItsLimit(
      apiRequest('/thing', { schema: Item, transport }),
      REQUEST_TIME_LIMIT_MS,
    );
    expectApiError(failure, noConnection);
  });

  it.each([
    ['with progress', {}],
    ['without', undefined],
  ])(
    'gives an upload %s the time its size needs, then ends it as no connection',
    async (_, options) => {
      service.answer(() => pending());
      const data = new FormData();
      data.append('file', new Blob([new Uint8Array(3 * 1024 * 1024)]), 'big.bin');
      const limit = uploadTimeLimitMs(3 * 1024 * 1024);
      expect(limit).toBeGreaterThan(REQUEST_TIME_LIMIT_MS);
      const failure = await endsAtItsLimit(apiUpload('/media/uploads', data, Item, options), limit);
      expectApiError(failure, noConnection);
    },
  );
});
