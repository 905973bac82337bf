export {
  canEditMessage,
  MESSAGE_EDIT_WINDOW_MS,
  MessageItem,
  messageBubbleClasses,
  TOOLBAR_INSIDE_PX,
  type MessageItemProps,
} from './message-item';
export {
  MessageActionDialogProvider,
  messageActionsId,
  type MessageActionDialogRenderer,
  type MessageActionDialogKind,
  type MessageActionDialogProps,
} from './message-action-dialog-slot';
export {
  MESSAGE_ACTIONS_LABEL,
  MessageActionsMenu,
  type MessageActionsMenuProps,
} from './message-actions-menu';
export {
  MessageEditorProvider,
  type MessageEditorRenderer,
  type MessageEditorProps,
} from './message-editor-slot';
export { isSavableBody, MESSAGE_BODY_MAX_UNITS } from './message-edit-form';
export { QUICK_REACTIONS } from './message-reactions';
export { messageTime, senderAvatarUrl, senderName, senderVerified } from './message-sender';
export { systemMessageText } from './system-message-text';
export { FORWARD_LOOKUP_FAILED_TEXT, FORWARD_NOT_SETTLED_TEXT, forwardOnce } from './forward-once';
