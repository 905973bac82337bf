// The HTTP client's token refresh: one refresh for requests that fail together, and the
// session it shares with the shell's vault.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  json,
  pending,
  type FakeReply,
  type FakeService,
} from './fake-service.test-support';
import { apiRequest, apiUpload, refreshSession, type RefreshOutcome } from './http';
import {
  bearerOf,
  expectApiError,
  failureOf,
  isRefresh,
  Item,
  serviceAccepting,
  tokens,
} from './http.test-support';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  unansweredVaultCall,
  type FakeShell,
} from './native/fake-shell.test-support';
import { VAULT_TIME_LIMIT_MS } from './native/vault';
import { clearStoredSession, readStoredSession, storeSession } from './session-bridge';
import { ranOutOfTime } from './time-limit';

let service: FakeService;

beforeEach(async () => {
  service = installFakeService();
  await clearStoredSession();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('token refresh', () => {
  it('refreshes once for three requests that fail with 401 together, and resends all three', async () => {
    await storeSession(tokens(1));
    let answerRefresh: (reply: FakeReply) => void = () => undefined;
    serviceAccepting(
      service,
      2,
      () =>
        new Promise<FakeReply>((resolve) => {
          answerRefresh = resolve;
        }),
    );

    const requests = ['/a', '/b', '/c'].map((path) => apiRequest(path, { schema: Item }));
    await vi.waitFor(() => {
      expect(service.requests.filter(isRefresh)).toHaveLength(1);
    });
    // Give the other two 401s the chance to start a refresh of their own.
    await new Promise((resolve) => setTimeout(resolve, 10));
    answerRefresh(envelope({ tokens: tokens(2) }));

    await expect(Promise.all(requests)).resolves.toEqual([
      { id: '/a' },
      { id: '/b' },
      { id: '/c' },
    ]);
    expect(service.requests.filter(isRefresh)).toHaveLength(1);
    const refresh = service.requests.find(isRefresh);
    expect(service.bodyOf(refresh)).toEqual({ refreshToken: 'refresh-1' });
    expect(bearerOf(refresh)).toBeNull();
    expect(refresh?.headers.get('Content-Type')).toBe('application/json');
    const resent = service.requests.slice(-3);
    expect(resent.map(bearerOf)).toEqual(Array(3).fill('Bearer access-2'));
    await expect(readStoredSession()).resolves.toEqual(tokens(2));
  });

  it('starts a new refresh after the previous one ended', async () => {
    await storeSession(tokens(1));
    let next = 2;
    serviceAccepting(service, 99, () => envelope({ tokens: tokens(next++) }));
    await expect(refreshSession()).resolves.toEqual({ kind: 'refreshed', accessToken: 'access-2' });
    await expect(refreshSession()).resolves.toEqual({ kind: 'refreshed', accessToken: 'access-3' });
  });

  it('only resends a request refused for a token a refresh replaced while it was out', async () => {
    await storeSession(tokens(1));
    let answerSlow: (reply: FakeReply) => void = () => undefined;
    let refreshes = 0;
    service.answer((request) => {
      if (isRefresh(request)) {
        refreshes += 1;
        return envelope({ tokens: tokens(1 + refreshes) });
      }
      if (request.path === '/slow' && bearerOf(request) === 'Bearer access-1') {
        return new Promise<FakeReply>((resolve) => {
          answerSlow = resolve;
        });
      }
      return bearerOf(request) === 'Bearer access-2'
        ? envelope({ id: request.path })
        : json(401, { message: 'Sessiya tugagan', code: 'SESSION_EXPIRED' });
    });

    const slow = apiRequest('/slow', { schema: Item });
    await vi.waitFor(() => {
      expect(service.requests).toHaveLength(1);
    });
    // Another request meets the expiry first and refreshes.
    await expect(apiRequest('/fast', { schema: Item })).resolves.toEqual({ id: '/fast' });
    answerSlow(json(401, { message: 'Sessiya tugagan', code: 'SESSION_EXPIRED' }));

    await expect(slow).resolves.toEqual({ id: '/slow' });
    expect(service.requests.filter(isRefresh)).toHaveLength(1);
    expect(bearerOf(service.requests.at(-1))).toBe('Bearer access-2');
    await expect(readStoredSession()).resolves.toEqual(tokens(2));
  });

  it('does not refresh a second time when the resent request fails with 401 again', async () => {
    await storeSession(tokens(1));
    serviceAccepting(service, 99, () => envelope({ tokens: tokens(2) }));
    const failure = await failureOf(apiRequest('/a', { schema: Item }));
    expectApiError(failure, { status: 401, code: 'SESSION_EXPIRED', message: 'Sessiya tugagan' });
    expect(service.requests.filter(isRefresh)).toHaveLength(1);
    expect(service.requests).toHaveLength(3);
  });

  it('clears the vault when the refresh is refused; the request fails with its own 401', async () => {
    await storeSession(tokens(1));
    serviceAccepting(service, 2, () =>
      json(401, { message: 'Qayta kiring', code: 'REFRESH_TOKEN_INVALID' }),
    );
    const failure = await failureOf(apiRequest('/a', { schema: Item }));
    expectApiError(failure, { status: 401, code: 'SESSION_EXPIRED', message: 'Sessiya tugagan' });
    expect(failure.sessionEnded).toBe(true);
    await expect(readStoredSession()).resolves.toBeNull();
  });

  it.each([400, 403])('clears the vault when the refresh is answered %i', async (status) => {
    await storeSession(tokens(1));
    serviceAccepting(service, 2, () => json(status, { message: 'Rad etildi' }));
    await expect(refreshSession()).resolves.toEqual({ kind: 'session-ended' });
    await expect(readStoredSession()).resolves.toBeNull();
  });

  it.each<[string, FakeReply]>([
    ['500', json(500, { message: 'Xato' })],
    ['200 that is not JSON', { status: 200, body: '<html>' }],
    ['200 whose data has no tokens', envelope({ token: tokens(2) })],
    ['200 with tokens of the wrong shape', envelope({ tokens: { accessToken: 'x' } })],
    ['401 that is not JSON', { status: 401, body: 'Unauthorized' }],
    ['a network failure', 'network-down'],
  ])(
    'keeps the vault and fails as no connection when the refresh answer is %s',
    async (_, reply) => {
      await storeSession(tokens(1));
      serviceAccepting(service, 2, () => reply);
      const failure = await failureOf(apiRequest('/a', { schema: Item }));
      expectApiError(failure, {
        message: "Internetga ulanib bo'lmadi",
        status: 0,
        code: 'NETWORK_UNAVAILABLE',
      });
      await expect(readStoredSession()).resolves.toEqual(tokens(1));
    },
  );

  it('does not refresh a 401 sent without a session, nor an anonymous one', async () => {
    serviceAccepting(service, 2, () => envelope({ tokens: tokens(2) }));
    const withoutSession = await failureOf(apiRequest('/a', { schema: Item }));
    expect(withoutSession.message).toBe('Sessiya tugagan');
    await storeSession(tokens(1));
    const anonymous = await failureOf(apiRequest('/a', { schema: Item, anonymous: true }));
    expect(anonymous.code).toBe('SESSION_EXPIRED');
    expect(service.requests.filter(isRefresh)).toHaveLength(0);
  });

  it('does not refresh a 401 whose body is not JSON', async () => {
    await storeSession(tokens(1));
    service.answer(() => ({ status: 401, body: 'Unauthorized' }));
    const failure = await failureOf(apiRequest('/a', { schema: Item }));
    expectApiError(failure, { status: 401, code: 'INVALID_RESPONSE' });
    expect(service.requests).toHaveLength(1);
  });

  it('gives session-ended without a request when nothing is stored', async () => {
    await expect(refreshSession()).resolves.toEqual({ kind: 'session-ended' });
    expect(service.requests).toHaveLength(0);
  });
});

describe('token refresh against the shared vault', () => {
  let shell: FakeShell;
  let vault: string | null;

  beforeEach(() => {
    shell = installFakeShell();
    vault = JSON.stringify(tokens(1));
    shell.on(COMMANDS.vault.read, () => vault);
    shell.on(COMMANDS.vault.write, (args) => {
      vault = String(args.serialized);
      return null;
    });
    shell.on(COMMANDS.vault.clear, () => {
      vault = null;
      return null;
    });
  });

  afterEach(() => {
    shell.remove();
  });

  it('keeps a newer session another window stored while its own refresh was refused', async () => {
    serviceAccepting(service, 3, () => {
      // Another window refreshed first; the service no longer knows refresh-1.
      vault = JSON.stringify(tokens(3));
      return json(401, { message: 'Qayta kiring', code: 'REFRESH_TOKEN_INVALID' });
    });
    await expect(apiRequest('/a', { schema: Item })).resolves.toEqual({ id: '/a' });
    expect(vault).toBe(JSON.stringify(tokens(3)));
    expect(shell.callsOf(COMMANDS.vault.clear)).toHaveLength(0);
    expect(bearerOf(service.requests.at(-1))).toBe('Bearer access-3');
  });

  it('clears the vault when it still holds the refused refresh token', async () => {
    serviceAccepting(service, 3, () => json(401, { code: 'REFRESH_TOKEN_INVALID' }));
    await failureOf(apiRequest('/a', { schema: Item }));
    expect(vault).toBeNull();
  });

  it('fails with the vault text when the refreshed tokens cannot be stored', async () => {
    shell.on(COMMANDS.vault.write, () => {
      throw new NativeFailure('session payload is too large');
    });
    serviceAccepting(service, 2, () => envelope({ tokens: tokens(2) }));
    await expect(apiRequest('/a', { schema: Item })).rejects.toThrow(
      'session payload is too large',
    );
    expect(service.requests.filter((request) => !isRefresh(request))).toHaveLength(1);
  });

  // A request that joins a refresh already under way has its own time left; the refresh's
  // time-out must stay known as one, or the request's query tries it all again.
  describe('when a wait runs out of time', () => {
    beforeEach(() => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    });

    afterEach(() => {
      vi.useRealTimers();
    });

    function endedBy(outcome: RefreshOutcome): unknown {
      if (outcome.kind === 'unavailable') return outcome.cause;
      return outcome.kind === 'store-failed' ? outcome.error : null;
    }

    it.each([
      {
        wait: 'the refresh request',
        kind: 'unavailable',
        arrange: () => {
          serviceAccepting(service, 2, () => pending());
        },
      },
      {
        wait: 'the vault read',
        kind: 'unavailable',
        arrange: () => {
          shell.on(COMMANDS.vault.read, unansweredVaultCall);
        },
      },
      {
        wait: 'the vault write',
        kind: 'store-failed',
        arrange: () => {
          serviceAccepting(service, 2, () => envelope({ tokens: tokens(2) }));
          shell.on(COMMANDS.vault.write, unansweredVaultCall);
        },
      },
    ])('gives a refresh whose $wait ran out of time as $kind by it', async ({ kind, arrange }) => {
      arrange();
      const refreshing = refreshSession();
      await vi.advanceTimersByTimeAsync(VAULT_TIME_LIMIT_MS);
      const outcome = await refreshing;
      expect(outcome.kind).toBe(kind);
      expect(ranOutOfTime(endedBy(outcome))).toBe(true);
    });

    it('does not wait for the vault again when its read after a 401 ran out of time', async () => {
      let reads = 0;
      shell.on(COMMANDS.vault.read, () => {
        reads += 1;
        return reads === 1 ? vault : unansweredVaultCall();
      });
      serviceAccepting(service, 2, () => envelope({ tokens: tokens(2) }));
      const form = new FormData();
      form.append('file', new Blob(['x']), 'x.txt');
      const failure = failureOf(apiUpload('/media/uploads', form, Item));
      await vi.advanceTimersByTimeAsync(4 * VAULT_TIME_LIMIT_MS);
      expect(ranOutOfTime(await failure)).toBe(true);
      expect(shell.callsOf(COMMANDS.vault.read)).toHaveLength(2);
      expect(service.requests.filter(isRefresh)).toHaveLength(0);
    });
  });

  it('fails the request with the vault failure when the session cannot be read', async () => {
    shell.on(COMMANDS.vault.read, () => {
      throw new NativeFailure('Platform secure storage failure');
    });
    await expect(apiRequest('/a', { schema: Item })).rejects.toThrow(
      'Platform secure storage failure',
    );
    expect(service.requests).toHaveLength(0);
  });
});
