// Where a video or a voice recording plays from: its URL directly, and after the element's error
// (in the shell, for the media hosts only) the shell's fetch as an object URL.
import { useCallback, useEffect, useRef, useState } from 'react';
import { hasNativeFetch } from '../../service/native/http-fetch';
import type { MediaAsset } from '../../service/types';
import { fetchMediaBlobUrl } from './fetch-media-blob-url';
import { useOwnedObjectUrl } from './owned-object-url';

export type PlaybackStatus = 'direct' | 'loading' | 'ready' | 'error';

interface PlaybackState {
  readonly url: string;
  readonly source: string;
  readonly status: PlaybackStatus;
}

export interface PlaybackSource {
  readonly source: string;
  readonly status: PlaybackStatus;
  readonly retryNatively: () => void;
  readonly onSourceError: () => void;
  readonly restartDirect: () => void;
}

const directState = (url: string): PlaybackState => ({ url, source: url, status: 'direct' });

export function usePlaybackSource(
  attachment: Pick<MediaAsset, 'url' | 'mimeType'>,
  maxBytes: number,
): PlaybackSource {
  const url = attachment.url ?? '';
  const mimeType = attachment.mimeType;
  const owned = useOwnedObjectUrl();
  const inFlight = useRef(false);
  const [state, setRendered] = useState(() => directState(url));
  const latest = useRef(state);
  const set = useCallback((next: PlaybackState) => {
    latest.current = next;
    setRendered(next);
  }, []);

  useEffect(() => {
    if (latest.current.url === url) return;
    owned.nextGeneration();
    owned.release();
    inFlight.current = false;
    set(directState(url));
  }, [url, owned, set]);

  const retryNatively = useCallback(() => {
    const current = latest.current;
    if (current.url === '' || inFlight.current || current.status === 'loading') return;
    if (!hasNativeFetch()) {
      set({ ...current, status: 'error' });
      return;
    }
    const generation = owned.nextGeneration();
    inFlight.current = true;
    set({ ...current, status: 'loading' });
    fetchMediaBlobUrl(current.url, mimeType, maxBytes)
      .then(
        (objectUrl) => {
          if (!owned.isCurrent(generation)) {
            URL.revokeObjectURL(objectUrl);
            return;
          }
          owned.adopt(objectUrl);
          set({ ...latest.current, source: objectUrl, status: 'ready' });
        },
        () => {
          if (owned.isCurrent(generation)) set({ ...latest.current, status: 'error' });
        },
      )
      .finally(() => {
        if (owned.isCurrent(generation)) inFlight.current = false;
      });
  }, [mimeType, maxBytes, owned, set]);

  const onSourceError = useCallback(() => {
    switch (latest.current.status) {
      case 'direct':
        retryNatively();
        return;
      case 'ready':
      case 'error':
        set({ ...latest.current, status: 'error' });
        return;
      case 'loading':
        return;
    }
  }, [retryNatively, set]);

  const restartDirect = useCallback(() => {
    owned.nextGeneration();
    owned.release();
    // The superseded fetch can no longer clear the flag itself.
    inFlight.current = false;
    set(directState(latest.current.url));
  }, [owned, set]);

  const shown = state.url === url ? state : directState(url);
  return {
    source: shown.source,
    status: shown.status,
    retryNatively,
    onSourceError,
    restartDirect,
  };
}
