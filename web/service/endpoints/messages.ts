// Messages of a conversation: pages, threads, search, sending, edits, pins, reactions, sharing.

import { z } from 'zod';
import { apiRequest } from '../http';
import { settleDelete } from '../write-outcome';
import { nonNegativeInteger, utcTime } from '../schema/notation';
import {
  ConversationSchema,
  isSeqText,
  MessageContextPageSchema,
  MessagePageSchema,
  MessageSchema,
  MessageThreadPageSchema,
  seqValue,
  type LinkPreview,
  type Message,
  type MessageContextPage,
  type MessageFormat,
  type MessagePage,
  type MessageThreadPage,
} from '../types';
import { apiPath, presentList, presentText } from './path';

export const MESSAGE_PAGE_SIZE = 50;
export const SHARE_TARGET_LIMIT = 30;

export async function listMessages(
  conversationId: string,
  beforeSeq?: string | null,
): Promise<MessagePage> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/messages`, {
    query: { beforeSeq, limit: MESSAGE_PAGE_SIZE },
    schema: MessagePageSchema,
  });
}

/** The link previews of one message, read from the page that starts at it. */
export async function getMessageLinkPreviews(
  message: Pick<Message, 'id' | 'conversationId' | 'seq'>,
): Promise<LinkPreview[]> {
  if (!isSeqText(message.seq)) return [];
  const seq = seqValue(message.seq);
  if (seq === 0n) return [];
  const page = await apiRequest(apiPath`/chat/conversations/${message.conversationId}/messages`, {
    query: { afterSeq: (seq - 1n).toString(), limit: 1 },
    schema: MessagePageSchema,
  });
  return page.items.find((item) => item.id === message.id)?.linkPreviews ?? [];
}

export type MessageSearchScope = 'all' | 'media';

export async function searchMessages(
  conversationId: string,
  query: string,
  scope: MessageSearchScope,
  beforeSeq?: string | null,
): Promise<MessagePage> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/messages/search`, {
    query: { q: query, scope, beforeSeq },
    schema: MessagePageSchema,
  });
}

export async function getMessageContext(messageId: string): Promise<MessageContextPage> {
  return apiRequest(apiPath`/chat/messages/${messageId}/context`, {
    schema: MessageContextPageSchema,
  });
}

export interface OutgoingMessage {
  readonly body?: string | null;
  /** Kept for every resend of the same message, so the service never stores it twice. */
  readonly clientNonce: string;
  readonly replyToId?: string | null;
  readonly mediaIds?: readonly string[];
  readonly format?: MessageFormat | null;
  readonly threadRootId?: string | null;
}

export async function sendMessage(
  conversationId: string,
  message: OutgoingMessage,
): Promise<Message> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/messages`, {
    method: 'POST',
    body: {
      body: presentText(message.body),
      clientNonce: message.clientNonce,
      replyToId: presentText(message.replyToId),
      mediaIds: presentList(message.mediaIds),
      format: message.format ?? undefined,
      threadRootId: presentText(message.threadRootId),
    },
    schema: MessageSchema,
  });
}

export async function getMessageThread(
  rootMessageId: string,
  afterSeq?: string | null,
): Promise<MessageThreadPage> {
  return apiRequest(apiPath`/chat/messages/${rootMessageId}/thread`, {
    query: { afterSeq, limit: MESSAGE_PAGE_SIZE },
    schema: MessageThreadPageSchema,
  });
}

export async function listPinnedMessages(conversationId: string): Promise<Message[]> {
  return apiRequest(apiPath`/chat/conversations/${conversationId}/pins`, {
    schema: z.array(MessageSchema),
  });
}

export async function setMessagePinned(messageId: string, pinned: boolean): Promise<Message> {
  return apiRequest(apiPath`/chat/messages/${messageId}/pin`, {
    method: pinned ? 'PUT' : 'DELETE',
    schema: MessageSchema,
  });
}

export async function reportMessage(
  messageId: string,
  reason: string,
  description?: string | null,
): Promise<{ reported: true }> {
  return apiRequest(apiPath`/chat/messages/${messageId}/report`, {
    method: 'POST',
    body: { reason, description: presentText(description) },
    schema: z.object({ reported: z.literal(true) }),
  });
}

export const ShareTargetsSchema = z.object({
  items: z.array(
    z.object({
      conversation: ConversationSchema,
      shareCount: nonNegativeInteger,
      lastSharedAt: utcTime.nullable(),
    }),
  ),
});
export type ShareTargets = z.infer<typeof ShareTargetsSchema>;

/** Without a search text the empty text is still sent as `q`. */
export async function listShareTargets(
  q?: string | null,
  signal?: AbortSignal,
): Promise<ShareTargets> {
  return apiRequest('/chat/share/targets', {
    query: { q: q ?? '', limit: SHARE_TARGET_LIMIT },
    signal,
    schema: ShareTargetsSchema,
  });
}

export const ShareResultSchema = z.object({
  delivered: z.array(z.object({ conversationId: z.string(), messageId: z.string() })),
  failed: z.array(z.object({ conversationId: z.string(), code: z.string() })),
});
export type ShareResult = z.infer<typeof ShareResultSchema>;

export const SHARE_NOT_DELIVERED_TEXT = "Xabarni bu suhbatga yo'naltirib bo'lmadi.";

/** The service answered, and the target is not among those it delivered to. */
export class ShareNotDeliveredError extends Error {
  constructor() {
    super(SHARE_NOT_DELIVERED_TEXT);
    this.name = 'ShareNotDeliveredError';
  }
}

/** Forwards a message to one conversation; fails unless the service delivered it there. */
export async function shareMessage(
  messageId: string,
  conversationId: string,
): Promise<ShareResult> {
  const result = await apiRequest('/chat/share', {
    method: 'POST',
    body: { forwardMessageId: messageId, conversationIds: [conversationId] },
    schema: ShareResultSchema,
  });
  if (!result.delivered.some((item) => item.conversationId === conversationId)) {
    throw new ShareNotDeliveredError();
  }
  return result;
}

/** Sends the new body always, and the format only when there is one. */
export async function editMessage(
  messageId: string,
  body: string,
  format?: MessageFormat | null,
): Promise<Message> {
  return apiRequest(apiPath`/chat/messages/${messageId}`, {
    method: 'PATCH',
    body: { body, format: format ?? undefined },
    schema: MessageSchema,
  });
}

/**
 * Deletes for everyone; the answer is the message in its deleted state, or null when an attempt
 * whose answer was lost had already deleted it.
 */
export async function deleteMessage(messageId: string): Promise<Message | null> {
  return settleDelete(
    () =>
      apiRequest(apiPath`/chat/messages/${messageId}`, {
        method: 'DELETE',
        schema: MessageSchema,
      }),
    null,
  );
}

export async function setMessageReaction(
  messageId: string,
  emoji: string,
  add: boolean,
): Promise<Message> {
  return add
    ? apiRequest(apiPath`/chat/messages/${messageId}/reactions`, {
        method: 'POST',
        body: { emoji },
        schema: MessageSchema,
      })
    : apiRequest(apiPath`/chat/messages/${messageId}/reactions/${emoji}`, {
        method: 'DELETE',
        schema: MessageSchema,
      });
}
