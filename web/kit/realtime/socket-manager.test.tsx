import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appConfig } from '../../service/config';
import { sessionStore } from '../../service/session-store';
import { BootstrapSchema, type Bootstrap } from '../../service/types';
import { bootstrapJson } from '../../service/types/fixtures.test-support';
import { SocketManager } from './socket-manager';

interface CreatedSocket {
  readonly origin: string;
  readonly path: unknown;
  readonly disconnect: ReturnType<typeof vi.fn>;
}

const created = vi.hoisted(() => [] as CreatedSocket[]);

vi.mock('socket.io-client', () => ({
  io: (origin: string, options: { path?: unknown }) => {
    const socket = {
      id: undefined,
      connected: false,
      active: false,
      on: vi.fn(),
      onAny: vi.fn(),
      offAny: vi.fn(),
      removeAllListeners: vi.fn(),
      connect: vi.fn(),
      disconnect: vi.fn(),
      emit: vi.fn(),
    };
    created.push({ origin, path: options.path, disconnect: socket.disconnect });
    return socket;
  },
}));

function bootstrap(change: (json: Record<string, unknown>) => void = () => undefined): Bootstrap {
  const json = bootstrapJson();
  change(json);
  return BootstrapSchema.parse(json);
}

function renderManager(callOnly?: boolean) {
  return render(
    <StrictMode>
      <QueryClientProvider client={new QueryClient()}>
        <SocketManager callOnly={callOnly} />
      </QueryClientProvider>
    </StrictMode>,
  );
}

/** Sockets still open: created and not yet disconnected. */
function openSockets(): CreatedSocket[] {
  return created.filter((socket) => socket.disconnect.mock.calls.length === 0);
}

beforeEach(() => {
  created.length = 0;
  sessionStore.getState().setSignedOut();
});

afterEach(() => {
  cleanup();
  sessionStore.getState().setSignedOut();
});

describe('SocketManager', () => {
  it('connects only while signed in, to the socket origin and the bootstrap path', () => {
    renderManager();
    expect(created).toEqual([]);

    act(() => {
      sessionStore.getState().setSignedIn(bootstrap());
    });
    expect(openSockets()).toHaveLength(1);
    expect(openSockets()[0]).toMatchObject({
      origin: appConfig.SOCKET_ORIGIN,
      path: '/realtime',
    });

    act(() => {
      sessionStore.getState().setSignedOut();
    });
    expect(openSockets()).toEqual([]);
  });

  it('keeps the connection when only the bootstrap object changes', () => {
    sessionStore.getState().setSignedIn(bootstrap());
    renderManager();
    const before = openSockets();
    expect(before).toHaveLength(1);

    act(() => {
      const state = sessionStore.getState();
      state.setUnread({ conversations: 1, messages: 3, mentions: 0, requests: 0 });
      state.setCompatibility(bootstrap().compatibility);
    });

    expect(openSockets()).toEqual(before);
  });

  it.each([
    [
      'the realtime path',
      (json: Record<string, unknown>) => {
        json.runtime = { ...(json.runtime as object), realtimePath: '/socket' };
      },
    ],
    [
      'the viewer',
      (json: Record<string, unknown>) => {
        json.viewer = { ...(json.viewer as object), id: 'u2' };
      },
    ],
  ])('reconnects when %s changes', (_name, change) => {
    sessionStore.getState().setSignedIn(bootstrap());
    renderManager();
    const [first] = openSockets();

    act(() => {
      sessionStore.getState().setSignedIn(bootstrap(change));
    });

    const open = openSockets();
    expect(open).toHaveLength(1);
    expect(open[0]).not.toBe(first);
  });

  it('closes the connection when it is removed', () => {
    sessionStore.getState().setSignedIn(bootstrap());
    const { unmount } = renderManager(true);
    expect(openSockets()).toHaveLength(1);
    unmount();
    expect(openSockets()).toEqual([]);
  });
});
