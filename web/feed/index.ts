// The feed subsystem's public module: other folders reach its pages only through here.
export { DiscoverPage } from './discover/discover-page';
export { FeedPage } from './lazy-feed-page';
