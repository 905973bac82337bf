export { ConversationInspector } from './conversation-inspector';
export { ConversationSidebar } from './conversation-sidebar';
export { NewConversationDialog } from './new-conversation/new-conversation-dialog';
