export { typingLabel } from './typing-label';
export { TypingDots, TypingIndicator, type TypingIndicatorProps } from './typing-indicator';
export {
  setTypingUser,
  subscribeTyping,
  typingStore,
  useTypingUsers,
  type TypingState,
} from './typing-store';
