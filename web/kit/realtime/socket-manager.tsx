import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { appConfig } from '../../service/config';
import { useSessionStore } from '../../service/session-store';
import { startRealtimeConnection } from '../../service/realtime/connection';
import { createMainWindowSync } from './main-window-sync';

export interface SocketManagerProps {
  /** A call window's connection: events go to the bus, and only the call queries refresh. */
  readonly callOnly?: boolean;
}

/** Holds the window's real-time connection while it is signed in. Renders nothing. */
export function SocketManager({ callOnly = false }: SocketManagerProps) {
  const queryClient = useQueryClient();
  const signedIn = useSessionStore((state) => state.status === 'signed-in');
  const realtimePath = useSessionStore((state) => state.bootstrap?.runtime.realtimePath ?? null);
  const viewerId = useSessionStore((state) => state.viewer?.id ?? null);

  // Only these primitives restart the connection: a new bootstrap object (an unread refresh, a
  // heartbeat verdict) with the same path and viewer keeps it.
  useEffect(() => {
    if (!signedIn || realtimePath === null || viewerId === null) return undefined;
    const connection = startRealtimeConnection({
      origin: appConfig.SOCKET_ORIGIN,
      path: realtimePath,
      callOnly,
      queryClient,
      chatSync: createMainWindowSync,
    });
    return () => {
      connection.close();
    };
  }, [signedIn, realtimePath, viewerId, callOnly, queryClient]);

  return null;
}
