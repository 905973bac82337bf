// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { ApiError, networkUnavailable } from '../../service/api-error';
import type { MediaAsset, Post } from '../../service/types';
import {
  ComposedPost,
  publishPost,
  type PublishDependencies,
  type PublishInput,
} from './publish-post';

const asset = (id: string, kind = 'IMAGE'): MediaAsset => ({
  id,
  kind,
  url: `https://media.example/${id}`,
  thumbUrl: null,
  mimeType: kind === 'VIDEO' ? 'video/mp4' : 'image/jpeg',
  width: null,
  height: null,
  durationMs: null,
});

const photo = (name: string) => new File(['x'], name, { type: 'image/jpeg' });
const clip = new File(['x'], 'klip.mp4', { type: 'video/mp4' });

function fakeService(change: Partial<PublishDependencies> = {}) {
  let nonce = 0;
  let uploads = 0;
  const service: PublishDependencies = {
    prepareVideoUpload: vi.fn((file: File) =>
      Promise.resolve({ file, poster: new Blob(['p']), durationMs: 4000, width: 320, height: 180 }),
    ),
    createVideoUpload: vi.fn(() =>
      Promise.resolve({
        assetId: 'video-1',
        uploadUrl: 'https://storage.example/video-1',
        expiresAt: '2026-01-01T00:00:00Z',
        maxBytes: 1,
      }),
    ),
    putVideoUpload: vi.fn(() => Promise.resolve()),
    completeVideoUpload: vi.fn(() => Promise.resolve(asset('video-1', 'VIDEO'))),
    uploadMedia: vi.fn(() => Promise.resolve(asset(`media-${String(++uploads)}`))),
    deleteMedia: vi.fn(() => Promise.resolve({ deleted: true as const })),
    createPost: vi.fn(() => Promise.resolve({ id: 'post-1' } as Post)),
    newNonce: () => `nonce-${String(++nonce)}`,
    ...change,
  };
  return service;
}

const input = (change: Partial<PublishInput>): PublishInput => ({
  mode: 'media',
  body: '',
  files: [],
  visibility: 'PUBLIC',
  options: ['', ''],
  allowsMultipleAnswers: false,
  isAnonymous: true,
  durationSeconds: null,
  post: new ComposedPost(() => 'post-nonce'),
  ...change,
});

const deleted = (service: PublishDependencies) =>
  vi.mocked(service.deleteMedia).mock.calls.map(([id]) => id);

describe('publishPost', () => {
  it('uploads photos in order and posts their ids', async () => {
    const service = fakeService();
    await publishPost(input({ files: [photo('a.jpg'), photo('b.jpg')], body: 'Bahor' }), service);
    expect(vi.mocked(service.uploadMedia).mock.calls.map(([file]) => file.name)).toEqual([
      'a.jpg',
      'b.jpg',
    ]);
    const [post] = vi.mocked(service.createPost).mock.calls[0] ?? [];
    expect(post).toMatchObject({ body: 'Bahor', media: [{ id: 'media-1' }, { id: 'media-2' }] });
  });

  it('sends the poll with trimmed question and non-empty options only', async () => {
    const service = fakeService();
    await publishPost(
      input({
        mode: 'poll',
        body: '  Qaysi taom?  ',
        options: [' Osh ', '', 'Somsa'],
        durationSeconds: 86_400,
        isAnonymous: false,
      }),
      service,
    );
    expect(vi.mocked(service.createPost).mock.calls[0]).toEqual([
      {
        body: 'Qaysi taom?',
        visibility: 'PUBLIC',
        poll: {
          options: ['Osh', 'Somsa'],
          allowsMultipleAnswers: false,
          isAnonymous: false,
          durationSeconds: 86_400,
        },
      },
      'post-nonce',
    ]);
  });

  it('runs the three video steps with the file size and metadata', async () => {
    const service = fakeService();
    await publishPost(input({ files: [clip] }), service);
    expect(service.createVideoUpload).toHaveBeenCalledWith({
      clientNonce: 'nonce-1',
      byteSize: clip.size,
      durationMs: 4000,
      width: 320,
      height: 180,
    });
    expect(service.putVideoUpload).toHaveBeenCalledWith(expect.anything(), clip, {});
    expect(service.completeVideoUpload).toHaveBeenCalledWith(
      'video-1',
      expect.any(Blob),
      expect.objectContaining({ durationMs: 4000 }),
    );
    expect(vi.mocked(service.createPost).mock.calls[0]?.[1]).toBe('post-nonce');
  });

  const answered = new ApiError('Server xatosi', 500);
  it.each<[string, PublishInput, Partial<PublishDependencies>, string[]]>([
    [
      'a post answered 500 deletes each upload',
      input({ files: [photo('a.jpg'), photo('b.jpg')] }),
      { createPost: () => Promise.reject(answered) },
      ['media-1', 'media-2'],
    ],
    [
      'a failing second upload deletes the first',
      input({ files: [photo('a.jpg'), photo('b.jpg')] }),
      {
        uploadMedia: vi
          .fn()
          .mockResolvedValueOnce(asset('media-1'))
          .mockRejectedValueOnce(answered),
      },
      ['media-1'],
    ],
    [
      'a failing video PUT deletes the asset',
      input({ files: [clip] }),
      { putVideoUpload: () => Promise.reject(new Error('Video yuklanmadi (403)')) },
      ['video-1'],
    ],
    [
      'a failing completion deletes the asset once',
      input({ files: [clip] }),
      { completeVideoUpload: () => Promise.reject(answered) },
      ['video-1'],
    ],
    [
      'a dropped post request keeps the uploads (the post may exist)',
      input({ files: [photo('a.jpg')] }),
      { createPost: () => Promise.reject(networkUnavailable()) },
      [],
    ],
    [
      'an unreadable success keeps the uploads',
      input({ files: [photo('a.jpg')] }),
      { createPost: () => Promise.reject(new ApiError('Server javobi ilova bilan mos emas', 200)) },
      [],
    ],
  ])('%s', async (_name, publish, change, expected) => {
    const service = fakeService(change);
    await expect(publishPost(publish, service)).rejects.toThrow();
    expect(deleted(service)).toEqual(expected);
  });

  it('ignores failures of the deletions and reports the original failure', async () => {
    const service = fakeService({
      createPost: () => Promise.reject(answered),
      deleteMedia: () => Promise.reject(new Error('yo‘q')),
    });
    await expect(publishPost(input({ files: [photo('a.jpg')] }), service)).rejects.toBe(answered);
  });
});

