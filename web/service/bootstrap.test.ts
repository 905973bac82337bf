import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StoreApi } from 'zustand/vanilla';
import { applyStartupOutcome, retryStartup, runStartup } from './bootstrap';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  type FakeShell,
} from './native/fake-shell.test-support';
import {
  envelope,
  installFakeService,
  json,
  pending,
  type FakeReply,
  type FakeService,
  type SentRequest,
} from './fake-service.test-support';
import { createSessionStore, type SessionState, type SessionStatus } from './session-store';
import { REQUEST_TIME_LIMIT_MS } from './time-limit';
import { bootstrapJson, sessionTokensJson } from './types/fixtures.test-support';

const STORED = JSON.stringify(sessionTokensJson());
const INSTALLATION_ID = '7d3c5a8e-2f41-4b6a-9c1d-0e8f7a6b5c4d';

let shell: FakeShell;
let service: FakeService;
let vault: string | null;

beforeEach(() => {
  vault = STORED;
  shell = installFakeShell();
  shell.on(COMMANDS.vault.read, () => vault);
  shell.on(COMMANDS.vault.write, (args) => {
    vault = String(args.serialized);
    return null;
  });
  shell.on(COMMANDS.vault.clear, () => {
    vault = null;
    return null;
  });
  shell.on(COMMANDS.system.version, () => '0.3.1');
  shell.on(COMMANDS.system.locale, () => 'uz-UZ');
  shell.on(COMMANDS.store.get, () => [INSTALLATION_ID, true]);
  service = installFakeService();
});

afterEach(() => {
  shell.remove();
  vi.unstubAllGlobals();
});

async function startupStatus(): Promise<SessionStatus> {
  const store = createSessionStore();
  applyStartupOutcome(await runStartup(), store);
  return store.getState().status;
}

function bootstrapRequests(): SentRequest[] {
  return service.requests.filter((request) => request.path.startsWith('/desktop/bootstrap'));
}

function withBootstrap(bootstrap: FakeReply, refresh: FakeReply = json(500, {})) {
  return (request: SentRequest): FakeReply =>
    request.path === '/identity/refresh' ? refresh : bootstrap;
}

