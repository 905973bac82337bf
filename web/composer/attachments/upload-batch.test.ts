// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { UPLOAD_CANCELLED_TEXT } from '../../service/api-error';
import type { UploadOptions } from '../../service/http';
import type { MediaAsset } from '../../service/types';
import { VIDEO_TOO_LONG_TEXT } from './prepare-video';
import { batchPercent, uploadBatch, type UploadServices } from './upload-batch';

const asset = (id: string, kind = 'IMAGE'): MediaAsset => ({
  id,
  kind,
  url: null,
  thumbUrl: null,
  mimeType: 'image/png',
  width: null,
  height: null,
  durationMs: null,
});

const photo = (name: string, size = 100) =>
  new File([new Uint8Array(size)], name, { type: 'image/png' });
const clip = (size = 200) => new File([new Uint8Array(size)], 'klip.mp4', { type: 'video/mp4' });

/** Services that record what was asked; `put` decides the video transfer's fate. */
function fakeServices(
  put: (options: UploadOptions | undefined) => Promise<void> = () => Promise.resolve(),
  prepare: () => Promise<void> = () => Promise.resolve(),
) {
  const log: string[] = [];
  let uploaded = 0;
  const services: UploadServices = {
    uploadMedia: (file, options) => {
      options?.onProgress?.(file.size / 2, file.size);
      options?.onProgress?.(file.size, file.size);
      uploaded += 1;
      log.push(`upload ${file.name}`);
      return Promise.resolve(asset(`m-${String(uploaded)}`));
    },
    prepareVideoUpload: async (file) => {
      await prepare();
      log.push('prepare');
      return { file, poster: new Blob(['jpg']), durationMs: 5000, width: 1920, height: 1080 };
    },
    createVideoUpload: (request) => {
      log.push(`ticket ${String(request.byteSize)}`);
      return Promise.resolve({
        assetId: 'v-1',
        uploadUrl: 'http://storage/v-1',
        expiresAt: '2026-12-13T10:00:00Z',
        maxBytes: 1000,
      });
    },
    putVideoUpload: async (_ticket, _file, options) => {
      log.push('put');
      await put(options);
    },
    completeVideoUpload: (assetId) => {
      log.push(`complete ${assetId}`);
      return Promise.resolve(asset(assetId, 'VIDEO'));
    },
    deleteMedia: (id) => {
      log.push(`delete ${id}`);
      return Promise.reject(new Error('ignored'));
    },
    newNonce: () => 'nonce',
  };
  return { services, log };
}

describe('the progress of a batch', () => {
  it.each([
    ['nothing sent yet', 0, 100, 0, 100, 300, 0],
    ['half the first of three equal files', 0, 100, 50, 100, 300, 17],
    ['a finished batch', 200, 100, 100, 100, 300, 99],
    ['an unknown transfer total', 100, 100, 50, 0, 200, 50],
    ['a transfer reporting more than the file', 0, 100, 500, 100, 100, 99],
    ['an empty batch', 0, 0, 0, 0, 0, 0],
  ])('%s', (_name, done, size, sent, total, batch, percent) => {
    expect(batchPercent(done, size, sent, total, batch)).toBe(percent);
  });
});

describe('uploading a batch', () => {
  it('uploads photos, then a video by ticket, PUT and completion, with rising progress below 100', async () => {
    const { services, log } = fakeServices((options) => {
      options?.onProgress?.(100, 200);
      return Promise.resolve();
    });
    const seen: number[] = [];
    const assets = await uploadBatch(
      [photo('a.png'), clip()],
      new AbortController().signal,
      (percent) => seen.push(percent),
      services,
    );
    expect(assets.map((item) => item.id)).toEqual(['m-1', 'v-1']);
    expect(log).toEqual(['upload a.png', 'prepare', 'ticket 200', 'put', 'complete v-1']);
    expect(seen).toEqual([...seen].sort((a, b) => a - b));
    expect(Math.max(...seen)).toBeLessThan(100);
    expect(seen.every(Number.isInteger)).toBe(true);
  });

  it('deletes the uploaded photo and the reserved video once when the PUT is cancelled', async () => {
    const controller = new AbortController();
    const { services, log } = fakeServices(() => {
      controller.abort();
      return Promise.reject(new Error(UPLOAD_CANCELLED_TEXT));
    });
    await expect(
      uploadBatch([photo('a.png'), clip()], controller.signal, () => undefined, services),
    ).rejects.toThrow(UPLOAD_CANCELLED_TEXT);
    expect(log.filter((entry) => entry.startsWith('delete')).sort()).toEqual([
      'delete m-1',
      'delete v-1',
    ]);
  });

  it('asks for no ticket when the video cannot be prepared, and deletes what went before', async () => {
    const { services, log } = fakeServices(undefined, () =>
      Promise.reject(new Error(VIDEO_TOO_LONG_TEXT)),
    );
    await expect(
      uploadBatch(
        [photo('a.png'), clip()],
        new AbortController().signal,
        () => undefined,
        services,
      ),
    ).rejects.toThrow(VIDEO_TOO_LONG_TEXT);
    expect(log).toEqual(['upload a.png', 'delete m-1']);
  });

  it('stops before the next file once cancelled', async () => {
    const controller = new AbortController();
    const { services, log } = fakeServices();
    const original = services.uploadMedia;
    const cancelling: UploadServices = {
      ...services,
      uploadMedia: async (file, options) => {
        const answer = await original(file, options);
        controller.abort();
        return answer;
      },
    };
    await expect(
      uploadBatch([photo('a.png'), photo('b.png')], controller.signal, () => undefined, cancelling),
    ).rejects.toThrow(UPLOAD_CANCELLED_TEXT);
    expect(log).toEqual(['upload a.png', 'delete m-1']);
  });
});
