// Where a picture is loaded from: the primary URL, then the fallback, then (in the shell, for the
// media hosts only) the shell's fetch as an object URL; then an error the user can retry.
import { useCallback, useEffect, useRef, useState } from 'react';
import { hasNativeFetch } from '../../service/native/http-fetch';
import { fetchMediaBlobUrl, IMAGE_FETCH_MAX_BYTES } from './fetch-media-blob-url';
import { acceptedMediaUrl, isFetchableMediaUrl } from './media-url';
import { useOwnedObjectUrl } from './owned-object-url';

export type ImageStage = 'primary' | 'fallback' | 'native-loading' | 'native' | 'error';

interface ImageState {
  readonly primary: string | null;
  readonly fallback: string | null;
  readonly source: string | null;
  readonly stage: ImageStage;
  readonly loaded: boolean;
}

export interface ImageSource {
  /** What the picture element shows; null after an error. */
  readonly source: string | null;
  readonly stage: ImageStage;
  /** The shell's fetch runs. */
  readonly loading: boolean;
  readonly error: boolean;
  readonly loaded: boolean;
  readonly onError: () => void;
  readonly onLoad: () => void;
  readonly retry: () => void;
}

function startState(primaryUrl: string | null, fallbackUrl: string | null): ImageState {
  const primary = acceptedMediaUrl(primaryUrl);
  const fallback = acceptedMediaUrl(fallbackUrl);
  const source = primary ?? fallback;
  return { primary, fallback, source, stage: source === null ? 'error' : 'primary', loaded: false };
}

function sameUrls(state: ImageState, primaryUrl: string | null, fallbackUrl: string | null) {
  return (
    state.primary === acceptedMediaUrl(primaryUrl) &&
    state.fallback === acceptedMediaUrl(fallbackUrl)
  );
}

export function useImageSource(
  primaryUrl: string | null | undefined,
  fallbackUrl: string | null | undefined,
  mimeType: string | null,
): ImageSource {
  const primary = primaryUrl ?? null;
  const fallback = fallbackUrl ?? null;
  const owned = useOwnedObjectUrl();
  const [state, setRendered] = useState(() => startState(primary, fallback));
  // Handlers read the latest state at once, not the one of their render.
  const latest = useRef(state);
  const set = useCallback((next: ImageState) => {
    latest.current = next;
    setRendered(next);
  }, []);

  useEffect(() => {
    if (sameUrls(latest.current, primary, fallback)) return;
    owned.nextGeneration();
    owned.release();
    set(startState(primary, fallback));
  }, [primary, fallback, owned, set]);

  const onError = useCallback(() => {
    const current = latest.current;
    if (current.stage === 'native-loading') return;
    if (
      current.stage === 'primary' &&
      current.fallback !== null &&
      current.fallback !== current.source
    ) {
      set({ ...current, source: current.fallback, stage: 'fallback', loaded: false });
      return;
    }
    const source = current.source;
    if (
      (current.stage !== 'primary' && current.stage !== 'fallback') ||
      !hasNativeFetch() ||
      source === null ||
      !isFetchableMediaUrl(source)
    ) {
      set({ ...current, stage: 'error', loaded: false });
      return;
    }
    const generation = owned.nextGeneration();
    set({ ...current, stage: 'native-loading', loaded: false });
    fetchMediaBlobUrl(source, mimeType, IMAGE_FETCH_MAX_BYTES).then(
      (objectUrl) => {
        if (!owned.isCurrent(generation)) {
          URL.revokeObjectURL(objectUrl);
          return;
        }
        owned.adopt(objectUrl);
        set({ ...latest.current, source: objectUrl, stage: 'native' });
      },
      () => {
        if (owned.isCurrent(generation)) set({ ...latest.current, stage: 'error' });
      },
    );
  }, [mimeType, owned, set]);

  const onLoad = useCallback(() => {
    if (!latest.current.loaded) set({ ...latest.current, loaded: true });
  }, [set]);

  const retry = useCallback(() => {
    owned.nextGeneration();
    owned.release();
    const { primary: first, fallback: second } = latest.current;
    const source = second ?? first;
    const stage: ImageStage = second !== null ? 'fallback' : first !== null ? 'primary' : 'error';
    set({ ...latest.current, source, stage, loaded: false });
  }, [owned, set]);

  // Until the effect above catches up with new URLs, show what they start with.
  const shown = sameUrls(state, primary, fallback) ? state : startState(primary, fallback);
  return {
    source: shown.stage === 'error' ? null : shown.source,
    stage: shown.stage,
    loading: shown.stage === 'native-loading',
    error: shown.stage === 'error',
    loaded: shown.loaded,
    onError,
    onLoad,
    retry,
  };
}
