// Paged admin lists: the first page without a cursor, each further page with the last answer's.

import { useInfiniteQuery, type QueryKey } from '@tanstack/react-query';
import type { Page } from '../service/types';

export function usePagedList<T>(
  queryKey: QueryKey,
  load: (cursor: string | null) => Promise<Page<T>>,
) {
  const query = useInfiniteQuery({
    queryKey,
    queryFn: ({ pageParam }) => load(pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => (last.hasMore && last.nextCursor !== null ? last.nextCursor : null),
  });
  const items = query.data?.pages.flatMap((page) => page.items) ?? [];
  return {
    items,
    loading: query.isPending,
    error: query.isError,
    retry: () => void query.refetch(),
    hasMore: query.hasNextPage,
    loadingMore: query.isFetchingNextPage,
    more: () => void query.fetchNextPage(),
  };
}

/** A count, or a dash while it is unknown or failed. */
export function countText(value: number | null | undefined): string {
  return value === null || value === undefined ? '—' : String(value);
}