describe('start-up', () => {
  it('signs out without any request when nothing is stored', async () => {
    vault = null;
    await expect(startupStatus()).resolves.toBe('signed-out');
    expect(service.requests).toEqual([]);
  });

  it('signs in with the bootstrap fetched with the stored token and a fresh device context', async () => {
    service.answer(() => envelope(bootstrapJson()));
    const store = createSessionStore();
    applyStartupOutcome(await runStartup(), store);

    expect(store.getState().status).toBe('signed-in');
    expect(store.getState().viewer).toBe(store.getState().bootstrap?.viewer);
    expect(store.getState().viewer?.displayName).toBe('Aziz');
    const [request] = bootstrapRequests();
    expect(request?.headers.get('Authorization')).toBe('Bearer a');
    const query = new URL(request?.url ?? '').searchParams;
    expect(Object.fromEntries(query)).toMatchObject({
      clientVersion: '0.3.1',
      platform: 'linux',
      locale: 'uz-UZ',
      installationId: INSTALLATION_ID,
    });
  });

  it('signs in with a required update, which the gate reads from the compatibility', async () => {
    const bootstrap = bootstrapJson();
    bootstrap.compatibility = {
      compatible: false,
      minimumVersion: '0.4.0',
      latestVersion: '0.4.0',
      updateMode: 'required',
      downloadUrl: 'https://media.tavlo.uz/desktop/Tavlo-0.4.0.exe',
    };
    service.answer(() => envelope(bootstrap));
    const store = createSessionStore();
    applyStartupOutcome(await runStartup(), store);
    expect(store.getState().status).toBe('signed-in');
    expect(store.getState().bootstrap?.compatibility.updateMode).toBe('required');
  });

  it.each(['SESSION_EXPIRED', 'REFRESH_TOKEN_INVALID', 'ACCOUNT_DISABLED'])(
    'clears the vault and signs out when the service answers %s',
    async (code) => {
      service.answer(() => json(403, { message: 'Akkaunt bloklangan', code }));
      await expect(startupStatus()).resolves.toBe('signed-out');
      expect(vault).toBeNull();
    },
  );

  it.each([
    ['the service answers 503', json(503, { message: 'Texnik ishlar' })],
    ['the service cannot be reached', 'network-down' as const],
    ['the answer is an HTML error page', { status: 502, body: '<html>Bad gateway</html>' }],
  ])('goes offline and keeps the vault when %s', async (_, reply) => {
    service.answer(() => reply);
    await expect(startupStatus()).resolves.toBe('offline');
    expect(vault).toBe(STORED);
  });

  it.each([
    ['an unknown runtime feature', { features: ['messaging', 'holograms'] }, 'runtime'],
    ['an unknown update mode', { updateMode: 'forced' }, 'compatibility'],
  ] as const)('goes offline on a bootstrap with %s', async (_, change, field) => {
    const bootstrap = bootstrapJson();
    bootstrap[field] = { ...(bootstrap[field] as object), ...change };
    service.answer(() => envelope(bootstrap));
    await expect(startupStatus()).resolves.toBe('offline');
    expect(vault).toBe(STORED);
  });

  it('goes offline and keeps the vault when the bootstrap never answers in time', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      service.answer(() => pending());
      const status = startupStatus();
      await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
      await expect(status).resolves.toBe('offline');
      expect(vault).toBe(STORED);
    } finally {
      vi.useRealTimers();
    }
  });

  it('goes offline when the device context cannot be built', async () => {
    shell.on(COMMANDS.system.version, () => {
      throw new NativeFailure(`Command ${COMMANDS.system.version} not allowed by ACL`);
    });
    await expect(startupStatus()).resolves.toBe('offline');
    expect(service.requests).toEqual([]);
  });

  it.each([
    ['text that is not JSON', '{"accessToken":'],
    ['JSON that is not session tokens', JSON.stringify({ accessToken: 'a' })],
  ])('clears a stored session of %s and signs out without a request', async (_, text) => {
    vault = text;
    await expect(startupStatus()).resolves.toBe('signed-out');
    expect(vault).toBeNull();
    expect(service.requests).toEqual([]);
  });

  it('signs out and clears an entry whose secret is not valid text', async () => {
    shell.on(COMMANDS.vault.read, () => {
      if (vault === null) return null;
      throw new NativeFailure('Data is not UTF-8 encoded');
    });
    await expect(startupStatus()).resolves.toBe('signed-out');
    expect(vault).toBeNull();
    expect(service.requests).toEqual([]);
  });

  it('still signs out when a corrupt entry cannot be cleared', async () => {
    vault = '{"accessToken":';
    shell.on(COMMANDS.vault.clear, () => {
      throw new NativeFailure('Platform secure storage failure: the item is busy');
    });
    await expect(startupStatus()).resolves.toBe('signed-out');
  });

  // A locked keyring once read like a corrupt entry: the session was deleted and the user found
  // the pairing screen with no word why.
  it.each([
    "Couldn't access platform secure storage: Cannot prompt to unlock the collection",
    'Platform secure storage failure: The name org.freedesktop.secrets was not provided',
    'Credential Manager is unavailable',
  ])(
    'keeps the entry and says the store is unavailable when reading fails with: %s',
    async (text) => {
      shell.on(COMMANDS.vault.read, () => {
        throw new NativeFailure(text);
      });
      await expect(startupStatus()).resolves.toBe('vault-unavailable');
      expect(vault).toBe(STORED);
      expect(shell.callsOf(COMMANDS.vault.clear)).toEqual([]);
      expect(service.requests).toEqual([]);
    },
  );

  it('says the store is unavailable when it locks while the bootstrap is on its way', async () => {
    service.answer(() => {
      shell.on(COMMANDS.vault.read, () => {
        throw new NativeFailure(
          "Couldn't access platform secure storage: the collection is locked",
        );
      });
      return json(503, { message: 'Texnik ishlar' });
    });
    await expect(startupStatus()).resolves.toBe('vault-unavailable');
    expect(vault).toBe(STORED);
  });

  it('signs out after a 401 whose refresh the service refused, whatever the 401 code', async () => {
    // The refused refresh empties the vault: offline would promise a session that is gone.
    service.answer(
      withBootstrap(
        json(401, { message: 'Avtorizatsiya talab qilinadi', code: 'UNAUTHORIZED' }),
        json(401, { message: 'Token bekor qilingan', code: 'TOKEN_REVOKED' }),
      ),
    );
    await expect(startupStatus()).resolves.toBe('signed-out');
    expect(vault).toBeNull();
    expect(bootstrapRequests()).toHaveLength(1);
  });

  it('signs out after a 401 whose refresh ended the session with a session-ending code', async () => {
    service.answer(
      withBootstrap(
        json(401, { message: 'Sessiya tugadi', code: 'SESSION_EXPIRED' }),
        json(401, { code: 'REFRESH_TOKEN_INVALID' }),
      ),
    );
    await expect(startupStatus()).resolves.toBe('signed-out');
    expect(vault).toBeNull();
  });

  it('goes offline and keeps the vault when a 401 cannot be refreshed for now', async () => {
    service.answer(withBootstrap(json(401, { code: 'UNAUTHORIZED' }), json(500, {})));
    await expect(startupStatus()).resolves.toBe('offline');
    expect(vault).toBe(STORED);
  });

  it('signs in after a 401 that a refresh resolved', async () => {
    const fresh = { ...sessionTokensJson(), accessToken: 'a2', refreshToken: 'r2' };
    service.answer((request) => {
      if (request.path === '/identity/refresh') return envelope({ tokens: fresh });
      return request.headers.get('Authorization') === 'Bearer a2'
        ? envelope(bootstrapJson())
        : json(401, { code: 'ACCESS_TOKEN_EXPIRED' });
    });
    await expect(startupStatus()).resolves.toBe('signed-in');
    expect(bootstrapRequests()).toHaveLength(2);
  });
});

