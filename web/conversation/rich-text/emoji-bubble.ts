// When a message is drawn as a large emoji with no bubble around it.
import type { Message } from '../../service/types';
import { isEmojiOnly } from './emoji-only';

export const EMOJI_BUBBLE_CLASS = 'message-bubble-emoji';

type BubbleMessage = Pick<
  Message,
  'type' | 'body' | 'format' | 'attachments' | 'isDeleted' | 'replyTo'
>;

export function takesEmojiBubble(message: BubbleMessage, editing: boolean): boolean {
  return (
    !editing &&
    !message.isDeleted &&
    message.replyTo === null &&
    message.type === 'TEXT' &&
    message.format === null &&
    message.attachments.length === 0 &&
    isEmojiOnly(message.body ?? '')
  );
}
