export { BrandMark, BrandMarkGlyph, type BrandMarkProps } from './brand-mark';
export { Button, type ButtonProps, type ButtonVariant } from './button';
export {
  ConversationActionConfirmation,
  type ConfirmationKind,
  type ConversationActionConfirmationProps,
} from './conversation-action-confirmation';
export {
  conversationAvatarUrl,
  conversationTitle,
  type PicturedConversation,
  type TitledConversation,
} from './conversation-title';
export { isMutedConversation } from './conversation-muted';
export { DRAG_REGION_ATTRIBUTE, dragRegionProps } from './drag-region';
export { EmptyState, type EmptyStateProps } from './empty-state';
export { focusThroughRow } from './focus-through-row';
export { formatPrice, NEGOTIABLE_PRICE_TEXT } from './format-price';
export { IconButton, type IconButtonProps, type IconButtonSize } from './icon-button';
export { isolatedText } from './isolated-text';
export { phoneHref, uzPhoneDigits } from './phone-href';
export { joinClassNames, type ClassNamePart } from './join-class-names';
export { nameInitials } from './name-initials';
export { ownEntry } from './own-entry';
export { PageHeader, type PageHeaderProps } from './page-header';
export { formatServiceTime, formatServiceTimeBy, parseServiceTime } from './service-time';
export { isShortcutLetter, type LetterKey } from './shortcut-letter';
export { StandaloneWindowChrome } from './standalone-window-chrome';
export { tabbableElements, useDialogFocusTrap } from './use-dialog-focus-trap';
export { MAIN_CONTROL_ATTRIBUTE, mainControl, useKeptFocus } from './use-kept-focus';
export {
  useDialogSession,
  type DialogSession,
  type DialogSessionControls,
} from './use-dialog-session';
export { todayDateKey } from './today-date-key';
export { useLocalDay, useTodayDateKey } from './use-local-day';
export { useMediaQuery } from './use-media-query';
export { useSettledValue } from './use-settled-value';
export {
  DIALOG_AUTOFOCUS_ATTRIBUTE,
  useModalDialog,
  type ModalDialogControls,
} from './use-modal-dialog';
export { NARROW_LAYOUT_QUERY, useNarrowLayout } from './use-narrow-layout';
export { REDUCED_MOTION_QUERY, useReducedMotion } from './use-reduced-motion';
export { RenderTiming } from './render-timing';
export { WINDOW_CONTROL_FAILED_TEXT } from './window-actions';
export { WindowControls } from './window-controls';
