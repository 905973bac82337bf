export { LazyRichTextEditor } from './lazy-rich-text-editor';
export { RichEditorLoading } from './rich-editor-loading';
export type { RichTextEditorHandle, RichTextEditorProps } from './types';
