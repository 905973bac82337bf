export {
  EMOJI_CATEGORIES,
  emojiLabel,
  searchEmoji,
  type EmojiCategory,
  type EmojiEntry,
} from './emoji-categories';
export { EmojiButton, type EmojiButtonProps } from './emoji-button';
export { EmojiPickerPanel, type EmojiPickerPanelProps } from './emoji-picker-panel';
export { ADD_REACTION_LABEL, ReactionPicker, type ReactionPickerProps } from './reaction-picker';
export {
  readRecentEmoji,
  RECENT_EMOJI_KEY,
  RECENT_EMOJI_LIMIT,
  rememberRecentEmoji,
} from './recent-emoji';
