import { lazy } from 'react';

// Its own chunk, so the discover page (same module) does not carry the feed.
const LoadedFeedPage = lazy(() => import('./feed-page'));

/** The feed page; the caller's Suspense boundary shows while its chunk loads. */
export function FeedPage() {
  return <LoadedFeedPage />;
}
