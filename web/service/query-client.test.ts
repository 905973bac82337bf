import { MutationObserver, QueryObserver, type QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, NETWORK_UNAVAILABLE, networkUnavailable } from './api-error';
import {
  accountEpoch,
  createQueryClient,
  isCurrentAccount,
  QUERY_FRESH_MS,
  resetQueryCache,
} from './query-client';
import { queryKeys } from './query-keys';
import {
  envelope,
  installFakeService,
  json,
  pending,
  type FakeReply,
  type FakeRoute,
} from './fake-service.test-support';
import { apiRequest } from './http';
import { isRefresh, tokens } from './http.test-support';
import {
  COMMANDS,
  installFakeShell,
  unansweredVaultCall,
  type FakeCommandHandler,
  type FakeShell,
} from './native/fake-shell.test-support';
import { VAULT_TIME_LIMIT_MS } from './native/vault';
import { QUERY_ANSWER_BOUND_MS, REQUEST_TIME_LIMIT_MS, TimeLimitExceeded } from './time-limit';
import { z } from 'zod';

let client: QueryClient;

beforeEach(() => {
  vi.useFakeTimers();
  client = createQueryClient();
  client.mount();
});

afterEach(() => {
  client.unmount();
  client.clear();
  vi.useRealTimers();
});

function observe(queryKey: readonly unknown[], queryFn: () => Promise<unknown>) {
  const observer = new QueryObserver(client, { queryKey, queryFn });
  return observer.subscribe(() => undefined);
}

