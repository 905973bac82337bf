// The feed's query keys and the two infinite queries it reads posts through.
import { useInfiniteQuery, type InfiniteData, type QueryClient } from '@tanstack/react-query';
import { listFeedPosts, type FeedScope } from '../service/endpoints';
import type { Page, Post } from '../service/types';

export const feedKey = (scope: FeedScope) => ['feed', scope] as const;
export const reelsKey = (scope: FeedScope) => ['feed-reels', scope] as const;
export const FEED_ALL_KEY = ['feed'] as const;
export const REELS_ALL_KEY = ['feed-reels'] as const;
export const REEL_TYPES: readonly string[] = ['VIDEO'];

export type PostPages = InfiniteData<Page<Post>, string | null>;

export function useFeedPosts(scope: FeedScope) {
  return useInfiniteQuery({
    queryKey: feedKey(scope),
    queryFn: ({ pageParam }) => listFeedPosts(scope, pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => last.nextCursor ?? undefined,
  });
}

export function useReelPosts(scope: FeedScope) {
  return useInfiniteQuery({
    queryKey: reelsKey(scope),
    queryFn: ({ pageParam }) => listFeedPosts(scope, pageParam, REEL_TYPES),
    initialPageParam: null as string | null,
    // Only while the service says more exist, whatever cursor it sends.
    getNextPageParam: (last) => (last.hasMore ? (last.nextCursor ?? undefined) : undefined),
  });
}

export function refetchFeed(client: QueryClient): Promise<unknown> {
  return client.invalidateQueries({ queryKey: FEED_ALL_KEY });
}

export function refetchFeedAndReels(client: QueryClient): Promise<unknown> {
  return Promise.all([
    client.invalidateQueries({ queryKey: FEED_ALL_KEY }),
    client.invalidateQueries({ queryKey: REELS_ALL_KEY }),
  ]);
}
