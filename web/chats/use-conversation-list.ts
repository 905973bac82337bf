import { useInfiniteQuery, type QueryKey } from '@tanstack/react-query';
import { listConversations } from '../service/endpoints';
import { conversationListQuery, LIST_FRESH_MS } from '../service/list-queries';
import { queryKeys } from '../service/query-keys';
import { useSettledValue } from '../kit';
import type { ConversationFilter } from '../service/types';

export const SEARCH_SETTLE_MS = 180;

/** The trimmed search text once it has stopped changing, and whether the current text matches it. */
export function useSettledSearch(search: string): { debounced: string; settled: boolean } {
  const trimmed = search.trim();
  const debounced = useSettledValue(trimmed, SEARCH_SETTLE_MS);
  return { debounced, settled: debounced === trimmed };
}

/** ["conversations", filter] (shared with the home page and the palette), or its search. */
export function useConversationList(filter: ConversationFilter, search: string) {
  const { debounced, settled } = useSettledSearch(search);
  const shared = conversationListQuery(filter);
  const searching = debounced !== '';
  const queryKey: QueryKey = searching
    ? queryKeys.conversations.search(filter, debounced)
    : shared.queryKey;
  const query = useInfiniteQuery({
    queryKey,
    // The signal aborts a search another one has replaced.
    queryFn: ({ pageParam, signal }) =>
      listConversations(filter, {
        cursor: pageParam,
        q: searching ? debounced : undefined,
        signal,
      }),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => (last.hasMore ? (last.nextCursor ?? undefined) : undefined),
    staleTime: LIST_FRESH_MS,
    enabled: settled,
  });
  return { query, queryKey, debounced, settled };
}