function deferred<T>() {
  let resolve: (value: T) => void = () => undefined;
  let reject: (reason: unknown) => void = () => undefined;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('query retries', () => {
  it.each([
    { failure: 'a 400', error: new ApiError('Xato so‘rov', 400), attempts: 1 },
    { failure: 'a 404', error: new ApiError('Topilmadi', 404), attempts: 1 },
    { failure: 'a 499', error: new ApiError('Bekor qilindi', 499), attempts: 1 },
    { failure: 'a 500', error: new ApiError('Server xatosi', 500), attempts: 3 },
    { failure: 'a 503', error: new ApiError('Texnik ishlar', 503), attempts: 3 },
    {
      failure: 'no connection',
      error: new ApiError("Internetga ulanib bo'lmadi", 0, NETWORK_UNAVAILABLE),
      attempts: 3,
    },
    {
      failure: 'a request that ran out of time',
      error: networkUnavailable(new TimeLimitExceeded(REQUEST_TIME_LIMIT_MS)),
      attempts: 1,
    },
    {
      failure: 'an error of another kind',
      error: new Error('Command read_profile not found'),
      attempts: 3,
    },
  ])('after $failure makes $attempts attempts in all', async ({ error, attempts }) => {
    const queryFn = vi.fn(() => Promise.reject(error));
    observe(['retry'], queryFn);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(queryFn).toHaveBeenCalledTimes(attempts);
    expect(client.getQueryState(['retry'])?.status).toBe('error');
  });

  it('waits one second before the first retry and two before the second', async () => {
    const queryFn = vi.fn(() => Promise.reject(new ApiError('Server xatosi', 500)));
    observe(['retry'], queryFn);
    await vi.advanceTimersByTimeAsync(999);
    expect(queryFn).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(queryFn).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1_999);
    expect(queryFn).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(queryFn).toHaveBeenCalledTimes(3);
  });

  // The conversation's messages held by the service: the error came 93 s after the first request,
  // as each of three attempts waited out its own 30 s limit.
  describe('against a service that never answers', () => {
    afterEach(() => {
      vi.unstubAllGlobals();
    });

    function observeMessages() {
      const observer = new QueryObserver(client, {
        queryKey: ['messages', 'c1'],
        queryFn: ({ signal }) =>
          apiRequest('/conversations/c1/messages', {
            schema: z.unknown(),
            signal,
            anonymous: true,
          }),
      });
      observer.subscribe(() => undefined);
      return observer;
    }

    it('shows the error one request limit after it asked, with no retry of its own', async () => {
      const service = installFakeService(() => pending());
      const observer = observeMessages();
      await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS - 1);
      expect(observer.getCurrentResult().status).toBe('pending');
      await vi.advanceTimersByTimeAsync(1);
      expect(observer.getCurrentResult().status).toBe('error');
      await vi.advanceTimersByTimeAsync(4 * REQUEST_TIME_LIMIT_MS);
      expect(service.requests).toHaveLength(1);
      // The user's retry asks once more.
      void observer.refetch();
      await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
      expect(service.requests).toHaveLength(2);
      expect(observer.getCurrentResult().status).toBe('error');
    });

    it('shows a failure that came late at once, with no retry of its own', async () => {
      const LATE_MS = REQUEST_TIME_LIMIT_MS - 1_000;
      const service = installFakeService(
        () =>
          new Promise((resolve) => {
            setTimeout(() => {
              resolve(json(503, { message: 'Texnik ishlar' }));
            }, LATE_MS);
          }),
      );
      const observer = observeMessages();
      await vi.advanceTimersByTimeAsync(LATE_MS);
      expect(observer.getCurrentResult().status).toBe('error');
      await vi.advanceTimersByTimeAsync(4 * REQUEST_TIME_LIMIT_MS);
      expect(service.requests).toHaveLength(1);
    });

    it('retries quick failures and still answers within the bound', async () => {
      let answered = 0;
      const service = installFakeService(() => {
        answered += 1;
        return answered <= 2 ? json(503, { message: 'Texnik ishlar' }) : pending();
      });
      const observer = observeMessages();
      // Two pauses, then the third attempt's whole limit.
      const answeredAfter = 1_000 + 2_000 + REQUEST_TIME_LIMIT_MS;
      await vi.advanceTimersByTimeAsync(answeredAfter - 1);
      expect(observer.getCurrentResult().status).toBe('pending');
      await vi.advanceTimersByTimeAsync(1);
      expect(observer.getCurrentResult().status).toBe('error');
      expect(service.requests).toHaveLength(3);
      expect(answeredAfter).toBeLessThanOrEqual(QUERY_ANSWER_BOUND_MS);
    });
  });

  // The whole wait of a screen signed in, where the request, a refresh it meets and the vault
  // each may fail to answer: a time-out tried again, or a refresh's limit counted from a late 401,
  // kept the screen waiting for minutes.
  describe('when any wait of a request runs out of time', () => {
    const LATE_MS = 20_000;
    const expired = json(401, { message: 'Sessiya tugagan', code: 'SESSION_EXPIRED' });

    function late(reply: FakeReply): Promise<FakeReply> {
      return new Promise((resolve) => {
        setTimeout(() => {
          resolve(reply);
        }, LATE_MS);
      });
    }

    /** The service after a 401 for the first token: the refresh and the second try as given. */
    function expiredThen(
      refresh: () => FakeReply | Promise<FakeReply>,
      first: () => FakeReply | Promise<FakeReply> = () => expired,
      again: () => FakeReply | Promise<FakeReply> = () => envelope([]),
    ): FakeRoute {
      return (request) => {
        if (isRefresh(request)) return refresh();
        return request.headers.get('Authorization') === 'Bearer access-1' ? first() : again();
      };
    }

    const refreshed = () => envelope({ tokens: tokens(2) });

    const cases: {
      wait: string;
      route: FakeRoute;
      vault?: { read?: FakeCommandHandler; write?: FakeCommandHandler };
    }[] = [
      { wait: 'the refresh after a 401 never answers', route: expiredThen(() => pending()) },
      {
        wait: 'a 401 comes late and the refresh never answers',
        route: expiredThen(
          () => pending(),
          () => late(expired),
        ),
      },
      {
        wait: 'a 401 comes late and the request sent again never answers',
        route: expiredThen(
          refreshed,
          () => late(expired),
          () => pending(),
        ),
      },
      {
        wait: 'the vault never answers the session read',
        route: () => envelope([]),
        vault: { read: unansweredVaultCall },
      },
      {
        wait: 'the vault never stores the refreshed session',
        route: expiredThen(refreshed),
        vault: { write: unansweredVaultCall },
      },
    ];

    let shell: FakeShell | undefined;

    afterEach(() => {
      vi.unstubAllGlobals();
      shell?.remove();
    });

    it.each(cases)('shows the error within the bound and asks no more: $wait', async (each) => {
      const service = installFakeService(each.route);
      let session = JSON.stringify(tokens(1));
      const fake = installFakeShell();
      shell = fake;
      fake.on(COMMANDS.vault.read, each.vault?.read ?? (() => session));
      fake.on(
        COMMANDS.vault.write,
        each.vault?.write ??
          ((args) => {
            session = String(args.serialized);
            return null;
          }),
      );
      const observer = new QueryObserver(client, {
        queryKey: ['messages', 'c1'],
        queryFn: ({ signal }) =>
          apiRequest('/conversations/c1/messages', { schema: z.unknown(), signal }),
      });
      observer.subscribe(() => undefined);

      await vi.advanceTimersByTimeAsync(QUERY_ANSWER_BOUND_MS);
      expect(observer.getCurrentResult().status).toBe('error');
      const asked = { requests: service.requests.length, vault: fake.calls.length };
      await vi.advanceTimersByTimeAsync(4 * VAULT_TIME_LIMIT_MS);
      expect({ requests: service.requests.length, vault: fake.calls.length }).toEqual(asked);
    });
  });

  it('never sends a failed mutation again', async () => {
    const mutationFn = vi.fn(() => Promise.reject(new ApiError('Server xatosi', 500)));
    const observer = new MutationObserver(client, { mutationFn });
    await expect(observer.mutate()).rejects.toThrow('Server xatosi');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(mutationFn).toHaveBeenCalledTimes(1);
  });
});

