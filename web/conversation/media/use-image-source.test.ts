import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../../service/native/fake-shell.test-support';
import { deferredMediaFetch } from './deferred-media-fetch';
import { IMAGE_FETCH_MAX_BYTES } from './fetch-media-blob-url';
import { trackObjectUrls, type ObjectUrlLedger } from './object-url-ledger';
import { useImageSource } from './use-image-source';

const media = vi.hoisted(() => ({ current: null as ReturnType<typeof deferredMediaFetch> | null }));
vi.mock('./fetch-media-blob-url', async (original) => ({
  ...(await original<typeof import('./fetch-media-blob-url')>()),
  fetchMediaBlobUrl: (url: string, mimeType: string | null, maxBytes: number) => {
    if (!media.current) throw new Error('no fetch installed');
    return media.current.fetch(url, mimeType, maxBytes);
  },
}));

const THUMB = 'https://storage.tavlo.uz/t.jpg';
const FULL = 'https://storage.tavlo.uz/f.jpg';
const OTHER_HOST = 'https://cdn.example/f.jpg';

let shell: FakeShell | null;
let urls: ObjectUrlLedger;

beforeEach(() => {
  media.current = deferredMediaFetch();
  shell = installFakeShell();
  urls = trackObjectUrls();
});

afterEach(() => {
  cleanup();
  urls.restore();
  shell?.remove();
});

function fetches() {
  if (!media.current) throw new Error('no fetch installed');
  return media.current.pending;
}

function render(primary: string | null, fallback: string | null) {
  return renderHook(({ p, f }) => useImageSource(p, f, 'image/jpeg'), {
    initialProps: { p: primary, f: fallback },
  });
}

describe('useImageSource', () => {
  it.each([
    ['both', THUMB, FULL, THUMB, 'primary'],
    ['only the fallback', null, FULL, FULL, 'primary'],
    ['an unsafe primary', 'javascript:x', FULL, FULL, 'primary'],
    ['neither', null, 'file:///x', null, 'error'],
  ])('starts with %s', (_case, primary, fallback, source, stage) => {
    const { result } = render(primary, fallback);
    expect(result.current.source).toBe(source);
    expect(result.current.stage).toBe(stage);
  });

  it('goes from the thumbnail to the full picture to the native fetch, in the shell', async () => {
    const { result } = render(THUMB, FULL);
    act(() => {
      result.current.onError();
    });
    expect(result.current).toMatchObject({ source: FULL, stage: 'fallback', loaded: false });
    act(() => {
      result.current.onError();
    });
    expect(result.current).toMatchObject({ stage: 'native-loading', loading: true });
    expect(fetches().map((f) => [f.url, f.maxBytes])).toEqual([[FULL, IMAGE_FETCH_MAX_BYTES]]);
    // A picture error while the fetch runs changes nothing.
    act(() => {
      result.current.onError();
    });
    expect(fetches()).toHaveLength(1);
    await act(() => fetches()[0]?.resolve('blob:one'));
    expect(result.current).toMatchObject({ source: 'blob:one', stage: 'native', loading: false });
    act(() => {
      result.current.onLoad();
    });
    expect(result.current.loaded).toBe(true);
    // The fetched picture failing too is the end.
    act(() => {
      result.current.onError();
    });
    expect(result.current).toMatchObject({ source: null, stage: 'error', error: true });
  });

  it.each([
    ['outside the shell', FULL, false],
    ['for a host the shell may not fetch from', OTHER_HOST, true],
  ])('shows the error %s', (_case, fallback, inShell) => {
    if (!inShell) {
      shell?.remove();
      shell = null;
    }
    const { result } = render(THUMB, fallback);
    act(() => {
      result.current.onError();
    });
    act(() => {
      result.current.onError();
    });
    expect(result.current.stage).toBe('error');
    expect(fetches()).toHaveLength(0);
  });

  it('sets the error when the native fetch fails', async () => {
    const { result } = render(FULL, null);
    act(() => {
      result.current.onError();
    });
    await act(() => fetches()[0]?.reject('Media yuklanmadi (404).'));
    expect(result.current.stage).toBe('error');
  });

  it('retries from the fallback, and a retried failure goes straight to the native fetch', () => {
    const { result } = render(THUMB, FULL);
    act(() => {
      result.current.onError();
    });
    act(() => {
      result.current.onError();
    });
    act(() => {
      result.current.retry();
    });
    expect(result.current).toMatchObject({ source: FULL, stage: 'fallback' });
    // The earlier fetch is superseded; the retried picture fails once more.
    act(() => {
      result.current.onError();
    });
    expect(fetches().map((f) => f.url)).toEqual([FULL, FULL]);
    expect(result.current.stage).toBe('native-loading');
  });

  it('releases a late result instead of showing it', async () => {
    const { result } = render(FULL, null);
    act(() => {
      result.current.onError();
    });
    act(() => {
      result.current.retry();
    });
    await act(() => fetches()[0]?.resolve('blob:late'));
    expect(result.current).toMatchObject({ source: FULL, stage: 'primary' });
    expect(urls.revoked).toEqual(['blob:late']);
  });

  it('releases its object URL when the URLs change, and a result for the old ones', async () => {
    const { result, rerender } = render(FULL, null);
    act(() => {
      result.current.onError();
    });
    await act(() => fetches()[0]?.resolve('blob:first'));
    act(() => {
      result.current.onError();
    });
    act(() => {
      result.current.retry();
    });
    act(() => {
      result.current.onError();
    });
    rerender({ p: THUMB, f: null });
    expect(result.current).toMatchObject({ source: THUMB, stage: 'primary', loaded: false });
    await act(() => fetches()[1]?.resolve('blob:stale'));
    expect(result.current.source).toBe(THUMB);
    expect(urls.revoked).toEqual(['blob:first', 'blob:stale']);
  });

  it('releases its object URL when it goes away, and a result that comes after', async () => {
    const { result, unmount } = render(FULL, null);
    act(() => {
      result.current.onError();
    });
    await act(() => fetches()[0]?.resolve('blob:shown'));
    act(() => {
      result.current.onError();
    });
    act(() => {
      result.current.retry();
    });
    act(() => {
      result.current.onError();
    });
    unmount();
    expect(urls.revoked).toEqual(['blob:shown']);
    await fetches()[1]?.resolve('blob:after');
    expect(urls.revoked).toEqual(['blob:shown', 'blob:after']);
  });
});
