// A console's dashboard: pages merged into one record, polled, and the selection it can clear.
import { useInfiniteQuery, type InfiniteData } from '@tanstack/react-query';
import { useCallback, useDeferredValue, useMemo, useState } from 'react';
import {
  dashboardRequest,
  nextPageCursor,
  type DashboardFilters,
  type DashboardRequest,
  type Paged,
  type Polling,
} from './console-queries';
import { nextTask } from './worker-transport';

/** A page with the moment its request left, so answers can be told from before a selection. */
export interface DatedPage<P> {
  readonly page: P;
  readonly requestedAt: number;
}

export interface ConsoleDashboardOptions<F extends string, P extends Paged> {
  readonly root: string;
  readonly filters: DashboardFilters<F>;
  readonly fetchPage: (request: DashboardRequest<F>) => Promise<P>;
  readonly polling: Polling;
}

const sameEntries = (a: readonly unknown[], b: readonly unknown[]) =>
  a.length === b.length && a.every((entry, index) => entry === b[index]);

/** The list held before while its entries are the same ones, so an unchanged poll moves nothing. */
export function useStableList<T>(list: readonly T[]): readonly T[] {
  const [held, setHeld] = useState(list);
  if (held === list || sameEntries(held, list)) return held;
  setHeld(list);
  return list;
}

export function useConsoleDashboard<F extends string, P extends Paged>({
  root,
  filters,
  fetchPage,
  polling,
}: ConsoleDashboardOptions<F, P>) {
  // The typed search reaches the query trimmed and deferred, so typing never waits on it.
  const search = useDeferredValue(filters.search.trim());
  const query = useInfiniteQuery<
    DatedPage<P>,
    Error,
    InfiniteData<DatedPage<P>, string | null>,
    unknown[],
    string | null
  >({
    queryKey: [root, filters.filter, filters.status, search],
    queryFn: async ({ pageParam }) => {
      const requestedAt = Date.now();
      const page = await fetchPage(
        dashboardRequest({ filter: filters.filter, status: filters.status, search }, pageParam),
      );
      // The cache compares a large answer with the one before; not in the task that checked it.
      await nextTask();
      return { page, requestedAt };
    },
    initialPageParam: null,
    getNextPageParam: (last) => nextPageCursor(last.page),
    ...polling,
  });
  const pages = useMemo(() => (query.data?.pages ?? []).map((each) => each.page), [query.data]);
  return {
    query,
    pages,
    first: pages[0],
    answeredFrom: query.data?.pages[0]?.requestedAt ?? 0,
    searching: search !== '',
  };
}

/**
 * The selected entry. Only a dashboard answer requested after the selection can clear it, so an
 * entry just created keeps its inspector until the dashboard catches up.
 */
export function useConsoleSelection(ids: readonly string[] | undefined, answeredFrom: number) {
  const [selected, setSelected] = useState<{ id: string; at: number } | null>(null);
  if (
    selected !== null &&
    ids !== undefined &&
    answeredFrom >= selected.at &&
    !ids.includes(selected.id)
  ) {
    setSelected(null);
  }
  const select = useCallback((id: string) => {
    setSelected({ id, at: Date.now() });
  }, []);
  const clear = useCallback(() => {
    setSelected(null);
  }, []);
  return { selectedId: selected?.id ?? null, select, clear };
}
