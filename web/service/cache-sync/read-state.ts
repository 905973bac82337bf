// Read positions written straight into the cached conversations, so the chat list and the
// counters change at once instead of waiting for a refetch. Framework-free.
import type { InfiniteData, QueryClient, QueryKey } from '@tanstack/react-query';
import { queryClient } from '../query-client';
import { queryKeys } from '../query-keys';
import type { ReadChangePayload } from '../realtime/payloads';
import { sessionStore } from '../session-store';
import {
  ConversationFilterSchema,
  subtractSeq,
  type Conversation,
  type ConversationFilter,
  type Page,
  type ReadState,
} from '../types';

type ConversationPages = InfiniteData<Page<Conversation>>;

const LARGEST_DISTANCE = BigInt(Number.MAX_SAFE_INTEGER);

/** How many messages lie after `from` up to `to`: 0 when none, capped at the largest safe integer. */
export function seqDistance(from: string, to: string): number {
  const distance = subtractSeq(to, from);
  if (distance <= 0n) return 0;
  return distance > LARGEST_DISTANCE ? Number.MAX_SAFE_INTEGER : Number(distance);
}

function isConversationPages(data: unknown): data is ConversationPages {
  if (typeof data !== 'object' || data === null) return false;
  const pages: unknown = Reflect.get(data, 'pages');
  return (
    Array.isArray(pages) &&
    pages.every(
      (page: unknown) =>
        typeof page === 'object' && page !== null && Array.isArray(Reflect.get(page, 'items')),
    )
  );
}

function isConversation(data: unknown): data is Conversation {
  return (
    typeof data === 'object' &&
    data !== null &&
    typeof Reflect.get(data, 'id') === 'string' &&
    typeof Reflect.get(data, 'viewer') === 'object'
  );
}

interface ConversationList {
  readonly key: QueryKey;
  readonly filter: ConversationFilter;
  readonly data: ConversationPages;
}

/**
 * The chat lists of the cache: keys ["conversations", filter, ...] whose filter is a
 * conversation filter. Discovery (["conversations", "discover", "global"]) holds other items.
 */
function cachedConversationLists(client: QueryClient): ConversationList[] {
  const lists: ConversationList[] = [];
  for (const [key, data] of client.getQueriesData({ queryKey: queryKeys.conversations.all })) {
    const filter = ConversationFilterSchema.safeParse(key[1]);
    if (filter.success && isConversationPages(data)) {
      lists.push({ key, filter: filter.data, data });
    }
  }
  return lists;
}

/** The conversation as the cache holds it: its own entry first, else the first list that has it. */
export function findCachedConversation(
  conversationId: string,
  client: QueryClient = queryClient,
): Conversation | null {
  const own = client.getQueryData(queryKeys.conversation.detail(conversationId));
  if (isConversation(own)) return own;
  for (const list of cachedConversationLists(client)) {
    for (const page of list.data.pages) {
      const found = page.items.find((item) => item.id === conversationId);
      if (found) return found;
    }
  }
  return null;
}

function withReadState(conversation: Conversation, state: ReadState): Conversation {
  return {
    ...conversation,
    viewer: {
      ...conversation.viewer,
      lastReadSeq: state.lastReadSeq,
      unreadCount: state.unreadCount,
      unreadMentionCount: state.unreadMentionCount,
    },
  };
}

/**
 * Writes the viewer's read state of one conversation into its cached entry and every chat list
 * holding it (the "unread" lists drop it once nothing is unread), then lowers the session's
 * counters by what the cache said was unread before.
 */
export function applyReadStateToCaches(
  conversationId: string,
  state: ReadState,
  client: QueryClient = queryClient,
): void {
  let previousUnread = 0;
  let previousMentions = 0;
  const raise = (conversation: Conversation) => {
    previousUnread = Math.max(previousUnread, conversation.viewer.unreadCount);
    previousMentions = Math.max(previousMentions, conversation.viewer.unreadMentionCount);
  };

  const detailKey = queryKeys.conversation.detail(conversationId);
  const own = client.getQueryData(detailKey);
  if (isConversation(own) && own.id === conversationId) {
    raise(own);
    client.setQueryData(detailKey, withReadState(own, state));
  }

  for (const list of cachedConversationLists(client)) {
    if (!list.data.pages.some((page) => page.items.some((item) => item.id === conversationId))) {
      continue;
    }
    const dropWhenRead = list.filter === 'unread' && state.unreadCount === 0;
    const pages = list.data.pages.map((page) => {
      if (!page.items.some((item) => item.id === conversationId)) return page;
      const items: Conversation[] = [];
      for (const item of page.items) {
        if (item.id !== conversationId) {
          items.push(item);
          continue;
        }
        raise(item);
        if (!dropWhenRead) items.push(withReadState(item, state));
      }
      return { ...page, items };
    });
    client.setQueryData<ConversationPages>(list.key, { ...list.data, pages });
  }

  sessionStore
    .getState()
    .applyConversationRead(
      previousUnread,
      previousMentions,
      state.unreadCount,
      state.unreadMentionCount,
    );
}

/**
 * Applies a "read.change" of the viewer to the cached conversation. Returns whether the caches
 * were changed: not for another user, nor for a conversation the cache does not hold (or holds
 * without a last message).
 */
export function applyViewerReadChange(
  payload: ReadChangePayload,
  viewerId: string,
  client: QueryClient = queryClient,
): boolean {
  if (payload.userId !== viewerId) return false;
  const conversation = findCachedConversation(payload.conversationId, client);
  const lastMessage = conversation?.lastMessage ?? null;
  if (conversation === null || lastMessage === null) return false;
  const unreadCount = seqDistance(payload.lastReadSeq, lastMessage.seq);
  const unreadMentionCount = unreadCount === 0 ? 0 : conversation.viewer.unreadMentionCount;
  applyReadStateToCaches(
    payload.conversationId,
    { lastReadSeq: payload.lastReadSeq, unreadCount, unreadMentionCount },
    client,
  );
  return true;
}
