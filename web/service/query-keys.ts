// The query keys that several screens and the real-time layer share. A key is an array: the
// resource's name, then its parameters, most general first, so invalidating a key's beginning
// (["conversation"]) reaches every key under it (["conversation", id, "members"]).
import type { ConversationFilter } from './types';

/** The scope of a search inside one conversation. */
export type MessageSearchScope = 'all' | 'media';

export const queryKeys = {
  conversations: {
    all: ['conversations'] as const,
    list: (filter: ConversationFilter) => ['conversations', filter] as const,
    search: (filter: ConversationFilter, q: string) => ['conversations', filter, { q }] as const,
    discover: ['conversations', 'discover', 'global'] as const,
  },
  conversation: {
    all: ['conversation'] as const,
    detail: (conversationId: string) => ['conversation', conversationId] as const,
    members: (conversationId: string) => ['conversation', conversationId, 'members'] as const,
  },
  messages: {
    all: ['messages'] as const,
    of: (conversationId: string) => ['messages', conversationId] as const,
  },
  thread: {
    all: ['thread'] as const,
    of: (rootMessageId: string) => ['thread', rootMessageId] as const,
  },
  pins: {
    all: ['pins'] as const,
    of: (conversationId: string) => ['pins', conversationId] as const,
  },
  messageContext: {
    all: ['message-context'] as const,
    of: (messageId: string) => ['message-context', messageId] as const,
  },
  messageSearch: {
    all: ['message-search'] as const,
    of: (conversationId: string, text: string, scope: MessageSearchScope) =>
      ['message-search', conversationId, text, scope] as const,
  },
  shareTargets: {
    all: ['share-targets'] as const,
    of: (q: string) => ['share-targets', q] as const,
  },
  presence: {
    all: ['presence'] as const,
    of: (userId: string) => ['presence', userId] as const,
  },
  activity: {
    all: ['activity'] as const,
  },
  calls: {
    all: ['calls'] as const,
  },
  groupCall: {
    all: ['group-call'] as const,
    of: (conversationId: string) => ['group-call', conversationId] as const,
  },
  conversationMedia: {
    all: ['conversation-media'] as const,
    of: (conversationId: string) => ['conversation-media', conversationId] as const,
  },
} as const;
