// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { MediaAsset } from '../../service/types';
import { isVideoMedia, postMediaLayout } from './post-media';

const medium = (id: string, change: Partial<MediaAsset> = {}): MediaAsset => ({
  id,
  kind: 'IMAGE',
  url: `https://media.example/${id}.jpg`,
  thumbUrl: null,
  mimeType: 'image/jpeg',
  width: null,
  height: null,
  durationMs: null,
  ...change,
});

describe('postMediaLayout', () => {
  it('shows four tiles of five photos, the last with one more', () => {
    const media = ['a', 'b', 'c', 'd', 'e'].map((id) => medium(id));
    const layout = postMediaLayout({ type: 'PHOTO', media });
    expect(layout).toEqual({ kind: 'photos', tiles: media.slice(0, 4), more: 1 });
  });

  it.each([
    ['a video post covers with its first item', 'VIDEO', [medium('a'), medium('b')], 'a'],
    [
      'a photo post with a video item covers with the video',
      'PHOTO',
      [medium('a'), medium('v', { mimeType: 'video/mp4', kind: 'FILE' })],
      'v',
    ],
  ])('%s', (_name, type, media, coverId) => {
    const layout = postMediaLayout({ type, media });
    expect(layout.kind === 'video' ? layout.cover.id : null).toBe(coverId);
  });

  it('skips items with neither a thumbnail nor a URL', () => {
    const layout = postMediaLayout({ type: 'PHOTO', media: [medium('a', { url: null })] });
    expect(layout).toEqual({ kind: 'none' });
  });
});

describe('isVideoMedia', () => {
  it.each([
    [{ kind: 'VIDEO', mimeType: 'application/octet-stream' }, true],
    [{ kind: 'FILE', mimeType: 'video/quicktime' }, true],
    [{ kind: 'IMAGE', mimeType: 'image/png' }, false],
  ])('%j → %s', (item, expected) => {
    expect(isVideoMedia(item)).toBe(expected);
  });
});
