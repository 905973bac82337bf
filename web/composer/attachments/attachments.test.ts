import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isVideoFile } from './file-kinds';
import {
  posterSize,
  posterTimeSeconds,
  prepareVideoUpload,
  VIDEO_FORMAT_TEXT,
  VIDEO_METADATA_TEXT,
  VIDEO_POSTER_TEXT,
  VIDEO_TOO_LONG_TEXT,
  VIDEO_WAIT_TOO_LONG_TEXT,
} from './prepare-video';

describe('isVideoFile', () => {
  it.each([
    ['clip.mp4', 'video/mp4', true],
    ['clip', 'video/quicktime', true],
    ['clip', 'video/x-m4v', true],
    ['KLIP.MOV', '', true],
    ['klip.M4V', 'application/octet-stream', true],
    ['clip.webm', 'video/webm', false],
    ['photo.jpg', 'image/jpeg', false],
    ['mp4', '', false],
    ['voice.m4a', 'audio/mp4', false],
  ])('%s (%s) is a video: %s', (name, type, expected) => {
    expect(isVideoFile({ name, type })).toBe(expected);
  });
});

describe('poster geometry', () => {
  it.each([
    [4000, 3000, 1280, 960],
    [640, 360, 640, 360],
    [3000, 4000, 960, 1280],
    [10_000, 1, 1280, 1],
  ])('%i × %i gets a %i × %i poster', (width, height, posterWidth, posterHeight) => {
    expect(posterSize(width, height)).toEqual({ width: posterWidth, height: posterHeight });
  });

  it.each([
    [0.5, 0.08],
    [10, 0.8],
    [60, 1],
  ])('a %f-second video takes its poster at %f s', (duration, at) => {
    expect(posterTimeSeconds(duration)).toBeCloseTo(at);
  });
});

interface FakeVideo {
  duration: number;
  videoWidth: number;
  videoHeight: number;
  /** What the element does once a source is set, and once it is seeked. */
  onSource: 'metadata' | 'error' | 'nothing';
  seekTo: number | null;
}

describe('prepareVideoUpload', () => {
  let fake: FakeVideo;
  let toBlob: Blob | null;
  const revoked: string[] = [];

  beforeEach(() => {
    fake = { duration: 10, videoWidth: 640, videoHeight: 360, onSource: 'metadata', seekTo: null };
    toBlob = new Blob(['jpeg'], { type: 'image/jpeg' });
    revoked.length = 0;
    vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:video');
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url: string) => {
      revoked.push(url);
    });
    const media = HTMLMediaElement.prototype;
    vi.spyOn(media, 'duration', 'get').mockImplementation(() => fake.duration);
    vi.spyOn(HTMLVideoElement.prototype, 'videoWidth', 'get').mockImplementation(
      () => fake.videoWidth,
    );
    vi.spyOn(HTMLVideoElement.prototype, 'videoHeight', 'get').mockImplementation(
      () => fake.videoHeight,
    );
    vi.spyOn(media, 'src', 'set').mockImplementation(function (this: HTMLMediaElement) {
      queueMicrotask(() => {
        if (fake.onSource === 'metadata') this.dispatchEvent(new Event('loadedmetadata'));
        if (fake.onSource === 'error') this.dispatchEvent(new Event('error'));
      });
    });
    vi.spyOn(media, 'currentTime', 'set').mockImplementation(function (
      this: HTMLMediaElement,
      value: number,
    ) {
      fake.seekTo = value;
      queueMicrotask(() => this.dispatchEvent(new Event('seeked')));
    });
    vi.spyOn(media, 'load').mockImplementation(() => undefined);
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(
      () => ({ drawImage: () => undefined }) as unknown as CanvasRenderingContext2D,
    );
    vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation((callback) => {
      callback(toBlob);
    });
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  const file = new File(['x'], 'klip.mp4', { type: 'video/mp4' });

  it('gives the size, the whole-millisecond duration and the poster, and frees the file', async () => {
    fake.duration = 10.0004;
    const prepared = await prepareVideoUpload(file);
    expect(prepared).toMatchObject({ file, durationMs: 10_000, width: 640, height: 360 });
    expect(prepared.poster.type).toBe('image/jpeg');
    expect(fake.seekTo).toBeCloseTo(0.8);
    expect(revoked).toEqual(['blob:video']);
  });

  it.each<[string, Partial<FakeVideo>, boolean, string]>([
    ['an unreadable format', { onSource: 'error' }, true, VIDEO_FORMAT_TEXT],
    ['an endless duration', { duration: Infinity }, true, VIDEO_METADATA_TEXT],
    ['no picture', { videoWidth: 0 }, true, VIDEO_METADATA_TEXT],
    ['93 seconds', { duration: 93 }, true, VIDEO_TOO_LONG_TEXT],
    ['no poster image', {}, false, VIDEO_POSTER_TEXT],
  ])('%s fails with its text and still frees the file', async (_name, change, poster, text) => {
    Object.assign(fake, change);
    if (!poster) toBlob = null;
    await expect(prepareVideoUpload(file)).rejects.toThrow(text);
    expect(revoked).toEqual(['blob:video']);
  });

  it('gives up when the metadata never comes', async () => {
    vi.useFakeTimers();
    fake.onSource = 'nothing';
    const prepared = prepareVideoUpload(file);
    const outcome = expect(prepared).rejects.toThrow(VIDEO_WAIT_TOO_LONG_TEXT);
    await vi.advanceTimersByTimeAsync(15_000);
    await outcome;
  });
});
