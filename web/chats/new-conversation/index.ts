export { CHANNEL_SLUG_PATTERN } from './conversation-form';
export {
  NEW_CONVERSATION_TABS,
  NewConversationDialog,
  type NewConversationTab,
} from './new-conversation-dialog';
