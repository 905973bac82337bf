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
  const postRefused = new ApiError('Post matni juda uzun', 422);
  it.each<[string, PublishInput, Partial<PublishDependencies>, string[]]>([
    [
      'a post answered 422 deletes each upload',
      input({ files: [photo('a.jpg'), photo('b.jpg')] }),
      { createPost: () => Promise.reject(postRefused) },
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
      'a post answered 500 keeps the uploads (the service may have stored it)',
      input({ files: [photo('a.jpg')] }),
      { createPost: () => Promise.reject(answered) },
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
      createPost: () => Promise.reject(postRefused),
      deleteMedia: () => Promise.reject(new Error('yo‘q')),
    });
    await expect(publishPost(input({ files: [photo('a.jpg')] }), service)).rejects.toBe(
      postRefused,
    );
  });

  // A gateway in front of the service may answer 5xx for a post the service went on to store:
  // the post is live, so its pictures stay, and the retry under its nonce gets that post back.
  it.each([502, 503, 504])(
    'keeps the uploads of a post stored behind a %s, and its retry reuses them',
    async (status) => {
      const stored = new Map<string, { id: string; media: string[] }>();
      let answered5xx = false;
      const service = fakeService({
        createPost: vi.fn<PublishDependencies['createPost']>((post, nonce = '') => {
          const known = stored.get(nonce);
          if (known !== undefined) return Promise.resolve(known as unknown as Post);
          const media = 'media' in post ? post.media.map((item) => item.id) : [];
          const made = { id: 'post-1', media };
          stored.set(nonce, made);
          if (answered5xx) return Promise.resolve(made as unknown as Post);
          answered5xx = true;
          return Promise.reject(new ApiError('Gateway', status));
        }),
      });
      const publish = input({ files: [photo('a.jpg')] });
      await expect(publishPost(publish, service)).rejects.toMatchObject({ status });
      const retried = await publishPost(publish, service);

      expect({
        deleted: deleted(service),
        uploads: vi.mocked(service.uploadMedia).mock.calls.length,
        nonces: vi.mocked(service.createPost).mock.calls.map(([, nonce]) => nonce),
        posts: stored.size,
        retried,
      }).toEqual({
        deleted: [],
        uploads: 1,
        nonces: ['post-nonce', 'post-nonce'],
        posts: 1,
        retried: { id: 'post-1', media: ['media-1'] },
      });
    },
  );
});

