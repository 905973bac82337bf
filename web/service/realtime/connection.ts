// One real-time connection of a signed-in window: a Socket.IO socket whose events go to the
// local bus (and, in the main window, to its synchronisation). Framework-free; the shell starts
// one when the window is signed in and closes it when that ends.
import type { QueryClient } from '@tanstack/react-query';
import { io, type ManagerOptions, type SocketOptions } from 'socket.io-client';
import { refreshSession as sharedRefreshSession, type RefreshOutcome } from '../http';
import { randomUuid } from '../installation';
import { queryKeys } from '../query-keys';
import { readStoredSession } from '../session-bridge';
import { reportSessionRefused } from '../session-refusal';
import { dispatchRealtime, setRealtimeSocket, type RealtimeSocket } from './event-bus';
import { REALTIME_CONNECTED_EVENT, type RealtimeConnectedPayload } from './payloads';

export const RECONNECT_FIRST_DELAY_MS = 500;
export const RECONNECT_LONGEST_DELAY_MS = 5_000;
export const RECONNECT_RANDOMISATION = 0.4;
export const CONNECT_TIMEOUT_MS = 20_000;

export type SocketClientOptions = Partial<ManagerOptions & SocketOptions>;

/**
 * The wait before the `attempt`th (from 0) new start of a connection the client gave up on: the
 * socket client's own backoff, doubling from the first delay, randomised, capped at the longest.
 */
export function reconnectDelayMs(attempt: number, random: () => number = Math.random): number {
  const base = RECONNECT_FIRST_DELAY_MS * 2 ** attempt;
  const draw = random();
  const deviation = Math.floor(draw * RECONNECT_RANDOMISATION * base);
  const delay = Math.floor(draw * 10) % 2 === 0 ? base - deviation : base + deviation;
  return Math.floor(Math.min(delay, RECONNECT_LONGEST_DELAY_MS));
}

/**
 * What the main window does with real-time events beyond the bus: keeping the query cache
 * current and announcing new messages. The connection runs it after every dispatch, so a failing
 * subscriber cannot keep the cache from being updated. Call windows run none of it.
 */
export interface ChatSync {
  /** After "realtime.connected" has been dispatched for a connection or reconnection. */
  connected(): void;
  /** After a service event has been dispatched on the bus. */
  event(name: string, payload: unknown): void;
  /** When the window gains focus, before the socket is reconnected. */
  focused(): void;
  /** When the connection is torn down: cancels anything still pending. */
  close(): void;
}

/** Starts the synchronisation of one connection of the main window. */
export type ChatSyncFactory = (client: QueryClient) => ChatSync;

/** The part of a Socket.IO client socket the connection uses. */
export interface ManagedSocket extends RealtimeSocket {
  readonly id: string | undefined;
  /** False once the server refused the connection: the client will not try again by itself. */
  readonly active: boolean;
  on(event: 'connect' | 'disconnect', listener: () => void): unknown;
  on(event: 'connect_error', listener: (error: Error) => void): unknown;
  onAny(listener: (event: string, ...args: unknown[]) => void): unknown;
  offAny(): unknown;
  removeAllListeners(): unknown;
  connect(): unknown;
  disconnect(): unknown;
}

export type SocketFactory = (origin: string, options: SocketClientOptions) => ManagedSocket;

export interface RealtimeConnectionOptions {
  /** The socket's server origin. */
  readonly origin: string;
  /** The bootstrap's real-time path. */
  readonly path: string;
  /** A call window's connection: no cache synchronisation, only the call queries. */
  readonly callOnly: boolean;
  readonly queryClient: QueryClient;
  /** The main window's cache synchronisation; unused with `callOnly`. */
  readonly chatSync: ChatSyncFactory;
  /** The window whose focus reconnects a lost connection at once. */
  readonly focusTarget?: Pick<Window, 'addEventListener' | 'removeEventListener'>;
  readonly createSocket?: SocketFactory;
  readonly refreshSession?: () => Promise<RefreshOutcome>;
}

export interface RealtimeConnection {
  close(): void;
}

interface AuthAnswer {
  token: string | null;
}

const createSocketIo: SocketFactory = (origin, options) => io(origin, options);

// A fault in the cache updates must not escape into the socket client, which would drop the
// rest of the packets it was reading.
function guarded(event: string, update: () => void): void {
  try {
    update();
  } catch (failure: unknown) {
    console.error(`The cache update for the real-time event "${event}" failed`, failure);
  }
}

export function socketClientOptions(
  path: string,
  auth: (answer: (data: AuthAnswer) => void) => void,
): SocketClientOptions {
  return {
    path,
    // Handlers first, then the connection.
    autoConnect: false,
    // A new connection of this window never shares the torn-down one's manager.
    forceNew: true,
    transports: ['websocket', 'polling'],
    tryAllTransports: true,
    reconnection: true,
    reconnectionAttempts: Infinity,
    reconnectionDelay: RECONNECT_FIRST_DELAY_MS,
    reconnectionDelayMax: RECONNECT_LONGEST_DELAY_MS,
    randomizationFactor: RECONNECT_RANDOMISATION,
    timeout: CONNECT_TIMEOUT_MS,
    auth,
  };
}

