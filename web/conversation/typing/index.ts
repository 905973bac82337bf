export {
  TypingDots,
  TypingIndicator,
  TypingLabel,
  type TypingIndicatorProps,
} from './typing-indicator';
export {
  setTypingUser,
  subscribeTyping,
  typingStore,
  useTypingUsers,
  type TypingState,
} from './typing-store';
