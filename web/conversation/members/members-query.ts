// ["conversation", id, "members"]: one infinite query shared by the members dialog, the timeline
// and the read receipts, defined once here.
import { infiniteQueryOptions, type InfiniteData } from '@tanstack/react-query';
import { listConversationMembers } from '../../service/endpoints';
import { queryKeys } from '../../service/query-keys';
import type { Member, Page } from '../../service/types';

/** The members list counts as fresh this long. */
export const MEMBERS_STALE_MS = 30_000;

export type MemberPages = InfiniteData<Page<Member>>;

export function membersQueryOptions(conversationId: string) {
  return infiniteQueryOptions({
    queryKey: queryKeys.conversation.members(conversationId),
    queryFn: ({ pageParam }) => listConversationMembers(conversationId, pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (lastPage: Page<Member>) =>
      lastPage.hasMore && lastPage.nextCursor !== null ? lastPage.nextCursor : undefined,
    staleTime: MEMBERS_STALE_MS,
  });
}

/** Every loaded member, in page order. */
export function loadedMembers(data: MemberPages | undefined): Member[] {
  return data?.pages.flatMap((page) => page.items) ?? [];
}
