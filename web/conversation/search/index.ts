export {
  ConversationSearchPane,
  type ConversationSearchPaneProps,
} from './conversation-search-pane';
export { HighlightedText, type HighlightedTextProps } from './highlighted-text';
export { highlightParts, type TextPart } from './highlight-ranges';
export {
  hitTime,
  SEARCH_MIN_UNITS,
  SEARCH_SETTLE_MS,
  searchNextPageParam,
  searchQueryOptions,
} from './search-query';