describe('refetch on focus', () => {
  it.each([
    ['the window regains focus', () => window.dispatchEvent(new Event('focus'))],
    [
      'the page becomes visible',
      () => document.dispatchEvent(new Event('visibilitychange', { bubbles: true })),
    ],
  ])('refetches a stale entry when %s', async (_, regain) => {
    const queryFn = vi.fn(() => Promise.resolve('answer'));
    observe(['focus'], queryFn);
    await vi.advanceTimersByTimeAsync(QUERY_FRESH_MS + 1);
    expect(queryFn).toHaveBeenCalledTimes(1);
    regain();
    await vi.advanceTimersByTimeAsync(0);
    expect(queryFn).toHaveBeenCalledTimes(2);
  });

  it('leaves an entry younger than 20 seconds alone', async () => {
    const queryFn = vi.fn(() => Promise.resolve('answer'));
    observe(['focus'], queryFn);
    await vi.advanceTimersByTimeAsync(QUERY_FRESH_MS - 1_000);
    window.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(0);
    expect(queryFn).toHaveBeenCalledTimes(1);
  });
});

describe('shared query keys', () => {
  it('reach every key that begins with the invalidated one', async () => {
    client.setQueryData(queryKeys.conversation.detail('c1'), {});
    client.setQueryData(queryKeys.conversation.members('c1'), {});
    client.setQueryData(queryKeys.conversations.search('all', 'aziz'), {});
    await client.invalidateQueries({ queryKey: queryKeys.conversation.all });
    expect(client.getQueryState(queryKeys.conversation.detail('c1'))?.isInvalidated).toBe(true);
    expect(client.getQueryState(queryKeys.conversation.members('c1'))?.isInvalidated).toBe(true);
    expect(client.getQueryState(queryKeys.conversations.search('all', 'aziz'))?.isInvalidated).toBe(
      false,
    );
  });
});

describe('emptying the cache for the next account', () => {
  it('drops every entry and moves to a new account epoch', () => {
    client.setQueryData(['activity'], { items: [] });
    const before = accountEpoch();
    resetQueryCache(client);
    expect(client.getQueryCache().getAll()).toEqual([]);
    expect(isCurrentAccount(before)).toBe(false);
    expect(isCurrentAccount(accountEpoch())).toBe(true);
  });

  it('keeps the late answer of a query in flight out of the emptied cache', async () => {
    const answer = deferred<string>();
    observe(queryKeys.messages.of('c1'), () => answer.promise);
    resetQueryCache(client);
    answer.resolve('old account');
    await vi.advanceTimersByTimeAsync(0);
    expect(client.getQueryData(queryKeys.messages.of('c1'))).toBeUndefined();
  });

  it('aborts the requests of queries in flight', async () => {
    let signal: AbortSignal | undefined;
    const observer = new QueryObserver(client, {
      queryKey: queryKeys.calls.all,
      queryFn: (context) => {
        signal = context.signal;
        return new Promise<never>(() => undefined);
      },
    });
    observer.subscribe(() => undefined);
    await vi.advanceTimersByTimeAsync(0);
    resetQueryCache(client);
    expect(signal?.aborted).toBe(true);
  });

  it.each(['succeeds', 'fails'])(
    'lets no callback of a mutation in flight write when it %s later',
    async (outcome) => {
      const answer = deferred<string>();
      const key = queryKeys.conversation.detail('c1');
      const write = () => {
        client.setQueryData(key, 'old account');
      };
      const observer = new MutationObserver(client, {
        mutationFn: () => answer.promise,
        onSuccess: write,
        onError: write,
        onSettled: write,
      });
      const mutation = observer.mutate().catch(() => undefined);
      await vi.advanceTimersByTimeAsync(0);
      resetQueryCache(client);
      if (outcome === 'succeeds') answer.resolve('saved');
      else answer.reject(new Error('Server xatosi'));
      await mutation;
      expect(client.getQueryData(key)).toBeUndefined();
    },
  );
});
