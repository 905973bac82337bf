// ["message-search", conversationId, query, scope]: a conversation's messages matching a text,
// newest page first, older pages by `nextBeforeSeq`.
import { infiniteQueryOptions, type InfiniteData } from '@tanstack/react-query';
import { searchMessages } from '../../service/endpoints';
import { queryKeys, type MessageSearchScope } from '../../service/query-keys';
import type { Message, MessagePage } from '../../service/types';
import { formatServiceTime } from '../../kit';

/** A search text shorter than this (trimmed, in UTF-16 units) is not sent. */
export const SEARCH_MIN_UNITS = 2;
/** Quiet time after the last key before the text is searched. */
export const SEARCH_SETTLE_MS = 300;

export type SearchPages = InfiniteData<MessagePage>;

/** The next (older) page's parameter: the text as the service gave it, never a number. */
export function searchNextPageParam(page: MessagePage): string | undefined {
  return page.hasMore && page.nextBeforeSeq !== null ? page.nextBeforeSeq : undefined;
}

export function searchQueryOptions(
  conversationId: string,
  query: string,
  scope: MessageSearchScope,
) {
  return infiniteQueryOptions({
    queryKey: queryKeys.messageSearch.of(conversationId, query, scope),
    queryFn: ({ pageParam }) => searchMessages(conversationId, query, scope, pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: searchNextPageParam,
    enabled: query.length >= SEARCH_MIN_UNITS,
  });
}

/** Every hit of the loaded pages, newest first. */
export function searchHits(data: SearchPages | undefined): Message[] {
  return data?.pages.flatMap((page) => [...page.items].reverse()) ?? [];
}

/** "dd.MM.yyyy HH:mm" in local time; an unreadable time shows nothing. */
export function hitTime(createdAt: string): string {
  return formatServiceTime(createdAt, 'dd.MM.yyyy HH:mm');
}

/** The name a search hit or a thread root is shown under. */
export function paneSenderName(message: Pick<Message, 'sender' | 'senderBusiness'>): string {
  return message.sender?.displayName ?? message.senderBusiness?.name ?? 'Tavlo';
}
