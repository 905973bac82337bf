export {
  PinnedMessagesBar,
  pinnedMessageText,
  type PinnedMessagesBarProps,
} from './pinned-messages-bar';