describe('applying a start-up outcome', () => {
  it('changes nothing once the window has left the start-up screen', () => {
    const store = createSessionStore();
    store.getState().setSignedOut();
    applyStartupOutcome({ kind: 'offline' }, store);
    expect(store.getState().status).toBe('signed-out');
  });
});

const LOCKED = "Couldn't access platform secure storage: Cannot prompt to unlock the collection";

function lockVault(): void {
  shell.on(COMMANDS.vault.read, () => {
    throw new NativeFailure(LOCKED);
  });
}

function storeShowing(status: 'offline' | 'vault-unavailable'): StoreApi<SessionState> {
  const store = createSessionStore();
  if (status === 'offline') store.getState().setOffline();
  else store.getState().setVaultUnavailable();
  return store;
}

describe('retrying the start-up', () => {
  interface RetryCase {
    readonly from: 'offline' | 'vault-unavailable';
    readonly when: string;
    readonly situation: FakeReply | 'store locked';
    readonly status: SessionStatus;
    readonly stored: string | null;
  }
  const bootstrapped = envelope(bootstrapJson());
  it.each<RetryCase>([
    {
      from: 'offline',
      when: 'the service answers again',
      situation: bootstrapped,
      status: 'signed-in',
      stored: STORED,
    },
    {
      from: 'offline',
      when: 'the service is still out of reach',
      situation: 'network-down',
      status: 'offline',
      stored: STORED,
    },
    {
      from: 'offline',
      when: 'the service ended the session meanwhile',
      situation: json(403, { code: 'ACCOUNT_DISABLED' }),
      status: 'signed-out',
      stored: null,
    },
    {
      from: 'offline',
      when: 'the store has locked meanwhile',
      situation: 'store locked',
      status: 'vault-unavailable',
      stored: STORED,
    },
    {
      from: 'vault-unavailable',
      when: 'the store was unlocked',
      situation: bootstrapped,
      status: 'signed-in',
      stored: STORED,
    },
    {
      from: 'vault-unavailable',
      when: 'the store is still locked',
      situation: 'store locked',
      status: 'vault-unavailable',
      stored: STORED,
    },
    {
      from: 'vault-unavailable',
      when: 'the store opens but the service is out of reach',
      situation: 'network-down',
      status: 'offline',
      stored: STORED,
    },
  ])('from $from, when $when, goes $status', async ({ from, situation, status, stored }) => {
    const store = storeShowing(from);
    if (situation === 'store locked') lockVault();
    else service.answer(() => situation);
    await retryStartup(store);
    expect(store.getState().status).toBe(status);
    expect(vault).toBe(stored);
  });

  // The retry used to fetch the bootstrap alone: after a refresh the service refused, the vault
  // was empty and every retry failed, with the screen still saying the session was kept.
  it('goes signed-out from offline when the refresh of its retry was refused', async () => {
    service.answer(
      withBootstrap(
        json(401, { message: 'Avtorizatsiya talab qilinadi', code: 'UNAUTHORIZED' }),
        json(401, { message: 'Token bekor qilingan', code: 'TOKEN_REVOKED' }),
      ),
    );
    const store = storeShowing('offline');
    await retryStartup(store);
    expect(store.getState().status).toBe('signed-out');
    expect(vault).toBeNull();
  });

  it('goes signed-out from offline when another window emptied the vault meanwhile', async () => {
    vault = null;
    const store = storeShowing('offline');
    await retryStartup(store);
    expect(store.getState().status).toBe('signed-out');
    expect(service.requests).toEqual([]);
  });

  it('neither moves the window nor clears the vault once the user has moved on', async () => {
    let answer: (reply: FakeReply) => void = () => undefined;
    service.answer(
      () =>
        new Promise<FakeReply>((resolve) => {
          answer = resolve;
        }),
    );
    const store = storeShowing('offline');
    const retry = retryStartup(store);
    await vi.waitFor(() => {
      expect(bootstrapRequests()).toHaveLength(1);
    });
    // Another account was chosen and paired while the retry waited.
    store.getState().setSignedOut();
    const next = JSON.stringify({ ...sessionTokensJson(), accessToken: 'b', refreshToken: 'rb' });
    vault = next;

    answer(json(403, { code: 'ACCOUNT_DISABLED' }));
    await retry;
    expect(store.getState().status).toBe('signed-out');
    expect(vault).toBe(next);
  });

  it.each<SessionStatus>(['starting', 'signed-in', 'signed-out'])(
    'does nothing while the window is %s',
    async (status) => {
      const store = createSessionStore();
      store.setState({ status });
      await retryStartup(store);
      expect(store.getState().status).toBe(status);
      expect(shell.callsOf(COMMANDS.vault.read)).toEqual([]);
    },
  );
});
