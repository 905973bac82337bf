// The cache entries one new message changes. A message of a known conversation makes stale only
// the lists that hold that conversation or may now gain it (it moves to their top), and only that
// conversation's messages, pins, searches and call; everything else stays fresh, so a filter not
// touched is not fetched again when it is next shown.
import type { Query, QueryClient, QueryKey } from '@tanstack/react-query';
import { queryKeys } from '../query-keys';
import type { MessageNewPayload } from '../realtime/payloads';
import { ConversationFilterSchema, type Conversation, type ConversationFilter } from '../types';
import { findCachedConversation } from './read-state';

/** Whether the list of `filter` may hold `conversation` once `fromViewer` says who wrote last. */
export function filterMayHold(
  filter: ConversationFilter,
  conversation: Conversation,
  fromViewer: boolean,
): boolean {
  const { viewer } = conversation;
  if (filter === 'archived') return viewer.isArchived;
  if (viewer.isArchived) return false;
  if (filter === 'requests') return viewer.isRequest;
  if (viewer.isRequest) return false;
  switch (filter) {
    case 'all':
      return true;
    case 'unread':
      return !fromViewer || viewer.unreadCount > 0;
    case 'dm':
      return conversation.type === 'DM' && conversation.business === null;
    case 'groups':
      return conversation.type === 'GROUP' && conversation.business === null;
    case 'channels':
      return conversation.type === 'CHANNEL';
    case 'business':
      return conversation.business !== null;
    case 'listings':
      // What makes a conversation a listing's is the service's to say.
      return true;
  }
}

function pagesHold(data: unknown, conversationId: string): boolean {
  if (typeof data !== 'object' || data === null) return false;
  const pages: unknown = Reflect.get(data, 'pages');
  if (!Array.isArray(pages)) return false;
  return pages.some((page: unknown) => {
    const items: unknown = typeof page === 'object' && page !== null && Reflect.get(page, 'items');
    return (
      Array.isArray(items) &&
      items.some(
        (item: unknown) =>
          typeof item === 'object' && item !== null && Reflect.get(item, 'id') === conversationId,
      )
    );
  });
}

function messagesOf(data: unknown): unknown[] {
  if (typeof data !== 'object' || data === null) return [];
  const items: unknown = Reflect.get(data, 'items');
  return Array.isArray(items) ? items : [];
}

/** The predicate of the chat lists (and discovery) a new message makes stale. */
function listChanged(
  conversationId: string,
  known: Conversation | null,
  fromViewer: boolean,
): (query: Query) => boolean {
  return (query) => {
    if (pagesHold(query.state.data, conversationId)) return true;
    const filter = ConversationFilterSchema.safeParse(query.queryKey[1]);
    if (!filter.success) return false;
    // Unknown to the cache: any list might gain it.
    if (known === null) return true;
    // A search matches on names, which a message does not change.
    if (query.queryKey.length > 2) return false;
    return filterMayHold(filter.data, known, fromViewer);
  };
}

interface ScopedKey {
  readonly queryKey: QueryKey;
  readonly predicate?: (query: Query) => boolean;
}

/** The keys a valid new message makes stale, in the order the screens rely on. */
export function newMessageScope(
  client: QueryClient,
  payload: MessageNewPayload,
  viewerId: string | null,
): readonly ScopedKey[] {
  const { conversationId, message } = payload;
  const known = findCachedConversation(conversationId, client);
  const fromViewer =
    message.viewer.isAuthor || (viewerId !== null && message.sender?.id === viewerId);
  const scoped: ScopedKey[] = [
    {
      queryKey: queryKeys.conversations.all,
      predicate: listChanged(conversationId, known, fromViewer),
    },
    { queryKey: queryKeys.groupCall.of(conversationId) },
    { queryKey: queryKeys.messages.of(conversationId) },
  ];
  if (message.threadRootId !== null) {
    scoped.push({ queryKey: queryKeys.thread.of(message.threadRootId) });
  }
  scoped.push(
    { queryKey: queryKeys.pins.of(conversationId) },
    {
      queryKey: queryKeys.messageContext.all,
      // A context not loaded yet, or one around a message of this conversation.
      predicate: (query) => {
        const items = messagesOf(query.state.data);
        return (
          items.length === 0 ||
          items.some(
            (item) =>
              typeof item === 'object' &&
              item !== null &&
              Reflect.get(item, 'conversationId') === conversationId,
          )
        );
      },
    },
    { queryKey: [...queryKeys.messageSearch.all, conversationId] },
    { queryKey: queryKeys.conversationMedia.of(conversationId) },
  );
  return scoped;
}
