// Whether this window is signed in, with the signed-in viewer and the start-up bootstrap (unread
// counters, compatibility, run-time settings). Each window holds its own; the start-up gate picks
// its screen from `status`. Framework-free; components read it through `useSessionStore`.
import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { Bootstrap, Compatibility, UnreadCounts, Viewer } from './types';

/**
 * "vault-unavailable": the system's secret store could not be read (locked or not running); the
 * stored session is kept until it can be.
 */
export type SessionStatus =
  'starting' | 'signed-in' | 'signed-out' | 'offline' | 'vault-unavailable';

export interface SessionFields {
  status: SessionStatus;
  viewer: Viewer | null;
  bootstrap: Bootstrap | null;
}

/** One conversation's unread counts before and after it was read. */
interface ConversationReadChange {
  previousUnread: number;
  previousMentions: number;
  unread: number;
  mentions: number;
}

export interface SessionActions {
  setSignedIn: (bootstrap: Bootstrap) => void;
  setSignedOut: () => void;
  /** Keeps the viewer and bootstrap held before. */
  setOffline: () => void;
  /** Keeps the viewer and bootstrap held before. */
  setVaultUnavailable: () => void;
  setViewer: (viewer: Viewer) => void;
  /** Nothing happens while no bootstrap is held. */
  setCompatibility: (compatibility: Compatibility) => void;
  /** Nothing happens while no bootstrap is held. */
  setUnread: (unread: UnreadCounts) => void;
  /** Lowers the totals after one conversation was read; nothing without a bootstrap. */
  applyConversationRead: (
    previousUnread: number,
    previousMentions: number,
    unread: number,
    mentions: number,
  ) => void;
}

export type SessionState = SessionFields & SessionActions;

/** The totals after one conversation went from `change.previous*` to its new counts. */
function unreadAfterRead(totals: UnreadCounts, change: ConversationReadChange): UnreadCounts {
  const messagesDrop = Math.max(0, change.previousUnread - change.unread);
  const mentionsDrop = Math.max(0, change.previousMentions - change.mentions);
  const conversationsDrop = change.previousUnread > 0 && change.unread === 0 ? 1 : 0;
  return {
    conversations: Math.max(0, totals.conversations - conversationsDrop),
    messages: Math.max(0, totals.messages - messagesDrop),
    mentions: Math.max(0, totals.mentions - mentionsDrop),
    requests: totals.requests,
  };
}

export function createSessionStore(): StoreApi<SessionState> {
  return createStore<SessionState>()((set) => {
    // Every change of the bootstrap replaces the object, so selectors of it see the change.
    const updateBootstrap = (change: (bootstrap: Bootstrap) => Partial<Bootstrap>) => {
      set((state) =>
        state.bootstrap === null
          ? state
          : { bootstrap: { ...state.bootstrap, ...change(state.bootstrap) } },
      );
    };
    return {
      status: 'starting',
      viewer: null,
      bootstrap: null,

      setSignedIn: (bootstrap) => {
        set({ status: 'signed-in', viewer: bootstrap.viewer, bootstrap });
      },
      setSignedOut: () => {
        set({ status: 'signed-out', viewer: null, bootstrap: null });
      },
      setOffline: () => {
        set({ status: 'offline' });
      },
      setVaultUnavailable: () => {
        set({ status: 'vault-unavailable' });
      },
      setViewer: (viewer) => {
        set({ viewer });
      },
      setCompatibility: (compatibility) => {
        updateBootstrap(() => ({ compatibility }));
      },
      setUnread: (unread) => {
        updateBootstrap(() => ({ unread }));
      },
      applyConversationRead: (previousUnread, previousMentions, unread, mentions) => {
        updateBootstrap((bootstrap) => ({
          unread: unreadAfterRead(bootstrap.unread, {
            previousUnread,
            previousMentions,
            unread,
            mentions,
          }),
        }));
      },
    };
  });
}

/** The window's one session store, created when the web client starts. */
export const sessionStore = createSessionStore();

/** Selects a slice of the session state; the component re-renders when that slice changes. */
export function useSessionStore<T>(selector: (state: SessionState) => T): T {
  return useStore(sessionStore, selector);
}

// The actions never change, so non-component code may call them directly.
export const {
  setSignedIn,
  setSignedOut,
  setOffline,
  setVaultUnavailable,
  setViewer,
  setCompatibility,
  setUnread,
  applyConversationRead,
} = sessionStore.getState();
