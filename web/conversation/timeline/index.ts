export { conversationQueryOptions } from './conversation-query';
export {
  ConversationHeader,
  GROUP_CALL_POLL_MS,
  PRESENCE_POLL_MS,
  type ConversationHeaderProps,
} from './conversation-header';
export {
  ConversationPanel,
  type ConversationPanelProps,
  type PanelComposerProps,
} from './conversation-panel';
export { ConversationSurface, type ConversationSurfaceProps } from './conversation-surface';
export { ConversationTimeline, type ConversationTimelineProps } from './conversation-timeline';
export { ConversationWelcome } from './conversation-welcome';
export {
  mergeNewestPage,
  messagesQueryOptions,
  olderItemCount,
  timelineItems,
  type MessagePages,
} from './messages-query';
export {
  AT_BOTTOM_THRESHOLD_PX,
  continuesGroup,
  findLastOwnMessageId,
  findUnreadAnchor,
  isNewerSeq,
  MESSAGE_GROUP_WINDOW_MS,
  READ_MARK_DEBOUNCE_MS,
  TIMELINE_FIRST_INDEX_BASE,
  type UnreadAnchor,
} from './timeline-model';
export {
  ConversationBeginning,
  formatDayDivider,
  TimelineHistoryHeader,
  type TimelineHistoryContext,
} from './timeline-parts';
