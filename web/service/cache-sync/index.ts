export {
  applyEventUpdates,
  CHAT_REALTIME_EVENTS,
  CONNECT_KEYS,
  createCacheSync,
  type CacheSyncOptions,
  type EventUpdateContext,
} from './cache-sync';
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
