// What the other features and the composition root take from the conversation. What only an open
// conversation draws is lazy here, so the chat list at sign-in loads none of it.
import { lazy } from 'react';

export { LazyEmojiButton as EmojiButton } from './emoji/lazy-emoji-button';
export { VIDEO_FETCH_MAX_BYTES } from './media/fetch-media-blob-url';
export { useImageSource } from './media/use-image-source';
export { usePlaybackSource } from './media/use-playback-source';
export { LazyMessageActionDialog } from './message-actions/lazy-message-action-dialog';
export { MessageActionDialogProvider } from './message-item/message-action-dialog-slot';
export { MessageEditorProvider } from './message-item/message-editor-slot';
export {
  editorDocFromMessage,
  messageFromEditorDoc,
  type EditorNode,
} from './rich-text/editor-doc';
export { normalizeMessageBody, type FormattedBody } from './rich-text/normalize';
export { ConversationPanel } from './timeline/conversation-panel';
export { conversationQueryOptions } from './timeline/conversation-query';
export { ConversationSurface } from './timeline/conversation-surface';
export { TypingDots, TypingIndicator, TypingLabel } from './typing/typing-indicator';
export { subscribeTyping, useTypingUsers } from './typing/typing-store';

/** Its own chunk, loaded when a conversation's details are first shown. */
export const MembersDialog = lazy(() =>
  import('./members/members-dialog').then((module) => ({ default: module.MembersDialog })),
);
