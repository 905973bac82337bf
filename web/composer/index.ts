export { LazyRichTextEditor, RichEditorLoading } from './rich-text-editor';
export type { RichTextEditorHandle, RichTextEditorProps } from './rich-text-editor';
export {
  COMPOSER_BODY_MAX,
  COMPOSER_MEDIA_MAX,
  composerScope,
  isThreadScope,
  outboxScope,
  type Draft,
  type OutboxItem,
} from './drafts/composer-records';
export {
  ComposerStore,
  composerStoreFor,
  COMPOSER_STORE_FILE,
  type DraftListener,
} from './drafts/composer-store';
export * from './attachments';
export { Composer, type ComposerProps } from './view';
export { flushPendingDrafts } from './session/draft-flush';
