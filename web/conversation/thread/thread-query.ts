// ["thread", rootMessageId]: the replies to one message, oldest first, later pages by the last
// page's `latestSeq`.
import { infiniteQueryOptions, type InfiniteData } from '@tanstack/react-query';
import { getMessageThread } from '../../service/endpoints';
import { queryKeys } from '../../service/query-keys';
import type { Message, MessageThreadPage } from '../../service/types';

export type ThreadPages = InfiniteData<MessageThreadPage>;

/** The next page's parameter: the text as the service gave it, never a number. */
export function threadNextPageParam(page: MessageThreadPage): string | undefined {
  return page.hasMore && page.latestSeq !== null ? page.latestSeq : undefined;
}

export function threadQueryOptions(rootMessageId: string) {
  return infiniteQueryOptions({
    queryKey: queryKeys.thread.of(rootMessageId),
    queryFn: ({ pageParam }) => getMessageThread(rootMessageId, pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: threadNextPageParam,
  });
}

export function threadReplies(data: ThreadPages | undefined): Message[] {
  return data?.pages.flatMap((page) => page.items) ?? [];
}

/** Pages of a thread kept past the last one with a reply in view; later pages are dropped. */
export const THREAD_PAGES_KEPT_PAST_VIEW = 2;
/** Pages kept for a thread no pane shows: as many as opening it loads. */
export const THREAD_PAGES_KEPT_CLOSED = 1;

/** How many pages to keep while the reply at `lastShown` (replies oldest first) is in view. */
export function threadPagesInReach(
  pages: readonly MessageThreadPage[],
  lastShown: number,
  keptPast: number,
): number {
  let through = 0;
  for (const [index, page] of pages.entries()) {
    through += page.items.length;
    if (through > lastShown) return index + 1 + keptPast;
  }
  return pages.length;
}
