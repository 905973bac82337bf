export { Composer, type ComposerProps } from './composer';
export { flushPendingDrafts } from './draft-flush';
