import type { Conversation } from '../service/types';

export type TitledConversation = Pick<Conversation, 'type' | 'title' | 'counterpart'>;
export type PicturedConversation = Pick<Conversation, 'avatarUrl' | 'counterpart'>;

export const SAVED_MESSAGES_TITLE = 'Saqlangan xabarlar';
export const UNTITLED_CONVERSATION_TITLE = 'Nomsiz suhbat';

/** The name a conversation is shown under everywhere in the client. */
export function conversationTitle(conversation: TitledConversation): string {
  if (conversation.type === 'SAVED') return SAVED_MESSAGES_TITLE;
  if (conversation.counterpart) return conversation.counterpart.displayName;
  return conversation.title || UNTITLED_CONVERSATION_TITLE;
}

/** The conversation's own picture, else the other person's, else none. */
export function conversationAvatarUrl(conversation: PicturedConversation): string | null {
  return conversation.avatarUrl ?? conversation.counterpart?.avatarUrl ?? null;
}