describe('a post published again after failures', () => {
  const lost = networkUnavailable();
  const refused = new ApiError('Post matni juda uzun', 422);
  const twoPhotos = { files: [photo('a.jpg'), photo('b.jpg')] };
  const same = (first: PublishInput) => first;
  const otherText = (first: PublishInput) => ({ ...first, body: 'Bahor keldi' });

  // Each attempt is made with the content its change makes of the first one and answered as
  // given; the nonces are lettered in the order they first appear.
  it.each<[string, Partial<PublishInput>, Attempt[], Expected]>([
    [
      'a lost answer, the same photos',
      twoPhotos,
      [
        [lost, same],
        ['published', same],
      ],
      { nonces: 'AA', uploads: 2, media: ['media-1', 'media-2'], deleted: [] },
    ],
    [
      'a lost answer, the same video',
      { files: [clip] },
      [
        [lost, same],
        ['published', same],
      ],
      { nonces: 'AA', uploads: 1, media: ['video-1'], deleted: [] },
    ],
    [
      'a lost answer, then the text changed',
      twoPhotos,
      [
        [lost, same],
        ['published', otherText],
      ],
      // Under the unanswered attempt's nonce: the service makes it or answers with the first.
      { nonces: 'AA', uploads: 4, media: ['media-3', 'media-4'], deleted: [] },
    ],
    [
      'a lost answer, then a photo removed',
      twoPhotos,
      [
        [lost, same],
        ['published', (first) => ({ ...first, files: first.files.slice(0, 1) })],
      ],
      { nonces: 'AA', uploads: 3, media: ['media-3'], deleted: [] },
    ],
    [
      'an answered refusal, the same photos',
      twoPhotos,
      [
        [refused, same],
        ['published', same],
      ],
      { nonces: 'AA', uploads: 4, media: ['media-3', 'media-4'], deleted: ['media-1', 'media-2'] },
    ],
    [
      'a lost answer, then a refused retry of the same photos',
      twoPhotos,
      [
        [lost, same],
        [refused, same],
        ['published', same],
      ],
      { nonces: 'AAA', uploads: 2, media: ['media-1', 'media-2'], deleted: [] },
    ],
    [
      'a lost answer, then a refused retry of the same video',
      { files: [clip] },
      [
        [lost, same],
        [refused, same],
        ['published', same],
      ],
      { nonces: 'AAA', uploads: 1, media: ['video-1'], deleted: [] },
    ],
    [
      'a lost answer, other text refused, then the first text again',
      twoPhotos,
      [
        [lost, same],
        [refused, otherText],
        ['published', same],
      ],
      { nonces: 'AAA', uploads: 4, media: ['media-1', 'media-2'], deleted: ['media-3', 'media-4'] },
    ],
    [
      'a lost poll, another question, then the first question again',
      { mode: 'poll', body: 'Qaysi taom?', options: ['Osh', 'Somsa'] },
      [
        [lost, same],
        ['published', (first) => ({ ...first, body: 'Qaysi shahar?' })],
        ['published', same],
      ],
      { nonces: 'AAA', uploads: 0, media: undefined, deleted: [] },
    ],
    [
      'a lost poll, then the same poll with other blanks',
      { mode: 'poll', body: 'Qaysi taom?', options: ['Osh', 'Somsa', ''] },
      [
        [lost, same],
        [
          'published',
          (first) => ({ ...first, body: ' Qaysi taom? ', options: [' Osh', '', 'Somsa'] }),
        ],
      ],
      { nonces: 'AA', uploads: 0, media: undefined, deleted: [] },
    ],
  ])('after %s', async (_name, start, attempts, expected) => {
    let nonces = 0;
    const post = new ComposedPost(() => `post-nonce-${String(++nonces)}`);
    const createPost = vi.fn();
    for (const [answer] of attempts) {
      // Published: made from the content sent (an unanswered attempt before it made nothing).
      if (answer === 'published') createPost.mockImplementationOnce(made);
      else createPost.mockRejectedValueOnce(answer);
    }
    const service = fakeService({ createPost });
    const first = input({ body: 'Bahor', ...start, post });
    for (const [answer, change] of attempts) {
      const publishing = publishPost(change(first), service);
      if (answer === 'published') await publishing;
      else await expect(publishing).rejects.toBe(answer);
    }

    const uploads =
      vi.mocked(service.uploadMedia).mock.calls.length +
      vi.mocked(service.createVideoUpload).mock.calls.length;
    const sentNonces = vi.mocked(service.createPost).mock.calls.map(([, nonce]) => nonce);
    const distinct = [...new Set(sentNonces)];
    const last = vi.mocked(service.createPost).mock.calls.at(-1)?.[0] as
      { media?: MediaAsset[] } | undefined;
    expect({
      nonces: sentNonces.map((nonce) => 'ABC'.charAt(distinct.indexOf(nonce))).join(''),
      uploads,
      media: last?.media?.map((asset) => asset.id),
      deleted: deleted(service),
    }).toEqual(expected);
  });
});

/** The post the service makes of what was sent. */
function made(post: Parameters<PublishDependencies['createPost']>[0]): Promise<Post> {
  return Promise.resolve({
    id: 'post-1',
    body: post.body ?? null,
    visibility: post.visibility,
    media: 'media' in post ? post.media : [],
    poll: 'poll' in post ? { options: post.poll.options.map((text) => ({ text })) } : null,
  } as unknown as Post);
}

/** How one attempt is answered, and the content it is made with. */
type Attempt = readonly [Error | 'published', (first: PublishInput) => PublishInput];

interface Expected {
  /** The nonce of each attempt, lettered in the order the nonces first appear. */
  readonly nonces: string;
  /** Uploads over all attempts (a video counts its ticket). */
  readonly uploads: number;
  /** The media the last attempt's post carries. */
  readonly media: string[] | undefined;
  readonly deleted: string[];
}
