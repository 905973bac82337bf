import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { RefreshOutcome } from '../http';
import { clearStoredSession, storeSession } from '../session-bridge';
import { onSessionRefused } from '../session-refusal';
import type { SessionTokens } from '../types';
import {
  reconnectDelayMs,
  socketClientOptions,
  type ChatSync,
  startRealtimeConnection,
  type ManagedSocket,
  type RealtimeConnection,
  type SocketClientOptions,
} from './connection';
import { emitRealtime, isRealtimeConnected, subscribeRealtime } from './event-bus';
import { RealtimeConnectedPayloadSchema } from './payloads';

type AuthAnswer = { token: string | null };

/** The client socket as the connection sees it, with the service's side scripted by the test. */
class FakeSocket implements ManagedSocket {
  id: string | undefined = undefined;
  connected = false;
  active = false;
  connectCalls = 0;
  disconnected = false;
  readonly emitted: [string, unknown][] = [];
  private connectListeners: (() => void)[] = [];
  private errorListeners: ((error: Error) => void)[] = [];
  private disconnectListeners: (() => void)[] = [];
  private anyListeners: ((event: string, ...args: unknown[]) => void)[] = [];

  constructor(
    readonly origin: string,
    readonly options: SocketClientOptions,
  ) {}

  on(event: 'connect' | 'disconnect', listener: () => void): this;
  on(event: 'connect_error', listener: (error: Error) => void): this;
  on(event: string, listener: (...args: Error[]) => void): this {
    if (event === 'connect') this.connectListeners.push(listener);
    else if (event === 'disconnect') this.disconnectListeners.push(listener);
    else this.errorListeners.push(listener);
    return this;
  }
  onAny(listener: (event: string, ...args: unknown[]) => void) {
    this.anyListeners.push(listener);
    return this;
  }
  offAny() {
    this.anyListeners = [];
    return this;
  }
  removeAllListeners() {
    this.connectListeners = [];
    this.errorListeners = [];
    this.disconnectListeners = [];
    return this;
  }
  connect() {
    this.connectCalls += 1;
    this.active = true;
    return this;
  }
  disconnect() {
    this.disconnected = true;
    this.connected = false;
    this.active = false;
    return this;
  }
  emit(event: string, payload: unknown) {
    this.emitted.push([event, payload]);
    return this;
  }

  /** Runs the auth callback as the client does before each attempt. */
  authenticate(): Promise<AuthAnswer> {
    const auth = this.options.auth;
    if (typeof auth !== 'function') throw new Error('auth is not a callback');
    return new Promise((resolve) => {
      auth((data) => {
        resolve(data as AuthAnswer);
      });
    });
  }
  /** The service accepted an attempt. */
  accept(id: string | null = 'sid-1') {
    this.id = id ?? undefined;
    this.connected = true;
    for (const listener of this.connectListeners) listener();
  }
  /** The service refused an attempt: the client stops trying. */
  refuse() {
    this.active = false;
    for (const listener of this.errorListeners) listener(new Error('UNAUTHORIZED'));
  }
  /** An attempt failed on the way; the client keeps retrying. */
  failInTransit() {
    for (const listener of this.errorListeners) listener(new Error('xhr poll error'));
  }
  deliver(event: string, payload: unknown) {
    for (const listener of this.anyListeners) listener(event, payload);
  }
  /** The connection was lost on the way; the client keeps retrying. */
  drop() {
    this.connected = false;
    this.id = undefined;
  }
  /** The service closed the connection: the client does not try again by itself. */
  closeByServer() {
    this.drop();
    this.active = false;
    for (const listener of this.disconnectListeners) listener();
  }
}

function tokens(accessToken: string): SessionTokens {
  return { accessToken, refreshToken: `r-${accessToken}`, expiresIn: 900, refreshExpiresAt: null };
}

function fakeSync() {
  const calls: string[] = [];
  const sync: ChatSync = {
    connected: () => calls.push('connected'),
    event: (name) => calls.push(`event ${name}`),
    focused: () => calls.push('focused'),
    close: () => calls.push('close'),
  };
  return { calls, sync };
}

function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

let queryClient: QueryClient;
let sockets: FakeSocket[];
let connection: RealtimeConnection | null;
let refresh: ReturnType<typeof vi.fn<() => Promise<RefreshOutcome>>>;
let removers: (() => void)[];

