// The messages of a conversation as infinite pages, newest page first. A refetch (a new
// message, a focus, an edit) asks only for the newest page and merges it into the cached newest
// page; older pages are kept as they are, so 200 loaded pages cost one request, not 200, and no
// page boundary moves under the reader.
import { infiniteQueryOptions, type InfiniteData, type QueryClient } from '@tanstack/react-query';
import { listMessages } from '../../service/endpoints';
import { queryClient as defaultClient } from '../../service/query-client';
import { queryKeys } from '../../service/query-keys';
import { seqValue, type Message, type MessagePage } from '../../service/types';

export type MessagePages = InfiniteData<MessagePage>;

function newestSeq(page: MessagePage): bigint | null {
  const last = page.items.at(-1);
  return last === undefined ? null : seqValue(last.seq);
}

/**
 * The cached newest page brought up to date by a fresh newest page: fresh copies replace the
 * cached ones and newer messages are appended; the cached page's oldest end stays. Null when the
 * fresh page does not reach back to the cached one (more than a page arrived meanwhile).
 */
export function mergeNewestPage(cached: MessagePage, fresh: MessagePage): MessagePage | null {
  const cachedNewest = newestSeq(cached);
  const freshOldest = fresh.items[0];
  if (cachedNewest === null || freshOldest === undefined) return null;
  // A gap between the two pages: no message of the fresh page is at or below the cached newest.
  if (fresh.hasMore && seqValue(freshOldest.seq) > cachedNewest + 1n) return null;
  const freshById = new Map(fresh.items.map((message) => [message.id, message]));
  const cachedOldest = seqValue(cached.items[0]?.seq);
  const kept = cached.items
    .filter(
      (message) => freshById.has(message.id) || seqValue(message.seq) < seqValue(freshOldest.seq),
    )
    .map((message) => freshById.get(message.id) ?? message);
  const keptIds = new Set(kept.map((message) => message.id));
  const added = fresh.items.filter(
    (message) => !keptIds.has(message.id) && seqValue(message.seq) >= cachedOldest,
  );
  return {
    items: [...kept, ...added].sort((a, b) => (seqValue(a.seq) < seqValue(b.seq) ? -1 : 1)),
    hasMore: cached.hasMore,
    nextBeforeSeq: cached.nextBeforeSeq,
    latestSeq: fresh.latestSeq,
  };
}

async function fetchPage(
  client: QueryClient,
  conversationId: string,
  beforeSeq: string | null,
): Promise<MessagePage> {
  const cached = client.getQueryData<MessagePages>(queryKeys.messages.of(conversationId));
  if (beforeSeq !== null) {
    // During a refetch the older pages come from the cache: their boundaries never change.
    const index = cached?.pageParams.indexOf(beforeSeq) ?? -1;
    const page = index > 0 ? cached?.pages[index] : undefined;
    if (page !== undefined) return page;
    return listMessages(conversationId, beforeSeq);
  }
  const fresh = await listMessages(conversationId, null);
  const newest = cached?.pages[0];
  if (newest === undefined) return fresh;
  return mergeNewestPage(newest, fresh) ?? fresh;
}

/** One definition for every reader of ["messages", id]. */
export function messagesQueryOptions(conversationId: string, client: QueryClient = defaultClient) {
  return infiniteQueryOptions({
    queryKey: queryKeys.messages.of(conversationId),
    queryFn: ({ pageParam }) => fetchPage(client, conversationId, pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (lastPage: MessagePage) =>
      lastPage.hasMore && lastPage.nextBeforeSeq !== null ? lastPage.nextBeforeSeq : undefined,
  });
}

/** The timeline's items, oldest first: the pages in reverse order, concatenated. */
export function timelineItems(pages: readonly MessagePage[]): Message[] {
  const items: Message[] = [];
  for (let index = pages.length - 1; index >= 0; index -= 1) {
    items.push(...(pages[index]?.items ?? []));
  }
  return items;
}

/** How many items the pages but the newest hold. */
export function olderItemCount(pages: readonly MessagePage[]): number {
  return pages.slice(1).reduce((sum, page) => sum + page.items.length, 0);
}

/** Loaded messages kept above the first one in view; older pages past them are dropped. */
export const TIMELINE_KEPT_ABOVE_VIEW = 150;
/** Pages kept for a conversation no timeline shows: as many as opening it loads. */
export const TIMELINE_PAGES_KEPT_CLOSED = 1;

/**
 * How many of the pages (newest first) to keep when `above` loaded messages lie above the first one
 * in view: the pages of the view and below it, and of the messages above it at least `kept`. The
 * newest page always stays: new messages arrive in it.
 */
export function pagesInReach(pages: readonly MessagePage[], above: number, kept: number): number {
  let spare = above - kept;
  let count = pages.length;
  while (count > 1) {
    const oldest = pages[count - 1]?.items.length ?? 0;
    if (oldest > spare) break;
    spare -= oldest;
    count -= 1;
  }
  return count;
}
