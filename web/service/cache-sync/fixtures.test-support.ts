// Test support: small conversations, messages and cached chat lists. Only tests import it.
import type { InfiniteData } from '@tanstack/react-query';
import type { MessageNewPayload } from '../realtime/payloads';
import {
  ConversationSchema,
  MessageSchema,
  type Conversation,
  type Message,
  type Page,
} from '../types';
import { messageJson, userSummaryJson } from '../types/fixtures.test-support';

export const VIEWER_ID = 'u1';

export interface ConversationChange {
  readonly id?: string;
  readonly lastSeq?: string | null;
  readonly unreadCount?: number;
  readonly unreadMentionCount?: number;
  readonly notifyLevel?: 'ALL' | 'MENTIONS' | 'NONE' | null;
  readonly mutedUntil?: string | null;
}

export function conversation(change: ConversationChange = {}): Conversation {
  const lastSeq = change.lastSeq === undefined ? '10' : change.lastSeq;
  return ConversationSchema.parse({
    id: change.id ?? 'c1',
    type: 'GROUP',
    title: 'Oila',
    topic: null,
    slug: null,
    isPublic: false,
    avatarUrl: null,
    counterpart: null,
    memberPreview: [],
    memberCount: 3,
    business: null,
    status: null,
    assignedTo: null,
    lastMessage:
      lastSeq === null
        ? null
        : { id: 'm10', seq: lastSeq, senderId: 'u2', preview: 'Salom', at: '2024-02-29T10:00:00Z' },
    viewer: {
      isMember: true,
      isStaff: false,
      role: 'MEMBER',
      notifyLevel: change.notifyLevel === undefined ? 'ALL' : change.notifyLevel,
      lastReadSeq: '7',
      unreadCount: change.unreadCount ?? 3,
      unreadMentionCount: change.unreadMentionCount ?? 1,
      isPinned: false,
      isArchived: false,
      mutedUntil: change.mutedUntil ?? null,
      isRequest: false,
    },
    createdAt: '2024-02-29T10:00:00Z',
    updatedAt: '2024-02-29T10:00:00Z',
  });
}

/** A cached chat list of one or more pages. */
export function conversationPages(...pages: Conversation[][]): InfiniteData<Page<Conversation>> {
  return {
    pages: pages.map((items, index) => ({
      items,
      nextCursor: index === pages.length - 1 ? null : `p${String(index + 1)}`,
      hasMore: index < pages.length - 1,
    })),
    pageParams: pages.map((_items, index) => (index === 0 ? null : `p${String(index)}`)),
  };
}

/** A message from another user in conversation "c1", with `change` applied to its JSON. */
export function message(change: Record<string, unknown> = {}): Message {
  return MessageSchema.parse({
    ...messageJson(),
    sender: { ...userSummaryJson(), id: 'u2', displayName: 'Dilnoza' },
    viewer: { isAuthor: false, canDelete: false },
    ...change,
  });
}

export function messageNew(change: Record<string, unknown> = {}): MessageNewPayload {
  const built = message(change);
  return { conversationId: built.conversationId, message: built };
}

/** The JSON of an image, video or audio attachment. */
export function attachment(kind: string, id = kind): Record<string, unknown> {
  return {
    id,
    kind,
    url: null,
    thumbUrl: null,
    mimeType: 'application/octet-stream',
    width: null,
    height: null,
    durationMs: null,
  };
}
