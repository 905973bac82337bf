import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyStartupOutcome, runStartup } from './bootstrap';
import { installFakeShell, NativeFailure, type FakeShell } from './fake-desktop-shell';
import {
  envelope,
  installFakeService,
  json,
  type FakeReply,
  type FakeService,
  type SentRequest,
} from './fake-service';
import { createSessionStore, type SessionStatus } from './session-store';
import { bootstrapJson, sessionTokensJson } from './types/fixtures';

const STORED = JSON.stringify(sessionTokensJson());
const INSTALLATION_ID = '7d3c5a8e-2f41-4b6a-9c1d-0e8f7a6b5c4d';

let shell: FakeShell;
let service: FakeService;
let vault: string | null;

beforeEach(() => {
  vault = STORED;
  shell = installFakeShell();
  shell.on('read_session', () => vault);
  shell.on('write_session', (args) => {
    vault = String(args.serialized);
    return null;
  });
  shell.on('clear_session', () => {
    vault = null;
    return null;
  });
  shell.on('plugin:app|version', () => '0.3.1');
  shell.on('plugin:os|locale', () => 'uz-UZ');
  shell.on('plugin:store|get', () => [INSTALLATION_ID, true]);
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

  it('goes offline when the device context cannot be built', async () => {
    shell.on('plugin:app|version', () => {
      throw new NativeFailure('Command plugin:app|version not allowed by ACL');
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

  it('signs out when the vault itself cannot be read, and asks it to forget the entry', async () => {
    shell.on('read_session', () => {
      throw new NativeFailure('Credential Manager is unavailable');
    });
    await expect(startupStatus()).resolves.toBe('signed-out');
    expect(shell.callsOf('clear_session')).toHaveLength(1);
  });

  it('still signs out when the vault can be neither read nor cleared', async () => {
    shell.on('read_session', () => {
      throw new NativeFailure('Credential Manager is unavailable');
    });
    shell.on('clear_session', () => {
      throw new NativeFailure('Credential Manager is unavailable');
    });
    await expect(startupStatus()).resolves.toBe('signed-out');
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
