import { z } from 'zod';
import {
  closedObject,
  integerInRange,
  nonEmptyText,
  nonNegativeInteger,
  openObject,
  timeText,
  url,
} from '../schema/notation';
import { UserSummarySchema } from './users';

export const ConversationTypeSchema = z.enum(['DM', 'GROUP', 'CHANNEL', 'SAVED']);
export type ConversationType = z.infer<typeof ConversationTypeSchema>;

export const ConversationFilterSchema = z.enum([
  'all',
  'unread',
  'listings',
  'dm',
  'groups',
  'channels',
  'business',
  'requests',
  'archived',
]);
export type ConversationFilter = z.infer<typeof ConversationFilterSchema>;

export const InboxStatusSchema = z.enum(['OPEN', 'PENDING', 'RESOLVED']);
export type InboxStatus = z.infer<typeof InboxStatusSchema>;

export const MemberRoleSchema = z.enum(['OWNER', 'ADMIN', 'MEMBER']);
export type MemberRole = z.infer<typeof MemberRoleSchema>;

export const NotifyLevelSchema = z.enum(['ALL', 'MENTIONS', 'NONE']);
export type NotifyLevel = z.infer<typeof NotifyLevelSchema>;

/** The longest search text of a conversation list, counted after trimming. */
export const CONVERSATION_SEARCH_MAX_LENGTH = 100;

/** The conversation-list query, checked before the request is sent. */
export const ConversationListQuerySchema = closedObject({
  filter: ConversationFilterSchema.optional(),
  cursor: z.string().optional(),
  limit: integerInRange(1, 50).optional(),
  q: z.string().trim().max(CONVERSATION_SEARCH_MAX_LENGTH).optional(),
});
export type ConversationListQuery = z.infer<typeof ConversationListQuerySchema>;

/** A business named by a conversation. */
export const BusinessRefSchema = openObject({
  id: z.string(),
  name: z.string(),
  slug: z.string().nullable(),
  isVerified: z.boolean(),
});
export type BusinessRef = z.infer<typeof BusinessRefSchema>;

export const LastMessagePreviewSchema = closedObject({
  id: z.string(),
  seq: z.string(),
  senderId: z.string().nullable(),
  preview: z.string(),
  at: timeText,
});
export type LastMessagePreview = z.infer<typeof LastMessagePreviewSchema>;

/** The viewer's own state in a conversation. */
export const ConversationViewerStateSchema = closedObject({
  isMember: z.boolean(),
  isStaff: z.boolean(),
  role: MemberRoleSchema.nullable(),
  notifyLevel: NotifyLevelSchema.nullable(),
  lastReadSeq: z.string(),
  unreadCount: nonNegativeInteger,
  unreadMentionCount: nonNegativeInteger,
  isPinned: z.boolean(),
  isArchived: z.boolean(),
  mutedUntil: timeText.nullable(),
  isRequest: z.boolean(),
});
export type ConversationViewerState = z.infer<typeof ConversationViewerStateSchema>;

export const ConversationSchema = openObject({
  id: nonEmptyText,
  type: ConversationTypeSchema,
  title: z.string().nullable(),
  topic: z.string().nullable(),
  slug: z.string().nullable(),
  isPublic: z.boolean(),
  avatarUrl: url().nullable(),
  /** The other person of a DM. */
  counterpart: UserSummarySchema.nullable(),
  memberPreview: z.array(UserSummarySchema),
  memberCount: nonNegativeInteger,
  business: BusinessRefSchema.nullable(),
  /** Set on business-inbox conversations. */
  status: InboxStatusSchema.nullable(),
  assignedTo: UserSummarySchema.nullable(),
  lastMessage: LastMessagePreviewSchema.nullable(),
  viewer: ConversationViewerStateSchema,
  createdAt: timeText,
  updatedAt: timeText,
});
export type Conversation = z.infer<typeof ConversationSchema>;

export const MemberSchema = closedObject({
  user: UserSummarySchema,
  role: MemberRoleSchema,
  joinedAt: timeText,
  lastReadSeq: z.string(),
});
export type Member = z.infer<typeof MemberSchema>;

/** A public group or channel offered by discovery. */
export const DiscoverConversationSchema = openObject({
  id: nonEmptyText,
  type: z.enum(['GROUP', 'CHANNEL']),
  title: z.string().nullable(),
  topic: z.string().nullable(),
  slug: z.string().nullable(),
  avatarUrl: url().nullable(),
  memberCount: nonNegativeInteger,
  nearbyMembers: nonNegativeInteger.nullable(),
  lastMessageAt: timeText.nullable(),
  viewer: closedObject({ isMember: z.boolean() }),
});
export type DiscoverConversation = z.infer<typeof DiscoverConversationSchema>;

/** The viewer's read position after a read mark. */
export const ReadStateSchema = closedObject({
  lastReadSeq: z.string(),
  unreadCount: nonNegativeInteger,
  unreadMentionCount: nonNegativeInteger,
});
export type ReadState = z.infer<typeof ReadStateSchema>;
