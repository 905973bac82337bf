export { LazyHomePage } from './lazy-home-page';
