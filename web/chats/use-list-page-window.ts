// The chat list keeps in the cache only the pages near the rows in view: later pages are dropped
// and load again, through the list's own paging, when the reader scrolls down to them.
import { useQueryClient, type InfiniteData, type QueryKey } from '@tanstack/react-query';
import { useCallback, useEffect, useLayoutEffect, useRef } from 'react';
import type { ListRange } from 'react-virtuoso';
import { keepFirstPages } from '../service/page-window';
import type { Conversation, Page } from '../service/types';
import {
  LIST_PAGES_KEPT_PAST_VIEW,
  listPagesInReach,
  type ListRow,
} from './conversation-list-model';

interface ListWindow {
  readonly queryKey: QueryKey;
  readonly data: InfiniteData<Page<Conversation>> | undefined;
  readonly rows: readonly ListRow[];
  /** Off for a search: its status counts the results loaded. */
  readonly enabled: boolean;
}

/** The list's `rangeChanged`: drops the pages past the rows in view and a few more. */
export function useListPageWindow(list: ListWindow): (range: ListRange) => void {
  const client = useQueryClient();
  const latest = useRef(list);
  useLayoutEffect(() => {
    latest.current = list;
  });
  // The list shown again starts at its top.
  useEffect(
    () => () => {
      const { queryKey, enabled } = latest.current;
      if (enabled) keepFirstPages(client, queryKey, 1 + LIST_PAGES_KEPT_PAST_VIEW);
    },
    [client],
  );
  return useCallback(
    (range: ListRange) => {
      const { queryKey, data, rows, enabled } = latest.current;
      if (!enabled || data === undefined) return;
      const kept = listPagesInReach(
        data.pages,
        rows,
        [range.startIndex, range.endIndex],
        LIST_PAGES_KEPT_PAST_VIEW,
      );
      keepFirstPages(client, queryKey, kept, data);
    },
    [client],
  );
}
