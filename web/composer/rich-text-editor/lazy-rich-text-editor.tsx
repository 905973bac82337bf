// The editor's engine is fetched only when the first editor is drawn.
import { lazy } from 'react';

export const LazyRichTextEditor = lazy(() => import('./rich-text-editor'));
