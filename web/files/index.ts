export { LazyFilesPage } from './lazy-files-page';
