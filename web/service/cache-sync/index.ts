export {
  MESSAGE_NOTIFICATION_SUMMARY,
  messageNotificationOptions,
  notifyNewMessage,
  type MessageNotificationOptions,
} from './announcement';
export {
  applyEventUpdates,
  CHAT_REALTIME_EVENTS,
  CONNECT_KEYS,
  createCacheSync,
  type CacheSyncOptions,
  type EventUpdateContext,
} from './cache-sync';
export {
  isMutedConversation,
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
export {
  applyReadStateToCaches,
  applyViewerReadChange,
  findCachedConversation,
  seqDistance,
} from './read-state';
export {
  createMergedUnreadRefresh,
  UNREAD_REFRESH_DELAY_MS,
  type MergedUnreadRefresh,
} from './unread-refresh';
