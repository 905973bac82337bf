// What the other features and the composition root take from the composer.
export { fileTooLargeText } from './attachments/attachment-checks';
export { isVideoFile, VIDEO_UPLOAD_MAX_BYTES } from './attachments/file-kinds';
export { prepareVideoUpload } from './attachments/prepare-video';
export { isThreadScope, type Draft } from './drafts/composer-records';
export { composerStoreFor } from './drafts/composer-store';
export { LazyRichTextEditor } from './rich-text-editor/lazy-rich-text-editor';
export { Composer } from './view/composer';