export function startRealtimeConnection(options: RealtimeConnectionOptions): RealtimeConnection {
  const { callOnly, queryClient } = options;
  const refresh = options.refreshSession ?? sharedRefreshSession;
  const focusTarget = options.focusTarget ?? window;
  const sync: ChatSync | null = callOnly ? null : options.chatSync(queryClient);

  let closed = false;
  // Read through a call: the flag changes in close() while the refusal recovery awaits.
  const isClosed = () => closed;
  // The token the last connection attempt carried (null when it had none).
  let sentToken: string | null = null;
  // Set when a refused connection led to a refresh; cleared by the next connection that is
  // accepted, so a service that keeps refusing fresh tokens does not cause a refresh loop.
  let refreshedSinceConnect = false;
  // A connection the client gave up on (closed by the server, or refused with no new token to
  // be had) is started again after the client's own backoff, while the window stays open.
  let restartTimer: ReturnType<typeof setTimeout> | null = null;
  let restartAttempts = 0;
  const cancelRestart = () => {
    if (restartTimer !== null) clearTimeout(restartTimer);
    restartTimer = null;
  };
  const restartLater = () => {
    if (closed || restartTimer !== null) return;
    restartTimer = setTimeout(() => {
      restartTimer = null;
      if (!closed && !socket.active) socket.connect();
    }, reconnectDelayMs(restartAttempts));
    restartAttempts += 1;
  };

  // Read anew at every attempt: another window, or an API request, may have refreshed the tokens.
  const auth = (answer: (data: AuthAnswer) => void) => {
    readStoredSession().then(
      (session) => {
        sentToken = session?.accessToken ?? null;
        answer({ token: sentToken });
      },
      () => {
        sentToken = null;
        answer({ token: null });
      },
    );
  };

  const socket = (options.createSocket ?? createSocketIo)(
    options.origin,
    socketClientOptions(options.path, auth),
  );

  // The service refused the connection, most likely for an expired access token. The socket
  // client gives up on a refusal, so without this the window would receive nothing until some
  // unrelated request happened to refresh the tokens.
  async function recoverRefusedConnection(): Promise<void> {
    const refusedToken = sentToken;
    if (refusedToken === null || refreshedSinceConnect) return;
    let stored: string | null;
    try {
      stored = (await readStoredSession())?.accessToken ?? null;
    } catch {
      return;
    }
    if (isClosed()) return;
    if (stored === null) {
      // The vault was emptied meanwhile: the window's session is over, as for a request.
      reportSessionRefused();
      return;
    }
    if (stored !== refusedToken) {
      // Someone else refreshed meanwhile: the stored token is newer than the refused one.
      socket.connect();
      return;
    }
    refreshedSinceConnect = true;
    const outcome = await refresh();
    if (isClosed()) return;
    switch (outcome.kind) {
      case 'refreshed':
        socket.connect();
        return;
      case 'unavailable':
      case 'store-failed':
        // No usable token came of it; the next refusal may try again.
        refreshedSinceConnect = false;
        restartLater();
        return;
      case 'session-ended':
        reportSessionRefused();
        return;
    }
  }

  socket.on('connect', () => {
    refreshedSinceConnect = false;
    cancelRestart();
    restartAttempts = 0;
    const payload: RealtimeConnectedPayload = { connectionId: socket.id ?? randomUuid() };
    dispatchRealtime(REALTIME_CONNECTED_EVENT, payload);
    if (sync === null) {
      void queryClient.invalidateQueries({ queryKey: queryKeys.calls.all });
      void queryClient.invalidateQueries({ queryKey: queryKeys.groupCall.all });
      return;
    }
    guarded('connect', () => {
      sync.connected();
    });
  });

  socket.on('connect_error', () => {
    if (socket.active) return; // A failure on the way: the client retries with its backoff.
    void recoverRefusedConnection();
  });

  // The server closed the connection: the client does not try again by itself.
  socket.on('disconnect', () => {
    if (!socket.active) restartLater();
  });

  socket.onAny((event, ...args) => {
    const payload = args[0];
    dispatchRealtime(event, payload);
    if (sync !== null) {
      guarded(event, () => {
        sync.event(event, payload);
      });
    }
  });

  // Coming back to the window reconnects at once, without waiting for the backoff.
  const onFocus = () => {
    if (sync !== null) {
      sync.focused();
      void queryClient.invalidateQueries({ queryKey: queryKeys.conversations.all });
    }
    if (!socket.connected) {
      cancelRestart();
      socket.connect();
    }
  };
  focusTarget.addEventListener('focus', onFocus);

  setRealtimeSocket(socket);
  socket.connect();

  return {
    close() {
      if (closed) return;
      closed = true;
      cancelRestart();
      sync?.close();
      focusTarget.removeEventListener('focus', onFocus);
      socket.offAny();
      socket.removeAllListeners();
      socket.disconnect();
      setRealtimeSocket(null);
    },
  };
}
