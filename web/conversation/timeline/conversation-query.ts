// ["conversation", id]: the cached copy (its own entry or a chat list's) is shown at once and
// refetched straight away, since it counts as fetched at time 0.
import { queryOptions } from '@tanstack/react-query';
import { findCachedConversation } from '../../service/cache-sync';
import { getConversation } from '../../service/endpoints';
import { queryKeys } from '../../service/query-keys';

export function conversationQueryOptions(conversationId: string) {
  return queryOptions({
    queryKey: queryKeys.conversation.detail(conversationId),
    queryFn: () => getConversation(conversationId),
    initialData: () => findCachedConversation(conversationId) ?? undefined,
    initialDataUpdatedAt: 0,
  });
}
