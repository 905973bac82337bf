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
