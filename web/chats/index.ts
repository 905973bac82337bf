export {
  applyActionToLists,
  runConversationAction,
  sendConversationAction,
  SESSION_CLOSED_TEXT,
  updatedConversation,
  useConversationAction,
  type ConversationAction,
  type ConversationActionOptions,
} from './conversation-actions';
export { ConversationInspector } from './conversation-inspector';
export { InspectorPanel, type InspectorPanelProps } from './inspector-panel';
export {
  CHAT_FILTERS,
  conversationSections,
  filterLabel,
  type ChatFilterEntry,
} from './conversation-list-model';
export { ConversationSidebar } from './conversation-sidebar';
export {
  draftPreviewStore,
  draftPreviewText,
  subscribeDraftPreviews,
  useDraftPreview,
} from './draft-previews';
export { formatConversationTime } from './format-conversation-time';
export {
  NEW_CONVERSATION_TABS,
  NewConversationDialog,
  type NewConversationTab,
} from './new-conversation';
