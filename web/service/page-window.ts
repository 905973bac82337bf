// Long lists keep in the cache only the pages near what the reader sees: pages far past the view,
// in the direction the list pages, are dropped and load again, through the list's own paging,
// when the reader scrolls back to them. A list scrolled end to end then holds what it held before.
import type { InfiniteData, QueryClient, QueryKey } from '@tanstack/react-query';

/** The data with only its first `count` pages (at least one); the same object if it holds no more. */
export function firstPages<T, P>(data: InfiniteData<T, P>, count: number): InfiniteData<T, P> {
  const kept = Math.max(1, count);
  if (data.pages.length <= kept) return data;
  return { pages: data.pages.slice(0, kept), pageParams: data.pageParams.slice(0, kept) };
}

/**
 * Drops the pages of a cached list after its first `count`. Not while a fetch runs: its answer is
 * built on the pages it started with and would bring the dropped ones back; nor when the entry no
 * longer holds `reckonedOn`, the data the count was reckoned on. The entry keeps its age, so a
 * refetch it is due for still comes.
 */
export function keepFirstPages(
  client: QueryClient,
  queryKey: QueryKey,
  count: number,
  reckonedOn?: InfiniteData<unknown>,
): void {
  const state = client.getQueryState<InfiniteData<unknown>>(queryKey);
  if (state?.data === undefined || state.fetchStatus !== 'idle') return;
  if (reckonedOn !== undefined && state.data !== reckonedOn) return;
  const kept = firstPages(state.data, count);
  if (kept === state.data) return;
  client.setQueryData(queryKey, kept, { updatedAt: state.dataUpdatedAt });
}
