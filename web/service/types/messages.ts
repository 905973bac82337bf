import { z } from 'zod';
import {
  anyValue,
  closedObject,
  emptyByDefault,
  latitude,
  longitude,
  mapOf,
  nonEmptyText,
  nonNegativeInteger,
  nullByDefault,
  openObject,
  positiveInteger,
  timeText,
  url,
} from '../schema/notation';
import { CallEndReasonSchema, CallKindSchema } from './calls';
import { BusinessRefSchema } from './conversations';
import { MediaAssetSchema } from './media';
import { MessageFormatSchema } from './message-format';
import { UserSummarySchema } from './users';

export const LinkPreviewStateSchema = z.enum(['none', 'ready', 'pending']);
export type LinkPreviewState = z.infer<typeof LinkPreviewStateSchema>;

export const MessageLocationSchema = openObject({
  lat: latitude,
  lng: longitude,
  label: z.string().optional(),
});
export type MessageLocation = z.infer<typeof MessageLocationSchema>;

/** A feed post shared into a chat. */
export const PostCardSchema = openObject({
  id: z.string(),
  type: z.string(),
  body: z.string().nullable(),
  authorId: z.string().nullable(),
  authorName: z.string().nullable(),
  cover: MediaAssetSchema.nullable(),
});
export type PostCard = z.infer<typeof PostCardSchema>;

/** A marketplace listing shared into a chat. */
export const ListingCardSchema = openObject({
  id: z.string(),
  title: z.string(),
  priceTiyin: z.union([z.string(), z.number()]),
  currency: z.string(),
  status: z.string(),
  sellerId: z.string(),
  cover: MediaAssetSchema.nullable(),
});
export type ListingCard = z.infer<typeof ListingCardSchema>;

export const StickerSchema = openObject({
  id: z.string(),
  emoji: z.string(),
  format: z.string(),
  url: url(),
  thumbUrl: url().nullable(),
  width: positiveInteger,
  height: positiveInteger,
  durationMs: nonNegativeInteger.nullable(),
  packId: z.string(),
  packSlug: z.string(),
  packTitle: openObject({ uz: z.string(), ru: z.string(), en: z.string() }),
  isInstalled: z.boolean(),
});
export type Sticker = z.infer<typeof StickerSchema>;

export const ForwardSourceSchema = openObject({
  senderId: z.string().nullable(),
  senderName: z.string(),
  senderUsername: z.string().nullable(),
});
export type ForwardSource = z.infer<typeof ForwardSourceSchema>;

/** A one-to-one call logged as a message. */
export const CallCardSchema = openObject({
  callId: z.string(),
  kind: CallKindSchema,
  endReason: CallEndReasonSchema.nullable(),
  durationSec: nonNegativeInteger.nullable(),
  callerId: z.string(),
  calleeId: z.string(),
});
export type CallCard = z.infer<typeof CallCardSchema>;

/** An assistant call logged as a message. */
export const AiCallCardSchema = openObject({
  sessionId: z.string(),
  durationSec: nonNegativeInteger,
  order: closedObject({ kind: z.enum(['FOOD', 'TAXI']), id: z.string() }).nullable(),
});
export type AiCallCard = z.infer<typeof AiCallCardSchema>;

export const MentionSchema = openObject({
  offset: nonNegativeInteger,
  length: positiveInteger,
  userId: z.string().nullable().optional(),
  conversationId: z.string().nullable().optional(),
});
export type Mention = z.infer<typeof MentionSchema>;

export const ProfileStyleGiftSchema = closedObject({
  styleId: z.string(),
  recipientId: z.string(),
});
export type ProfileStyleGift = z.infer<typeof ProfileStyleGiftSchema>;

export const LinkPreviewSchema = closedObject({
  url: url(),
  kind: z.enum(['web', 'post', 'listing', 'business']),
  title: z.string(),
  description: z.string().nullable(),
  image: url().nullable(),
  siteName: z.string(),
  priceTiyin: z.string().optional(),
  currency: z.string().optional(),
  status: z.string().optional(),
});
export type LinkPreview = z.infer<typeof LinkPreviewSchema>;

