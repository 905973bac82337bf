export { EMOJI_BUBBLE_CLASS, takesEmojiBubble } from './emoji-bubble';
export { EMOJI_ONLY_MAX_UNITS, EMOJI_ONLY_PATTERN, isEmojiOnly } from './emoji-only';
export {
  EDITOR_MARK_ENTITY_TYPES,
  editorDocFromMessage,
  messageFromEditorDoc,
  type EditorMark,
  type EditorNode,
} from './editor-doc';
export {
  IMAGE_BLOCK_TYPE,
  KNOWN_BLOCK_TYPES,
  layoutMessageBlocks,
  splitBlockRuns,
  type RenderBlock,
  type Run,
} from './layout';
export { findLinks, linkifyText, type FoundLink } from './linkify';
export {
  MessageRichText,
  SPOILER_REVEAL_LABEL,
  type MessageRichTextProps,
} from './message-rich-text';
export { isKeptCharacter, normalizeMessageBody, type FormattedBody } from './normalize';
