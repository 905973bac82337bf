// Who a message is from, as its row shows it: a business speaks for its staff.
import type { Message } from '../../service/types';
import { formatServiceTime } from '../../kit';

export const SENDER_FALLBACK_NAME = 'Tavlo';

type SenderFields = Pick<Message, 'sender' | 'senderBusiness'>;

export function senderName({ sender, senderBusiness }: SenderFields): string {
  return senderBusiness?.name ?? sender?.displayName ?? SENDER_FALLBACK_NAME;
}

export function senderAvatarUrl({ sender, senderBusiness }: SenderFields): string | null {
  return senderBusiness?.avatarUrl ?? sender?.avatarUrl ?? null;
}

export function senderVerified({ sender, senderBusiness }: SenderFields): boolean {
  return senderBusiness?.isVerified ?? sender?.isVerified ?? false;
}

/** "HH:mm" in local time; an unreadable time shows nothing. */
export function messageTime(createdAt: string): string {
  return formatServiceTime(createdAt, 'HH:mm');
}
