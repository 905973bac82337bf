// Which media of a post are shown, and how.
import type { MediaAsset, Post } from '../../service/types';

export const PHOTO_TILES_MAX = 4;

export function isVideoMedia(medium: Pick<MediaAsset, 'kind' | 'mimeType'>): boolean {
  return medium.kind === 'VIDEO' || medium.mimeType.startsWith('video/');
}

/** The items that have something to draw. */
export function shownMedia(post: Pick<Post, 'media'>): MediaAsset[] {
  return post.media.filter((medium) => medium.thumbUrl !== null || medium.url !== null);
}

export type PostMediaLayout =
  | { readonly kind: 'none' }
  | { readonly kind: 'video'; readonly cover: MediaAsset }
  | { readonly kind: 'photos'; readonly tiles: MediaAsset[]; readonly more: number };

/** One video cover for a video post (or any video item); else up to four photo tiles. */
export function postMediaLayout(post: Pick<Post, 'type' | 'media'>): PostMediaLayout {
  const media = shownMedia(post);
  const [first] = media;
  if (first === undefined) return { kind: 'none' };
  const video = media.find(isVideoMedia);
  if (post.type === 'VIDEO' || video !== undefined) return { kind: 'video', cover: video ?? first };
  return {
    kind: 'photos',
    tiles: media.slice(0, PHOTO_TILES_MAX),
    more: Math.max(0, media.length - PHOTO_TILES_MAX),
  };
}

/** The reel's video: the first video item that has a URL. */
export function reelVideoOf(post: Pick<Post, 'media'>): MediaAsset | undefined {
  return post.media.find((medium) => isVideoMedia(medium) && medium.url !== null);
}
