export {
  MESSAGE_NOTIFICATION_SUMMARY,
  messageNotificationOptions,
  notifyNewMessage,
  type MessageNotificationOptions,
} from './announcement';
export {
  isNotifiableMessage,
  messagePreviewText,
  messageSenderName,
  PREVIEW_MAX_LENGTH,
} from './message-text';
export {
  dismissMessageToasts,
  MESSAGE_TOAST_DURATION_MS,
  messageToastId,
  showMessageToast,
} from './message-toast';
export {
  notificationActionConversation,
  openConversationFromNotification,
  startNotificationActions,
} from './open-conversation';