beforeEach(async () => {
  queryClient = new QueryClient();
  sockets = [];
  connection = null;
  removers = [];
  refresh = vi.fn<() => Promise<RefreshOutcome>>();
  await storeSession(tokens('a1'));
});

afterEach(async () => {
  connection?.close();
  for (const remove of removers) remove();
  await clearStoredSession();
  vi.restoreAllMocks();
});

function start(callOnly: boolean, sync: ChatSync = fakeSync().sync): FakeSocket {
  connection = startRealtimeConnection({
    origin: 'http://service.test',
    path: '/realtime',
    callOnly,
    queryClient,
    chatSync: () => sync,
    createSocket: (origin, options) => {
      const socket = new FakeSocket(origin, options);
      sockets.push(socket);
      return socket;
    },
    refreshSession: refresh,
  });
  const socket = sockets.at(-1);
  if (!socket) throw new Error('no socket was created');
  return socket;
}

function record(event: string): unknown[] {
  const payloads: unknown[] = [];
  removers.push(subscribeRealtime(event, (payload) => payloads.push(payload)));
  return payloads;
}

describe('socket options', () => {
  it('connect by hand over WebSocket then long-polling, retrying from 500 ms up to 5 s', () => {
    const options = socketClientOptions('/rt', () => undefined);
    expect(options).toMatchObject({
      path: '/rt',
      autoConnect: false,
      transports: ['websocket', 'polling'],
      tryAllTransports: true,
      reconnection: true,
      reconnectionAttempts: Infinity,
      reconnectionDelay: 500,
      reconnectionDelayMax: 5000,
      randomizationFactor: 0.4,
      timeout: 20_000,
    });
  });
});

describe('startRealtimeConnection', () => {
  it('creates the socket for the origin and path, makes it current, then connects', () => {
    const socket = start(false);
    expect(socket.origin).toBe('http://service.test');
    expect(socket.options.path).toBe('/realtime');
    expect(socket.connectCalls).toBe(1);

    emitRealtime('call.ring_ack', { callId: 'c1' });
    expect(socket.emitted).toEqual([['call.ring_ack', { callId: 'c1' }]]);
    expect(isRealtimeConnected()).toBe(false);
    socket.accept();
    expect(isRealtimeConnected()).toBe(true);
  });

  it('reads the stored token anew at every attempt, and sends null without one', async () => {
    const socket = start(false);
    expect(await socket.authenticate()).toEqual({ token: 'a1' });

    await storeSession(tokens('a2'));
    expect(await socket.authenticate()).toEqual({ token: 'a2' });

    await clearStoredSession();
    expect(await socket.authenticate()).toEqual({ token: null });
  });

  it('announces every connection on the bus with the socket identifier of that connection', () => {
    const connected = record('realtime.connected');
    const socket = start(true);

    socket.accept('sid-1');
    socket.drop();
    socket.accept('sid-2');
    socket.accept(null);

    expect(connected.slice(0, 2)).toEqual([{ connectionId: 'sid-1' }, { connectionId: 'sid-2' }]);
    const last = RealtimeConnectedPayloadSchema.parse(connected[2]);
    expect(last.connectionId).toMatch(/^[0-9a-f-]{36}$/);
  });

  it('in a call window refreshes only the call queries at each connection', () => {
    const invalidated = vi.spyOn(queryClient, 'invalidateQueries');
    const socket = start(true);
    socket.accept();
    expect(invalidated.mock.calls.map(([filters]) => filters?.queryKey)).toEqual([
      ['calls'],
      ['group-call'],
    ]);
  });

  it('in a call window passes events to the bus and makes no cache change', () => {
    const messages = record('message.new');
    const invalidated = vi.spyOn(queryClient, 'invalidateQueries');
    const { calls, sync } = fakeSync();
    const socket = start(true, sync);

    socket.deliver('message.new', { conversationId: 'c1' });

    expect(messages).toEqual([{ conversationId: 'c1' }]);
    expect(invalidated).not.toHaveBeenCalled();
    expect(calls).toEqual([]);
  });

  it('in the main window syncs the cache after each dispatch, even when a subscriber throws', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { calls, sync } = fakeSync();
    removers.push(
      subscribeRealtime('realtime.connected', () => calls.push('bus connected')),
      subscribeRealtime('read.change', () => {
        calls.push('bus read.change');
        throw new Error('broken subscriber');
      }),
      subscribeRealtime('read.change', () => calls.push('second subscriber')),
    );
    const socket = start(false, sync);

    socket.accept();
    socket.deliver('read.change', {});
    socket.deliver('feature.unknown', 1);

    expect(calls).toEqual([
      'bus connected',
      'connected',
      'bus read.change',
      'second subscriber',
      'event read.change',
      'event feature.unknown',
    ]);
  });

  it('keeps reading events when a cache update fails', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const typing = record('typing');
    const sync: ChatSync = {
      ...fakeSync().sync,
      event: () => {
        throw new Error('broken cache update');
      },
    };
    const socket = start(false, sync);

    expect(() => {
      socket.deliver('typing', 1);
      socket.deliver('typing', 2);
    }).not.toThrow();
    expect(typing).toEqual([1, 2]);
  });

  it.each([
    [false, ['focused'], [['conversations']]],
    [true, [], []],
  ])(
    'on window focus (call window %s) syncs and reconnects a lost connection',
    (callOnly, syncCalls, invalidatedKeys) => {
      const { calls, sync } = fakeSync();
      const socket = start(callOnly, sync);
      const invalidated = vi.spyOn(queryClient, 'invalidateQueries');
      socket.accept();
      invalidated.mockClear();
      calls.length = 0;

      window.dispatchEvent(new Event('focus'));
      expect(socket.connectCalls).toBe(1);

      socket.drop();
      window.dispatchEvent(new Event('focus'));
      expect(socket.connectCalls).toBe(2);
      expect(calls).toEqual([...syncCalls, ...syncCalls]);
      expect(invalidated.mock.calls.map(([filters]) => filters?.queryKey)).toEqual([
        ...invalidatedKeys,
        ...invalidatedKeys,
      ]);
    },
  );

  it('tears everything down on close', () => {
    const { calls, sync } = fakeSync();
    const events = record('typing');
    const socket = start(false, sync);
    socket.accept();
    connection?.close();

    socket.deliver('typing', {});
    window.dispatchEvent(new Event('focus'));
    emitRealtime('call.ring_ack', { callId: 'c1' });

    expect(socket.disconnected).toBe(true);
    expect(events).toEqual([]);
    expect(socket.connectCalls).toBe(1);
    expect(socket.emitted).toEqual([]);
    expect(isRealtimeConnected()).toBe(false);
    expect(calls).toEqual(['connected', 'close']);
  });
});