/** The message replied to, in short. */
export const ReplyPreviewSchema = openObject({
  id: z.string(),
  seq: z.string(),
  type: z.string().optional(),
  body: z.string().nullable(),
  isDeleted: z.boolean(),
  hasAttachments: z.boolean().optional(),
  sender: UserSummarySchema.nullable(),
});
export type ReplyPreview = z.infer<typeof ReplyPreviewSchema>;

export const ReactionSummarySchema = closedObject({
  emoji: z.string(),
  count: positiveInteger,
  /** The viewer's own reaction. */
  reacted: z.boolean(),
});
export type ReactionSummary = z.infer<typeof ReactionSummarySchema>;

export const MessageSchema = openObject({
  id: nonEmptyText,
  conversationId: nonEmptyText,
  // Decimal digits by contract, but kept as text: readers compare it with the sequence helpers.
  seq: z.string(),
  /** The service's message type; "SYSTEM" marks a system message. */
  type: z.string(),
  body: z.string().nullable(),
  format: nullByDefault(MessageFormatSchema),
  sender: UserSummarySchema.nullable(),
  senderBusiness: BusinessRefSchema.extend({ avatarUrl: url().nullable().optional() }).nullable(),
  attachments: z.array(MediaAssetSchema),
  mentions: emptyByDefault(MentionSchema),
  location: nullByDefault(MessageLocationSchema),
  listingId: nullByDefault(z.string()),
  postCard: nullByDefault(PostCardSchema),
  listingCard: nullByDefault(ListingCardSchema),
  sticker: nullByDefault(StickerSchema),
  forwardedFrom: nullByDefault(ForwardSourceSchema),
  system: nullByDefault(openObject({ event: z.string() })),
  call: nullByDefault(CallCardSchema),
  aiCall: nullByDefault(AiCallCardSchema),
  profileStyleGift: nullByDefault(ProfileStyleGiftSchema),
  linkPreviews: emptyByDefault(LinkPreviewSchema),
  linkPreviewState: LinkPreviewStateSchema.default('none'),
  tavloAi: nullByDefault(mapOf(z.string())),
  /** The expense-sharing attachment, read by its message card. */
  teskaZumor: anyValue.default(null),
  replyTo: ReplyPreviewSchema.nullable(),
  threadRootId: z.string().nullable(),
  reactions: z.array(ReactionSummarySchema),
  stats: closedObject({
    reactions: nonNegativeInteger,
    replies: nonNegativeInteger,
    attachments: nonNegativeInteger,
  }),
  isEdited: z.boolean(),
  isDeleted: z.boolean(),
  isPinned: z.boolean(),
  pinnedAt: timeText.nullable().optional(),
  viewer: closedObject({ isAuthor: z.boolean(), canDelete: z.boolean() }),
  /** The nonce the sender's client chose. */
  clientNonce: z.string().nullable(),
  createdAt: timeText,
  editedAt: timeText.nullable(),
});
export type Message = z.infer<typeof MessageSchema>;

const messagePageShape = {
  items: z.array(MessageSchema),
  hasMore: z.boolean(),
  nextBeforeSeq: z.string().nullable(),
  latestSeq: z.string().nullable(),
};

export const MessagePageSchema = closedObject(messagePageShape);
export type MessagePage = z.infer<typeof MessagePageSchema>;

/** The message context's page: a `MessagePage` and the message jumped to. */
export const MessageContextPageSchema = closedObject({
  ...messagePageShape,
  targetId: z.string(),
});
export type MessageContextPage = z.infer<typeof MessageContextPageSchema>;

/** A thread's page: a `MessagePage` and the thread's first message. */
export const MessageThreadPageSchema = closedObject({
  ...messagePageShape,
  root: MessageSchema,
});
export type MessageThreadPage = z.infer<typeof MessageThreadPageSchema>;

export const ConversationMediaItemSchema = closedObject({
  messageId: z.string(),
  seq: z.string(),
  media: MediaAssetSchema,
  at: timeText,
});
export type ConversationMediaItem = z.infer<typeof ConversationMediaItemSchema>;
