// Test support: conversations of the chat list with the viewer state each case needs.
import type { Conversation, ConversationViewerState } from '../service/types';
import { conversation as baseConversation } from '../service/cache-sync/fixtures.test-support';

export const VIEWER = 'u1';

export interface ChatChange extends Partial<Omit<Conversation, 'viewer'>> {
  readonly viewer?: Partial<ConversationViewerState>;
}

export function chat(change: ChatChange = {}): Conversation {
  const base = baseConversation({ id: typeof change.id === 'string' ? change.id : 'c1' });
  return { ...base, ...change, viewer: { ...base.viewer, ...change.viewer } };
}

export function user(id: string, displayName = id) {
  return {
    id,
    username: id,
    displayName,
    avatarUrl: null,
    isVerified: false,
    isSelf: id === VIEWER,
  };
}
