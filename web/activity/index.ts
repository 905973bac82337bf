export { LazyActivityPage } from './lazy-activity-page';
