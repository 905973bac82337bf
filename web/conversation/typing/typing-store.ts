// Who is typing in which conversation, from the service's "typing" events. Framework-free; the
// subscription owns the expiry timers and empties the store when it ends.
import { useMemo } from 'react';
import { useStore } from 'zustand';
import { createStore } from 'zustand/vanilla';
import {
  subscribeRealtime,
  TypingMessageNewSchema,
  TypingPayloadSchema,
} from '../../service/realtime';

export interface TypingState {
  /** Conversation id → user id → display name; a conversation nobody types in has no entry. */
  readonly byConversation: ReadonlyMap<string, ReadonlyMap<string, string>>;
}

const EMPTY_STATE: TypingState = { byConversation: new Map() };

export const typingStore = createStore<TypingState>(() => EMPTY_STATE);

/** Sets (or, with a null name, removes) one user's typing in one conversation. */
export function setTypingUser(conversationId: string, userId: string, name: string | null): void {
  typingStore.setState((state) => {
    const current = state.byConversation.get(conversationId);
    if (name === null && current?.has(userId) !== true) return state;
    const users = new Map(current);
    if (name === null) users.delete(userId);
    else users.set(userId, name);
    const byConversation = new Map(state.byConversation);
    if (users.size === 0) byConversation.delete(conversationId);
    else byConversation.set(conversationId, users);
    return { byConversation };
  });
}

const timerKey = (conversationId: string, userId: string) => `${conversationId}:${userId}`;

/** Follows the typing events for `viewerId`; the returned function stops and forgets them all. */
export function subscribeTyping(viewerId: string): () => void {
  const timers = new Map<string, ReturnType<typeof setTimeout>>();

  const cancel = (key: string) => {
    const timer = timers.get(key);
    if (timer === undefined) return;
    clearTimeout(timer);
    timers.delete(key);
  };

  const stopTyping = subscribeRealtime('typing', (payload) => {
    const parsed = TypingPayloadSchema.safeParse(payload);
    if (!parsed.success || parsed.data.userId === viewerId) return;
    const { conversationId, userId, displayName, expiresInMs } = parsed.data;
    setTypingUser(conversationId, userId, displayName);
    const key = timerKey(conversationId, userId);
    cancel(key);
    timers.set(
      key,
      setTimeout(() => {
        timers.delete(key);
        setTypingUser(conversationId, userId, null);
      }, expiresInMs),
    );
  });

  // Only the sender is read, so a message the full schema would refuse still ends the typing.
  const stopMessages = subscribeRealtime('message.new', (payload) => {
    const parsed = TypingMessageNewSchema.safeParse(payload);
    if (!parsed.success || parsed.data.message.sender === null) return;
    const { conversationId, sender } = parsed.data.message;
    cancel(timerKey(conversationId, sender.id));
    setTypingUser(conversationId, sender.id, null);
  });

  return () => {
    stopTyping();
    stopMessages();
    for (const timer of timers.values()) clearTimeout(timer);
    timers.clear();
    typingStore.setState(EMPTY_STATE, true);
  };
}

const NOBODY: ReadonlyMap<string, string> = new Map();

/** The names of the users typing in the conversation, in the order they started. */
export function useTypingUsers(conversationId: string): readonly string[] {
  const users = useStore(
    typingStore,
    (state) => state.byConversation.get(conversationId) ?? NOBODY,
  );
  return useMemo(() => [...users.values()], [users]);
}
