// The timeline's pure rules: sequence order, grouping, the unread anchor and the last own
// message. Sequences are decimal texts of any size, so they are compared as big integers.
import { isSeqText, seqValue, type Conversation, type Message } from '../../service/types';
import { parseServiceTime } from '../../kit';

/** Two messages of one sender at most this far apart form a group. */
export const MESSAGE_GROUP_WINDOW_MS = 300_000;
/** The virtual list's index base: prepended pages take the indices below it. */
export const TIMELINE_FIRST_INDEX_BASE = 1_000_000_000;
export const READ_MARK_DEBOUNCE_MS = 320;
export const READ_MARK_ATTEMPTS = 3;
export const READ_MARK_RETRY_BASE_MS = 300;
export const AT_BOTTOM_THRESHOLD_PX = 80;

const SYSTEM_TYPE = 'SYSTEM';

/** True when `other` is null or `seq` is above it; text that is not a sequence is never newer. */
export function isNewerSeq(seq: string, other: string | null): boolean {
  if (!isSeqText(seq)) return false;
  return other === null || seqValue(seq) > seqValue(other);
}

/** The local calendar day of an ISO time, as a comparable key; empty for no time. */
export function localDayKey(time: string): string {
  const date = parseServiceTime(time);
  if (date === null) return '';
  return `${String(date.getFullYear())}-${String(date.getMonth())}-${String(date.getDate())}`;
}

export function sameLocalDay(a: string, b: string): boolean {
  return localDayKey(a) === localDayKey(b);
}

/**
 * Whether the message at `position` starts a new local day (and draws a day divider): its day
 * differs from that of the nearest earlier message with a readable time. A message without one
 * stays in the day before it, and does not make the next message start that day again.
 */
export function startsNewDay(
  items: readonly Pick<Message, 'createdAt'>[],
  position: number,
): boolean {
  const item = items[position];
  if (item === undefined) return false;
  if (position === 0) return true;
  const day = localDayKey(item.createdAt);
  if (day === '') return false;
  for (let earlier = position - 1; earlier >= 0; earlier -= 1) {
    const earlierDay = localDayKey(items[earlier]?.createdAt ?? '');
    if (earlierDay !== '') return earlierDay !== day;
  }
  return true;
}

type GroupedMessage = Pick<Message, 'type' | 'sender' | 'createdAt'>;

/** Whether `next` continues the group `previous` belongs to. */
export function continuesGroup(
  previous: GroupedMessage | null | undefined,
  next: GroupedMessage | null | undefined,
): boolean {
  if (!previous || !next) return false;
  if (previous.type === SYSTEM_TYPE || next.type === SYSTEM_TYPE) return false;
  const senderId = previous.sender?.id;
  if (senderId === undefined || senderId !== next.sender?.id) return false;
  if (!sameLocalDay(previous.createdAt, next.createdAt)) return false;
  const gap = Date.parse(next.createdAt) - Date.parse(previous.createdAt);
  return gap >= 0 && gap <= MESSAGE_GROUP_WINDOW_MS;
}

export interface UnreadAnchor {
  readonly messageId: string | null;
  readonly count: number;
}

/** Where the "new messages" divider goes when a conversation opens. */
export function findUnreadAnchor(
  conversation: Pick<Conversation, 'viewer'>,
  messages: readonly Pick<Message, 'id' | 'seq' | 'type' | 'sender'>[],
  viewerId: string | null,
  hasOlder: boolean,
): UnreadAnchor {
  const count = conversation.viewer.unreadCount;
  if (count === 0) return { messageId: null, count: 0 };
  const lastRead = conversation.viewer.lastReadSeq;
  const index = messages.findIndex(
    (message) =>
      isNewerSeq(message.seq, lastRead) &&
      message.type !== SYSTEM_TYPE &&
      (message.sender === null || message.sender.id !== viewerId),
  );
  const anchor = messages[index];
  // The oldest loaded message may not be the first unread one when older pages exist.
  if (anchor === undefined || (index === 0 && hasOlder)) return { messageId: null, count };
  return { messageId: anchor.id, count };
}

type OwnCandidate = Pick<Message, 'id' | 'type' | 'isDeleted' | 'viewer' | 'sender'>;

/** The viewer's newest message that may still be edited, walking pages newest first. */
export function findLastOwnMessageId(
  pages: readonly { readonly items: readonly OwnCandidate[] }[],
  viewerId: string | null,
): string | null {
  for (const page of pages) {
    for (let index = page.items.length - 1; index >= 0; index -= 1) {
      const message = page.items[index];
      if (message === undefined || message.type === SYSTEM_TYPE || message.isDeleted) continue;
      if (message.viewer.isAuthor || (viewerId !== null && message.sender?.id === viewerId)) {
        return message.id;
      }
    }
  }
  return null;
}
