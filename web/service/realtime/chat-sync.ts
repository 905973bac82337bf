// What the main window does with real-time events beyond the bus: keeping the query cache
// current and announcing new messages. SocketManager runs it after every dispatch, so a failing
// subscriber cannot keep the cache from being updated. Call windows run none of it.
import type { QueryClient } from '@tanstack/react-query';
import { createCacheSync } from '../cache-sync/cache-sync';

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

export const createChatSync: ChatSyncFactory = (client) => createCacheSync(client);