describe('a connection refused by the service', () => {
  async function refusedAttempt(socket: FakeSocket) {
    await socket.authenticate();
    socket.refuse();
    await settle();
  }

  it('refreshes the session once and connects again with the new token', async () => {
    refresh.mockImplementation(async () => {
      await storeSession(tokens('a2'));
      return { kind: 'refreshed', accessToken: 'a2' };
    });
    const socket = start(false);

    await refusedAttempt(socket);
    expect(refresh).toHaveBeenCalledOnce();
    expect(socket.connectCalls).toBe(2);
    expect(await socket.authenticate()).toEqual({ token: 'a2' });

    // Refused again before any success: no second refresh.
    socket.refuse();
    await settle();
    expect(refresh).toHaveBeenCalledOnce();
    expect(socket.connectCalls).toBe(2);

    // After a connection was accepted, a later refusal may refresh again.
    socket.accept();
    await refusedAttempt(socket);
    expect(refresh).toHaveBeenCalledTimes(2);
  });

  it('connects again without a refresh when the stored token is already newer', async () => {
    const socket = start(false);
    await socket.authenticate();
    await storeSession(tokens('a2'));
    socket.refuse();
    await settle();
    expect(refresh).not.toHaveBeenCalled();
    expect(socket.connectCalls).toBe(2);
  });

  it.each<[RefreshOutcome['kind'], number]>([
    ['session-ended', 1],
    ['unavailable', 2],
  ])(
    'after a refresh that ends %s does not connect again at once, allowing %d refresh(es) in two refusals',
    async (kind, refreshes) => {
      refresh.mockResolvedValue(
        kind === 'session-ended' ? { kind: 'session-ended' } : { kind: 'unavailable' },
      );
      const socket = start(false);
      await refusedAttempt(socket);
      expect(socket.connectCalls).toBe(1);

      window.dispatchEvent(new Event('focus'));
      await refusedAttempt(socket);
      expect(refresh).toHaveBeenCalledTimes(refreshes);
    },
  );

  it.each<[string, () => Promise<unknown>]>([
    [
      'the refresh is refused',
      () => Promise.resolve(refresh.mockResolvedValue({ kind: 'session-ended' })),
    ],
    ['the vault was emptied meanwhile', clearStoredSession],
  ])('reports the session over, without connecting again, when %s', async (_case, forget) => {
    let reports = 0;
    removers.push(onSessionRefused(() => (reports += 1)));
    const socket = start(false);
    await socket.authenticate();
    await forget();
    socket.refuse();
    await settle();
    expect(reports).toBe(1);
    expect(socket.connectCalls).toBe(1);
  });

  it('leaves failures on the way to the client, and an attempt without a token alone', async () => {
    const socket = start(false);
    await socket.authenticate();
    socket.failInTransit();
    await settle();
    expect(refresh).not.toHaveBeenCalled();

    await clearStoredSession();
    await refusedAttempt(socket);
    expect(refresh).not.toHaveBeenCalled();
    expect(socket.connectCalls).toBe(1);
  });

  it('does not reconnect when the connection was closed while refreshing', async () => {
    let finish: (outcome: RefreshOutcome) => void = () => undefined;
    refresh.mockReturnValue(
      new Promise((resolve) => {
        finish = resolve;
      }),
    );
    const socket = start(false);
    await refusedAttempt(socket);
    connection?.close();
    finish({ kind: 'refreshed', accessToken: 'a2' });
    await settle();
    expect(socket.connectCalls).toBe(1);
  });
});

