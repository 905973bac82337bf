// Lists that several pages read from one cache entry: each page asks with the same options, so
// they share the entry's pages, its freshness and its paging.
import { infiniteQueryOptions } from '@tanstack/react-query';
import { listConversations } from './endpoints/conversations';
import { listNotifications } from './endpoints/notifications';
import { queryKeys } from './query-keys';
import type { ConversationFilter } from './types';

export const LIST_FRESH_MS = 30_000;

/** A conversation list of one filter (the home page and the command palette read "all"). */
export function conversationListQuery(filter: ConversationFilter) {
  return infiniteQueryOptions({
    queryKey: queryKeys.conversations.list(filter),
    queryFn: ({ pageParam, signal }) => listConversations(filter, { cursor: pageParam, signal }),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => (last.hasMore ? (last.nextCursor ?? undefined) : undefined),
    staleTime: LIST_FRESH_MS,
  });
}

/** The viewer's activity notifications (the activity page and the home page). */
export function activityListQuery() {
  return infiniteQueryOptions({
    queryKey: queryKeys.activity.all,
    queryFn: ({ pageParam }) => listNotifications(pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => last.nextCursor ?? undefined,
    staleTime: LIST_FRESH_MS,
  });
}
