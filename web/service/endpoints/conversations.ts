// Conversations, their members, read marks, presence and the viewer's own settings of each.

import { z } from 'zod';
import { ApiError } from '../api-error';
import { apiRequest } from '../http';
import { settleDelete } from '../write-outcome';
import { checkRequest, utcTime } from '../schema/notation';
import {
  ConversationListQuerySchema,
  ConversationMediaItemSchema,
  ConversationSchema,
  DiscoverConversationSchema,
  MemberSchema,
  pageOf,
  ReadStateSchema,
  UnreadCountsSchema,
  type Conversation,
  type ConversationFilter,
  type ConversationMediaItem,
  type DiscoverConversation,
  type InboxStatus,
  type Member,
  type MemberRole,
  type Page,
  type ReadState,
  type UnreadCounts,
} from '../types';
import { apiPath, presentText } from './path';

export const CONVERSATION_PAGE_SIZE = 40;
export const DISCOVER_PAGE_SIZE = 12;
export const MEMBER_PAGE_SIZE = 40;

export interface ConversationListOptions {
  readonly cursor?: string | null;
  /** A search: sent trimmed as `q`. */
  readonly q?: string;
  readonly signal?: AbortSignal;
}

/** Fails with a validation error, sending nothing, when the search is too long. */
export async function listConversations(
  filter: ConversationFilter,
  { cursor, q, signal }: ConversationListOptions = {},
): Promise<Page<Conversation>> {
  const query = checkRequest(ConversationListQuerySchema, {
    filter,
    cursor: cursor ?? undefined,
    limit: CONVERSATION_PAGE_SIZE,
    q,
  });
  return apiRequest('/chat/conversations', {
    query,
    signal,
    schema: pageOf(ConversationSchema),
  });
}

export async function openDmConversation(userId: string): Promise<Conversation> {
  return apiRequest('/chat/conversations/dm', {
    method: 'POST',
    body: { userId },
    schema: ConversationSchema,
  });
}

export interface NewGroup {
  readonly type: 'GROUP';
  readonly title: string;
  readonly topic?: string | null;
  readonly memberIds: readonly string[];
}

export interface NewChannel {
  readonly type: 'CHANNEL';
  readonly title: string;
  readonly topic?: string | null;
  readonly isPublic: boolean;
  /** Sent, in lower case, for public channels only. */
  readonly slug?: string | null;
}

export async function createConversation(input: NewGroup | NewChannel): Promise<Conversation> {
  const body =
    input.type === 'GROUP'
      ? {
          type: input.type,
          title: input.title,
          topic: presentText(input.topic),
          memberIds: input.memberIds,
        }
      : {
          type: input.type,
          title: input.title,
          topic: presentText(input.topic),
          isPublic: input.isPublic,
          slug: input.isPublic ? presentText(input.slug)?.toLowerCase() : undefined,
        };
  return apiRequest('/chat/conversations', { method: 'POST', body, schema: ConversationSchema });
}

export async function listDiscoverConversations(
  cursor?: string | null,
): Promise<Page<DiscoverConversation>> {
  return apiRequest('/chat/conversations/discover', {
    query: { scope: 'global', limit: DISCOVER_PAGE_SIZE, cursor },
    schema: pageOf(DiscoverConversationSchema),
  });
}

export const JoinResultSchema = z.object({ joined: z.boolean() });

/** What a join the service answered but did not make fails with. */
export const JOIN_REFUSED_TEXT = "Hamjamiyatga qo'shilib bo'lmadi";
export const JOIN_REFUSED = 'JOIN_REFUSED';

/**
 * Joins, then reads the conversation; a failed read fails the call although the join held. A
 * join answered `joined: false` fails without reading: the viewer is not a member.
 */
export async function joinConversation(conversationId: string): Promise<Conversation> {
  const { joined } = await apiRequest('/chat/conversations/join', {
    method: 'POST',
    body: { conversationId },
    schema: JoinResultSchema,
  });
  if (!joined) throw new ApiError(JOIN_REFUSED_TEXT, 200, JOIN_REFUSED);
  return getConversation(conversationId);
}

export async function getConversation(conversationId: string): Promise<Conversation> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}`, {
    schema: ConversationSchema,
  });
}

export async function openSavedConversation(): Promise<Conversation> {
  return apiRequest('/chat/conversations/saved', {
    method: 'POST',
    body: {},
    schema: ConversationSchema,
  });
}

export async function listConversationMembers(
  conversationId: string,
  cursor?: string | null,
): Promise<Page<Member>> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/members`, {
    query: { cursor, limit: MEMBER_PAGE_SIZE },
    schema: pageOf(MemberSchema),
  });
}

