// What the composer keeps between sessions: a draft per composer scope and the one message of a
// scope being sent. Only the listed fields are kept; media assets are kept whole.
import { z } from 'zod';
import {
  closedObject,
  emptyByDefault,
  nullByDefault,
  utcTime,
} from '../../service/schema/notation';
import { MediaAssetSchema, MessageFormatSchema } from '../../service/types';
import { messageFormatSchema } from '../../service/types/message-format';

/** Text units a body may hold (JavaScript string length, as the service counts). */
export const COMPOSER_BODY_MAX = 4096;
/**
 * Text units a stored draft may hold. The send limit is the service's; a draft keeps whatever the
 * user wrote (the counter and the disabled send say why it cannot go), so this bound only keeps a
 * runaway paste from filling the store file: a million units is far beyond any text a person writes.
 */
export const DRAFT_BODY_MAX = 1_000_000;
/** Attachments one message may carry. */
export const COMPOSER_MEDIA_MAX = 10;
export const OUTBOX_NEEDS_CONTENT = 'An outbox item needs text or media';

const THREAD_SCOPE_SEPARATOR = ':thread:';

// Counted in UTF-16 units like the format's offsets; the library's own limit counts code points.
const boundedBody = (max: number) =>
  z.string().refine((text) => text.length <= max, {
    error: `A body holds at most ${String(max)} units`,
  });
const body = boundedBody(COMPOSER_BODY_MAX);
const media = emptyByDefault(MediaAssetSchema).pipe(
  z.array(MediaAssetSchema).max(COMPOSER_MEDIA_MAX),
);

// A draft's format is bounded like its body: a long formatted paste is kept whole.
const DraftFormatSchema = messageFormatSchema({
  range: DRAFT_BODY_MAX,
  blocks: DRAFT_BODY_MAX,
  entities: DRAFT_BODY_MAX,
}).format;

export const DraftSchema = closedObject({
  body: boundedBody(DRAFT_BODY_MAX),
  format: nullByDefault(DraftFormatSchema),
  replyToId: z.string().nullable(),
  updatedAt: utcTime,
  media,
  // The nonce of an unsent message taken back into the editor: its next send reuses it, so the
  // first attempt, should it have landed after all, is not repeated as a second message.
  clientNonce: z.uuid().optional(),
  // The media among `media` that came back from a message sent before: that message may have
  // landed and show them, so removing one from the draft lets it go without deleting it.
  sentMediaIds: z.array(z.string()).optional(),
});
export type Draft = z.infer<typeof DraftSchema>;

export const OutboxItemSchema = closedObject({
  clientNonce: z.uuid(),
  conversationId: z.string().min(1),
  scopeKey: z.string().min(1).optional(),
  threadRootId: z.string().nullable().optional(),
  body,
  format: nullByDefault(MessageFormatSchema),
  replyToId: z.string().nullable(),
  createdAt: utcTime,
  media,
}).refine((item) => item.body.length > 0 || item.media.length > 0, {
  error: OUTBOX_NEEDS_CONTENT,
});
export type OutboxItem = z.infer<typeof OutboxItemSchema>;

/** The scope of a conversation's main composer, or of one of its threads. */
export function composerScope(conversationId: string, threadRootId?: string | null): string {
  return threadRootId
    ? `${conversationId}${THREAD_SCOPE_SEPARATOR}${threadRootId}`
    : conversationId;
}

/** True for a thread composer's scope (the chat list shows only main drafts). */
export function isThreadScope(scope: string): boolean {
  return scope.includes(THREAD_SCOPE_SEPARATOR);
}

export function outboxScope(item: Pick<OutboxItem, 'scopeKey' | 'conversationId'>): string {
  return item.scopeKey ?? item.conversationId;
}