describe('a post published again after a failure', () => {
  const lost = networkUnavailable();
  const refused = new ApiError('Server xatosi', 500);
  const twoPhotos = [photo('a.jpg'), photo('b.jpg')];

  // The first attempt fails as given; the second is made with the content `again` gives.
  it.each<[string, Error, PublishInput['files'], (first: PublishInput) => PublishInput, Expected]>([
    [
      'a lost answer, the same photos',
      lost,
      twoPhotos,
      (first) => first,
      { nonce: 'same', uploads: 2, media: ['media-1', 'media-2'], deleted: [] },
    ],
    [
      'a lost answer, the same video',
      lost,
      [clip],
      (first) => first,
      { nonce: 'same', uploads: 1, media: ['video-1'], deleted: [] },
    ],
    [
      'a lost answer, then the text changed',
      lost,
      twoPhotos,
      (first) => ({ ...first, body: 'Bahor keldi' }),
      { nonce: 'new', uploads: 4, media: ['media-3', 'media-4'], deleted: [] },
    ],
    [
      'a lost answer, then a photo removed',
      lost,
      twoPhotos,
      (first) => ({ ...first, files: first.files.slice(0, 1) }),
      { nonce: 'new', uploads: 3, media: ['media-3'], deleted: [] },
    ],
    [
      'an answered refusal, the same photos',
      refused,
      twoPhotos,
      (first) => first,
      { nonce: 'same', uploads: 4, media: ['media-3', 'media-4'], deleted: ['media-1', 'media-2'] },
    ],
  ])('after %s', async (_name, failure, files, again, expected) => {
    let nonces = 0;
    const post = new ComposedPost(() => `post-nonce-${String(++nonces)}`);
    const service = fakeService({
      createPost: vi.fn().mockRejectedValueOnce(failure).mockResolvedValueOnce({ id: 'post-1' }),
    });
    const first = input({ body: 'Bahor', files, post });
    await expect(publishPost(first, service)).rejects.toBe(failure);
    await publishPost(again(first), service);

    const uploads =
      vi.mocked(service.uploadMedia).mock.calls.length +
      vi.mocked(service.createVideoUpload).mock.calls.length;
    const [[, firstNonce] = [], [sent, secondNonce] = []] = vi.mocked(service.createPost).mock
      .calls;
    expect({
      nonce: secondNonce === firstNonce ? 'same' : 'new',
      uploads,
      media: (sent as { media?: MediaAsset[] } | undefined)?.media?.map((asset) => asset.id),
      deleted: deleted(service),
    }).toEqual(expected);
  });
});

interface Expected {
  readonly nonce: 'same' | 'new';
  /** Uploads over both attempts (a video counts its ticket). */
  readonly uploads: number;
  /** The media the second attempt's post carries. */
  readonly media: string[];
  readonly deleted: string[];
}
