// What the main window does with real-time events beyond the bus: keeping the query cache
// current and announcing new messages. SocketManager runs it after every dispatch, so a failing
// subscriber cannot keep the cache from being updated. Call windows run none of it.
import type { QueryClient } from '@tanstack/react-query';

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

// The cache updates and message announcements plug in here; until they do, the main window's
// connection only carries events to the bus.
export const createChatSync: ChatSyncFactory = () => ({
  connected: () => undefined,
  event: () => undefined,
  focused: () => undefined,
  close: () => undefined,
});