export const AddMembersResultSchema = z.object({
  added: z.array(z.string()),
  skipped: z.array(z.string()),
});
export type AddMembersResult = z.infer<typeof AddMembersResultSchema>;

export async function addConversationMembers(
  conversationId: string,
  userIds: readonly string[],
): Promise<AddMembersResult> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/members`, {
    method: 'POST',
    body: { userIds },
    schema: AddMembersResultSchema,
  });
}

export async function setConversationMemberRole(
  conversationId: string,
  userId: string,
  role: MemberRole,
): Promise<Member> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/members/${userId}`, {
    method: 'PATCH',
    body: { role },
    schema: MemberSchema,
  });
}

export async function removeConversationMember(
  conversationId: string,
  userId: string,
): Promise<{ removed: true }> {
  return settleDelete(
    () =>
      apiRequest(apiPath`/chat/conversations/${conversationId}/members/${userId}`, {
        method: 'DELETE',
        schema: z.object({ removed: z.literal(true) }),
      }),
    { removed: true } as const,
  );
}

export async function getUnreadCounts(): Promise<UnreadCounts> {
  return apiRequest('/chat/conversations/unread', { schema: UnreadCountsSchema });
}

export async function markConversationRead(
  conversationId: string,
  seq: string,
): Promise<ReadState> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/read`, {
    method: 'POST',
    body: { seq },
    schema: ReadStateSchema,
  });
}

export async function sendTyping(conversationId: string): Promise<{ ok: boolean }> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/typing`, {
    method: 'POST',
    body: {},
    schema: z.object({ ok: z.boolean() }),
  });
}

export const PresenceSchema = z.object({
  userId: z.string(),
  isOnline: z.boolean(),
  lastActiveAt: utcTime.nullable(),
});
export type Presence = z.infer<typeof PresenceSchema>;

export async function getPresence(userIds: string | readonly string[]): Promise<Presence[]> {
  return apiRequest('/chat/presence', {
    query: { userIds },
    schema: z.array(PresenceSchema),
  });
}

export async function setConversationPinned(
  conversationId: string,
  pinned: boolean,
): Promise<Conversation> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/pin`, {
    method: pinned ? 'PUT' : 'DELETE',
    schema: ConversationSchema,
  });
}

export async function setConversationArchived(
  conversationId: string,
  archived: boolean,
): Promise<Conversation> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/archive`, {
    method: archived ? 'PUT' : 'DELETE',
    schema: ConversationSchema,
  });
}

export async function setConversationMuted(
  conversationId: string,
  muted: boolean,
): Promise<Conversation> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/mute`, {
    method: 'POST',
    body: { level: muted ? 'NONE' : 'ALL' },
    schema: ConversationSchema,
  });
}

export async function acceptConversation(conversationId: string): Promise<Conversation> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/accept`, {
    method: 'POST',
    body: {},
    schema: ConversationSchema,
  });
}

// Declining, leaving and clearing take the conversation off the viewer's list: one the service no
// longer has there was taken off by an attempt whose answer was lost.

export async function declineConversation(conversationId: string): Promise<{ declined: true }> {
  return settleDelete(
    () =>
      apiRequest(apiPath`/chat/conversations/${conversationId}/decline`, {
        method: 'POST',
        body: {},
        schema: z.object({ declined: z.literal(true) }),
      }),
    { declined: true } as const,
  );
}

export async function leaveConversation(conversationId: string): Promise<{ left: true }> {
  return settleDelete(
    () =>
      apiRequest(apiPath`/chat/conversations/${conversationId}/leave`, {
        method: 'POST',
        body: {},
        schema: z.object({ left: z.literal(true) }),
      }),
    { left: true } as const,
  );
}

export async function deleteConversation(conversationId: string): Promise<{ deleted: true }> {
  return settleDelete(
    () =>
      apiRequest(apiPath`/chat/conversations/${conversationId}/delete`, {
        method: 'POST',
        body: { forEveryone: false },
        schema: z.object({ deleted: z.literal(true) }),
      }),
    { deleted: true } as const,
  );
}

/** Assigns a business-inbox conversation to a colleague; null clears the assignment. */
export async function assignConversation(
  conversationId: string,
  userId: string | null,
): Promise<Conversation> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/assign`, {
    method: 'POST',
    body: { userId },
    schema: ConversationSchema,
  });
}

export async function setConversationStatus(
  conversationId: string,
  status: InboxStatus,
): Promise<Conversation> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/status`, {
    method: 'POST',
    body: { status },
    schema: ConversationSchema,
  });
}

export async function listConversationMedia(
  conversationId: string,
  cursor?: string | null,
): Promise<Page<ConversationMediaItem>> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/media`, {
    query: { cursor },
    schema: pageOf(ConversationMediaItemSchema),
  });
}
