export { LazyRichTextEditor } from './rich-text-editor';
