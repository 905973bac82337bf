// Test support: attachments as the service sends them, and the media element parts jsdom lacks.
import { vi } from 'vitest';
import { MediaAssetSchema, type MediaAsset } from '../../service/types';

export function asset(overrides: Partial<MediaAsset> & { id: string }): MediaAsset {
  return MediaAssetSchema.parse({
    kind: 'IMAGE',
    url: `https://storage.tavlo.uz/${overrides.id}.jpg`,
    thumbUrl: `https://storage.tavlo.uz/${overrides.id}-thumb.jpg`,
    mimeType: 'image/jpeg',
    width: 800,
    height: 600,
    durationMs: null,
    ...overrides,
  });
}

export interface MediaElementStub {
  /** What the next play() does: 'play' resolves, any other text rejects with an error of that name. */
  nextPlay: string;
  restore(): void;
}

/** play() and pause() as a browser would run them, dispatching play/pause events. */
export function stubMediaElements(): MediaElementStub {
  const stub: MediaElementStub = {
    nextPlay: 'play',
    restore: () => {
      vi.restoreAllMocks();
    },
  };
  const paused = new WeakMap<HTMLMediaElement, boolean>();
  vi.spyOn(HTMLMediaElement.prototype, 'paused', 'get').mockImplementation(function (
    this: HTMLMediaElement,
  ) {
    return paused.get(this) ?? true;
  });
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(function (
    this: HTMLMediaElement,
  ) {
    if (stub.nextPlay !== 'play') {
      return Promise.reject(new DOMException('refused', stub.nextPlay));
    }
    paused.set(this, false);
    this.dispatchEvent(new Event('play'));
    return Promise.resolve();
  });
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(function (
    this: HTMLMediaElement,
  ) {
    if (paused.get(this) === false) {
      paused.set(this, true);
      this.dispatchEvent(new Event('pause'));
    }
  });
  return stub;
}

/** Reports a duration and a position as a media element would. */
export function reportTime(element: HTMLMediaElement, duration: number, currentTime: number) {
  Object.defineProperty(element, 'duration', { configurable: true, value: duration });
  Object.defineProperty(element, 'currentTime', {
    configurable: true,
    writable: true,
    value: currentTime,
  });
}
