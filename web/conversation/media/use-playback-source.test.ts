import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../../service/native/fake-shell.test-support';
import { deferredMediaFetch } from './deferred-media-fetch';
import { VIDEO_FETCH_MAX_BYTES } from './fetch-media-blob-url';
import { trackObjectUrls, type ObjectUrlLedger } from './object-url-ledger';
import { usePlaybackSource } from './use-playback-source';

const media = vi.hoisted(() => ({ current: null as ReturnType<typeof deferredMediaFetch> | null }));
vi.mock('./fetch-media-blob-url', async (original) => ({
  ...(await original<typeof import('./fetch-media-blob-url')>()),
  fetchMediaBlobUrl: (url: string, mimeType: string | null, maxBytes: number) => {
    if (!media.current) throw new Error('no fetch installed');
    return media.current.fetch(url, mimeType, maxBytes);
  },
}));

const VIDEO = 'https://media.tavlo.uz/v.mp4';
const OTHER = 'https://media.tavlo.uz/w.mp4';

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

function render(url: string | null) {
  return renderHook(
    ({ u }) => usePlaybackSource({ url: u, mimeType: 'video/mp4' }, VIDEO_FETCH_MAX_BYTES),
    { initialProps: { u: url } },
  );
}

describe('usePlaybackSource', () => {
  it('plays the URL directly, then natively after the element fails', async () => {
    const { result } = render(VIDEO);
    expect(result.current).toMatchObject({ source: VIDEO, status: 'direct' });
    act(() => {
      result.current.onSourceError();
    });
    expect(result.current.status).toBe('loading');
    expect(fetches().map((f) => [f.url, f.mimeType, f.maxBytes])).toEqual([
      [VIDEO, 'video/mp4', VIDEO_FETCH_MAX_BYTES],
    ]);
    // Errors while loading and a second retry are ignored: one fetch at a time.
    act(() => {
      result.current.onSourceError();
    });
    act(() => {
      result.current.retryNatively();
    });
    expect(fetches()).toHaveLength(1);
    await act(() => fetches()[0]?.resolve('blob:video'));
    expect(result.current).toMatchObject({ source: 'blob:video', status: 'ready' });
    act(() => {
      result.current.onSourceError();
    });
    expect(result.current.status).toBe('error');
  });

  it('retries natively from the error state', async () => {
    const { result } = render(VIDEO);
    act(() => {
      result.current.onSourceError();
    });
    await act(() => fetches()[0]?.reject('Media yuklanmadi (500).'));
    expect(result.current.status).toBe('error');
    act(() => {
      result.current.retryNatively();
    });
    expect(result.current.status).toBe('loading');
    await act(() => fetches()[1]?.resolve('blob:second'));
    expect(result.current).toMatchObject({ source: 'blob:second', status: 'ready' });
  });

  it('goes straight to the error outside the shell', () => {
    shell?.remove();
    shell = null;
    const { result } = render(VIDEO);
    act(() => {
      result.current.onSourceError();
    });
    expect(result.current.status).toBe('error');
    expect(fetches()).toHaveLength(0);
  });

  it('does nothing without a URL', () => {
    const { result } = render(null);
    expect(result.current).toMatchObject({ source: '', status: 'direct' });
    act(() => {
      result.current.retryNatively();
    });
    expect(result.current.status).toBe('direct');
    expect(fetches()).toHaveLength(0);
  });

  it('resets on a new URL and releases both the owned and a late object URL', async () => {
    const { result, rerender } = render(VIDEO);
    act(() => {
      result.current.onSourceError();
    });
    await act(() => fetches()[0]?.resolve('blob:first'));
    act(() => {
      result.current.onSourceError();
    });
    act(() => {
      result.current.retryNatively();
    });
    rerender({ u: OTHER });
    expect(result.current).toMatchObject({ source: OTHER, status: 'direct' });
    expect(urls.revoked).toEqual(['blob:first']);
    await act(() => fetches()[1]?.resolve('blob:late'));
    expect(result.current.source).toBe(OTHER);
    expect(urls.revoked).toEqual(['blob:first', 'blob:late']);
  });

  // The superseded fetch cannot clear the in-flight flag, so restarting must, or no native
  // retry would ever run again.
  it('can fetch natively again after restarting direct during a fetch', async () => {
    const { result } = render(VIDEO);
    act(() => {
      result.current.onSourceError();
    });
    act(() => {
      result.current.restartDirect();
    });
    expect(result.current).toMatchObject({ source: VIDEO, status: 'direct' });
    act(() => {
      result.current.onSourceError();
    });
    expect(fetches()).toHaveLength(2);
    await act(() => fetches()[0]?.resolve('blob:stale'));
    await act(() => fetches()[1]?.resolve('blob:fresh'));
    expect(result.current.source).toBe('blob:fresh');
    expect(urls.revoked).toEqual(['blob:stale']);
  });

  it('releases its object URL when it goes away', async () => {
    const { result, unmount } = render(VIDEO);
    act(() => {
      result.current.onSourceError();
    });
    await act(() => fetches()[0]?.resolve('blob:video'));
    unmount();
    expect(urls.revoked).toEqual(['blob:video']);
  });
});
