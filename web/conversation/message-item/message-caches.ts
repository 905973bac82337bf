// The cached queries a change to one message touches.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../service/query-keys';

export function invalidateMessageCaches(client: QueryClient, conversationId: string): void {
  void client.invalidateQueries({ queryKey: queryKeys.messages.of(conversationId) });
  void client.invalidateQueries({ queryKey: queryKeys.thread.all });
  void client.invalidateQueries({ queryKey: queryKeys.pins.of(conversationId) });
}

/** An edit or a deletion may also change the conversation's files. */
export function invalidateChangedMessageCaches(client: QueryClient, conversationId: string): void {
  invalidateMessageCaches(client, conversationId);
  void client.invalidateQueries({ queryKey: queryKeys.conversationMedia.of(conversationId) });
}

/** Pinning and saving also change the conversations' lists. */
export function invalidateMessageAndListCaches(client: QueryClient, conversationId: string): void {
  invalidateMessageCaches(client, conversationId);
  void client.invalidateQueries({ queryKey: queryKeys.conversations.all });
}
