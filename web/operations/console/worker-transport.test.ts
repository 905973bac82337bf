// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { z } from 'zod';
import { ApiError } from '../../service/api-error';
import {
  envelope,
  installFakeService,
  json,
  type FakeReply,
  type FakeService,
} from '../../service/fake-service.test-support';
import { apiRequest } from '../../service/http';
import {
  createWorkerTransport,
  serveAnswers,
  type AnswerWorker,
  type WorkerReply,
  type WorkerRequest,
} from './worker-transport';

// The worker's program run in this process, messages cloned as a real worker's are.
interface FakeWorker extends AnswerWorker {
  readonly posted: WorkerRequest[];
  crash(): void;
  terminated: boolean;
}

function inProcessWorker(): FakeWorker {
  const onReply: ((event: MessageEvent<WorkerReply>) => void)[] = [];
  const onError: (() => void)[] = [];
  const onRequest: ((event: { data: WorkerRequest }) => void)[] = [];
  serveAnswers(
    {
      addEventListener: (_type, listener) => onRequest.push(listener),
      postMessage: (reply) => {
        const data = structuredClone(reply);
        queueMicrotask(() => {
          for (const listener of onReply) listener({ data } as MessageEvent<WorkerReply>);
        });
      },
    },
    (input, init) => fetch(input, init),
  );
  const worker: FakeWorker = {
    posted: [],
    terminated: false,
    postMessage(request) {
      worker.posted.push(request);
      const data = structuredClone(request);
      queueMicrotask(() => {
        for (const listener of onRequest) listener({ data });
      });
    },
    addEventListener(type: 'message' | 'error', listener: never) {
      if (type === 'message') onReply.push(listener);
      else onError.push(listener);
    },
    terminate() {
      worker.terminated = true;
    },
    crash() {
      for (const listener of onError) listener();
    },
  };
  return worker;
}

const Item = z.object({ id: z.string(), tags: z.array(z.string()) });

async function outcome(request: Promise<unknown>) {
  try {
    return { result: await request };
  } catch (failure: unknown) {
    if (!(failure instanceof ApiError)) throw failure;
    const { message, status, code, details } = failure;
    return { failure: { message, status, code, details } };
  }
}

let service: FakeService;

beforeEach(() => {
  service = installFakeService();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('the worker transport', () => {
  const replies: { name: string; reply: FakeReply }[] = [
    { name: 'an envelope with data', reply: envelope({ id: 'a', tags: ['x', "o'zbek"] }) },
    { name: 'a payload of the wrong shape', reply: envelope({ id: 7, tags: [] }) },
    { name: 'a successful answer that is not JSON', reply: { status: 200, body: 'ok' } },
    { name: 'an empty successful answer', reply: { status: 204 } },
    { name: 'a refusal with the service message', reply: json(409, { message: 'Band' }) },
    { name: 'an HTML error page', reply: { status: 502, body: '<html>Bad gateway</html>' } },
    { name: 'no connection', reply: 'network-down' },
  ];

  it.each(replies)('ends as a page fetch does: $name', async ({ reply }) => {
    service.answer(() => reply);
    const onPage = await outcome(apiRequest('/thing', { schema: Item }));
    const worker = inProcessWorker();
    const transport = createWorkerTransport(() => worker);
    const through = await outcome(apiRequest('/thing', { schema: Item, transport }));
    expect(through).toEqual(onPage);
    expect(worker.posted).toHaveLength(1);
    const [first, second] = service.requests;
    expect(second?.url).toBe(first?.url);
    expect(second?.headers.get('Accept')).toBe('application/json');
  });

  it('starts its worker on the first request and keeps it for the next ones', async () => {
    service.answer(() => envelope({ id: 'a', tags: [] }));
    const start = vi.fn(inProcessWorker);
    const transport = createWorkerTransport(start);
    expect(start).not.toHaveBeenCalled();
    await apiRequest('/one', { schema: Item, transport });
    await apiRequest('/two', { schema: Item, transport });
    expect(start).toHaveBeenCalledTimes(1);
  });

  it('fetches on the page when no worker can start', async () => {
    service.answer(() => envelope({ id: 'a', tags: [] }));
    const start = vi.fn((): AnswerWorker => {
      throw new Error('refused by the policy');
    });
    const transport = createWorkerTransport(start);
    await expect(apiRequest('/one', { schema: Item, transport })).resolves.toEqual({
      id: 'a',
      tags: [],
    });
    await apiRequest('/two', { schema: Item, transport });
    expect(start).toHaveBeenCalledTimes(1);
    expect(service.requests).toHaveLength(2);
  });

  it('answers what a failed worker owed, and everything after, from the page', async () => {
    service.answer(() => envelope({ id: 'a', tags: [] }));
    const worker = inProcessWorker();
    // A worker that takes requests and never answers, then fails.
    worker.postMessage = (request) => {
      worker.posted.push(request);
    };
    const start = vi.fn(() => worker);
    const transport = createWorkerTransport(start);
    const owed = apiRequest('/one', { schema: Item, transport });
    await vi.waitFor(() => {
      expect(worker.posted).toHaveLength(1);
    });
    worker.crash();
    await expect(owed).resolves.toEqual({ id: 'a', tags: [] });
    await apiRequest('/two', { schema: Item, transport });
    expect(worker.terminated).toBe(true);
    expect(worker.posted).toHaveLength(1);
    expect(start).toHaveBeenCalledTimes(1);
    expect(service.requests.map((request) => request.path)).toEqual(['/one', '/two']);
  });

  it('keeps a cancellable request on the page', async () => {
    service.answer(() => envelope({ id: 'a', tags: [] }));
    const worker = inProcessWorker();
    const transport = createWorkerTransport(() => worker);
    const signal = new AbortController().signal;
    await apiRequest('/one', { schema: Item, transport, signal });
    expect(worker.posted).toHaveLength(0);
    expect(service.requests).toHaveLength(1);
  });

  it('fetches on the page where there is no worker at all', async () => {
    service.answer(() => envelope({ id: 'a', tags: [] }));
    const transport = createWorkerTransport(null);
    await expect(apiRequest('/one', { schema: Item, transport })).resolves.toEqual({
      id: 'a',
      tags: [],
    });
  });
});
