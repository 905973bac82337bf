// What the other features and the composition root take from the composer.
import { lazy } from 'react';

export { fileTooLargeText } from './attachments/attachment-checks';
export { isVideoFile, VIDEO_UPLOAD_MAX_BYTES } from './attachments/file-kinds';
export { prepareVideoUpload } from './attachments/prepare-video';
export { isThreadScope, type Draft } from './drafts/composer-records';
export { composerStoreFor } from './drafts/composer-store';
export { LazyRichTextEditor } from './rich-text-editor/lazy-rich-text-editor';

/** The composer's view is a chunk of its own, loaded when the first conversation opens. */
export const Composer = lazy(() =>
  import('./view/composer').then((module) => ({ default: module.Composer })),
);
