// The words a new message is announced with: who sent it and a short preview of what it holds.
import type { Message } from '../../service/types';

export const PREVIEW_MAX_LENGTH = 140;
const ELLIPSIS = '…';
const FALLBACK_SENDER = 'Tavlo';
const STICKER_FALLBACK_EMOJI = '✨';

/** A message worth announcing: not a system message and not the viewer's own. */
export function isNotifiableMessage(message: Message, viewerId: string): boolean {
  return message.type !== 'SYSTEM' && message.sender?.id !== viewerId;
}

export function messageSenderName(message: Message): string {
  return message.senderBusiness?.name || message.sender?.displayName || FALLBACK_SENDER;
}

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

/**
 * The first `length` UTF-16 code units of `text`, one fewer when the cut would split a surrogate
 * pair: half a character would show as a broken glyph in the toast and the system notification.
 */
function cutAtCodePoint(text: string, length: number): string {
  const end = isHighSurrogate(text.charCodeAt(length - 1)) ? length - 1 : length;
  return text.slice(0, end);
}

function attachmentPreview(message: Message): string | null {
  const kinds = message.attachments.map((attachment) => attachment.kind);
  if (kinds.includes('VIDEO')) return 'Video yubordi';
  if (kinds.includes('AUDIO')) return 'Ovozli xabar yubordi';
  if (kinds.includes('IMAGE')) {
    return kinds.length > 1 ? `${String(kinds.length)} ta rasm yubordi` : 'Rasm yubordi';
  }
  return null;
}

/** The preview of a message; lengths count UTF-16 code units. */
export function messagePreviewText(message: Message): string {
  const body = (message.body ?? '').replace(/\s+/g, ' ').trim();
  if (body !== '') {
    return body.length > PREVIEW_MAX_LENGTH
      ? cutAtCodePoint(body, PREVIEW_MAX_LENGTH - 1) + ELLIPSIS
      : body;
  }
  if (message.sticker !== null) {
    return `${message.sticker.emoji || STICKER_FALLBACK_EMOJI} Stiker`;
  }
  const attachments = attachmentPreview(message);
  if (attachments !== null) return attachments;
  if (message.location !== null) return 'Joylashuv yubordi';
  if (message.call !== null) return "Qo'ng'iroq";
  if (message.postCard !== null) return 'Post ulashdi';
  if (message.listingCard !== null) return "E'lon ulashdi";
  return 'Yangi xabar';
}
