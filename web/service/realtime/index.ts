export * from './payloads';
export {
  dispatchRealtime,
  emitRealtime,
  hasRealtimeSubscribers,
  isRealtimeConnected,
  setRealtimeSocket,
  subscribeRealtime,
  subscribeRealtimePayload,
  type RealtimeHandler,
  type RealtimeSocket,
} from './event-bus';
export { type ChatSync, type ChatSyncFactory } from './connection';