describe('reconnectDelayMs', () => {
  // The socket client's backoff: the draw picks the side (its tenths even: shorter) and the size.
  it.each<[number, number, number]>([
    [0, 0, 500],
    [0, 0.25, 450],
    [0, 0.15, 530],
    [1, 0, 1_000],
    [2, 0.99, 2_792],
    [3, 0, 4_000],
    // Past the longest wait only by the randomisation.
    [3, 0.99, 5_000],
    [30, 0, 5_000],
  ])('attempt %d with the draw %d waits %d ms', (attempt, draw, delay) => {
    expect(reconnectDelayMs(attempt, () => draw)).toBe(delay);
  });
});

describe('a connection the client gave up on', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  // The first wait is 500 ms, 40 % either way.
  const SHORTEST_FIRST_MS = 300;
  const LONGEST_FIRST_MS = 700;

  it.each<[string, (socket: FakeSocket) => Promise<void>]>([
    [
      'closed by the service',
      (socket) => {
        socket.accept();
        socket.closeByServer();
        return Promise.resolve();
      },
    ],
    [
      'refused while no new token can be had',
      async (socket) => {
        refresh.mockResolvedValue({ kind: 'unavailable' });
        await socket.authenticate();
        socket.refuse();
        await vi.advanceTimersByTimeAsync(0);
      },
    ],
  ])('%s connects again after the backoff, with no focus', async (_, giveUp) => {
    const socket = start(false);
    await giveUp(socket);
    await vi.advanceTimersByTimeAsync(SHORTEST_FIRST_MS - 1);
    expect(socket.connectCalls).toBe(1);
    await vi.advanceTimersByTimeAsync(LONGEST_FIRST_MS - SHORTEST_FIRST_MS + 1);
    expect(socket.connectCalls).toBe(2);
  });

  it('leaves a connection lost on the way to the client', async () => {
    const socket = start(false);
    socket.accept();
    socket.drop();
    await vi.advanceTimersByTimeAsync(10 * LONGEST_FIRST_MS);
    expect(socket.connectCalls).toBe(1);
  });

  it('connects at once on focus, and not again when the wait ends', async () => {
    const socket = start(false);
    socket.accept();
    socket.closeByServer();
    window.dispatchEvent(new Event('focus'));
    expect(socket.connectCalls).toBe(2);
    await vi.advanceTimersByTimeAsync(10 * LONGEST_FIRST_MS);
    expect(socket.connectCalls).toBe(2);
  });

  it('connects no more once closed', async () => {
    const socket = start(false);
    socket.accept();
    socket.closeByServer();
    connection?.close();
    await vi.advanceTimersByTimeAsync(10 * LONGEST_FIRST_MS);
    expect(socket.connectCalls).toBe(1);
  });
});
