/// <reference types="google.maps" />
// The map hook of the operations consoles: creation with time-outs and retries, styles, traffic,
// resizing and the colour scheme. Loaded lazily with the first map.
import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import { DEFAULT_MAP_CENTER, loadMapsLibrary } from './maps-bootstrap';
import {
  COLOR_SCHEME_QUERY,
  mapPalette,
  operationsMapStyles,
  systemScheme,
  type ColorScheme,
} from './map-styles';

export const MAP_LOAD_ATTEMPTS = 3;
export const MAP_LIBRARY_TIMEOUT_MS = 15_000;
export const MAP_TILES_TIMEOUT_MS = 12_000;
export const MAP_CONTAINER_TIMEOUT_MS = 4_000;
export const MAP_MIN_CONTAINER_PX = 64;
const BACKOFF_BASE_MS = 700;
const BACKOFF_MAX_MS = 2_000;
const DEFAULT_ZOOM = 12;

export const CONTAINER_HIDDEN_TEXT = 'Google Maps container did not become visible.';
export const LIBRARY_TIMEOUT_TEXT = 'Google Maps library did not load in time.';
export const TILES_TIMEOUT_TEXT = 'Google Maps visible tiles did not load in time.';
export const OPERATION_FAILED_TEXT = 'Google Maps operation failed.';
export const MAP_LOAD_ERROR_TEXT =
  "Google xarita yuklanmadi. Internet aloqasini tekshirib, qayta urinib ko'ring.";
export const MAP_KEY_REJECTED_TEXT =
  'Google Maps kaliti bu ilova uchun ruxsat etilmagan. API sozlamalarini tekshiring.';

export function mapBackoffMs(failedAttempt: number): number {
  return Math.min(BACKOFF_MAX_MS, BACKOFF_BASE_MS * 2 ** failedAttempt);
}

class AbortedWait extends Error {
  constructor() {
    super('aborted');
    this.name = 'AbortedWait';
  }
}

/** Settles with `work`, or fails with `text` after `ms`, or at once when `signal` aborts. */
function within<T>(work: Promise<T>, ms: number, text: string, signal: AbortSignal): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    if (signal.aborted) {
      reject(new AbortedWait());
      return;
    }
    const timer = window.setTimeout(() => {
      done();
      reject(new Error(text));
    }, ms);
    const onAbort = () => {
      done();
      reject(new AbortedWait());
    };
    const done = () => {
      window.clearTimeout(timer);
      signal.removeEventListener('abort', onAbort);
    };
    signal.addEventListener('abort', onAbort);
    work.then(
      (value) => {
        done();
        resolve(value);
      },
      (error: unknown) => {
        done();
        reject(error instanceof Error ? error : new Error(OPERATION_FAILED_TEXT));
      },
    );
  });
}

/** A wait for an event: `subscribe` calls `settle` when it happens and returns its undo. */
function eventWait(signal: AbortSignal, subscribe: (settle: () => void) => () => void) {
  let unsubscribe: () => void = () => undefined;
  const settled = new Promise<true>((resolve) => {
    unsubscribe = subscribe(() => {
      resolve(true);
    });
  });
  signal.addEventListener('abort', () => {
    unsubscribe();
  });
  return settled.finally(() => {
    unsubscribe();
  });
}

function bigEnough(element: HTMLElement): boolean {
  const box = element.getBoundingClientRect();
  return box.width >= MAP_MIN_CONTAINER_PX && box.height >= MAP_MIN_CONTAINER_PX;
}

function containerVisible(element: HTMLElement, signal: AbortSignal): Promise<true> {
  const grown = eventWait(signal, (settle) => {
    if (bigEnough(element)) {
      settle();
      return () => undefined;
    }
    const observer = new ResizeObserver(() => {
      if (bigEnough(element)) settle();
    });
    observer.observe(element);
    return () => {
      observer.disconnect();
    };
  });
  return within(grown, MAP_CONTAINER_TIMEOUT_MS, CONTAINER_HIDDEN_TEXT, signal);
}

function pause(ms: number, signal: AbortSignal): Promise<void> {
  return within(new Promise<void>(() => undefined), ms, 'pause', signal).catch((error: unknown) => {
    if (error instanceof AbortedWait) throw error;
  });
}

export interface OperationsMap {
  readonly containerRef: RefObject<HTMLDivElement | null>;
  readonly mapRef: RefObject<google.maps.Map | null>;
  /** The ready map, for rendering code that may not read the ref. */
  readonly map: google.maps.Map | null;
  readonly mapReady: boolean;
  readonly loadError: string | null;
  readonly colorScheme: ColorScheme;
  readonly retryMap: () => void;
}

export function useOperationsMap(): OperationsMap {
  const containerRef = useRef<HTMLDivElement | null>(null);
  const mapRef = useRef<google.maps.Map | null>(null);
  const [mapReady, setMapReady] = useState(false);
  const [readyMap, setReadyMap] = useState<google.maps.Map | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [colorScheme, setColorScheme] = useState<ColorScheme>(systemScheme);
  const [run, setRun] = useState(0);
  const keyRejectedRef = useRef<(() => void) | null>(null);

  // The page's own key-rejection handler is remembered once per mount, not again for every
  // retry (a retry would otherwise remember this hook's handler and never restore the page's).
  useEffect(() => {
    const hadHandler = Object.prototype.hasOwnProperty.call(window, 'gm_authFailure');
    const previous = window.gm_authFailure;
    window.gm_authFailure = () => {
      keyRejectedRef.current?.();
    };
    return () => {
      if (hadHandler) window.gm_authFailure = previous;
      else delete window.gm_authFailure;
    };
  }, []);

  useEffect(() => {
    const container = containerRef.current;
    if (!container) return undefined;
    let alive = true;
    let keyRejected = false;
    let controller = new AbortController();
    let release: (() => void) | null = null;
    // Read through a function: the flags change in callbacks between awaits.
    const stopped = () => !alive || keyRejected;

    const tearDown = () => {
      release?.();
      release = null;
      mapRef.current = null;
      container.replaceChildren();
    };

    keyRejectedRef.current = () => {
      keyRejected = true;
      controller.abort();
      if (!alive) return;
      setMapReady(false);
      setReadyMap(null);
      setLoadError(MAP_KEY_REJECTED_TEXT);
      tearDown();
    };

    const attempt = async (signal: AbortSignal) => {
      await containerVisible(container, signal);
      const { Map, TrafficLayer } = await within(
        loadMapsLibrary(),
        MAP_LIBRARY_TIMEOUT_MS,
        LIBRARY_TIMEOUT_TEXT,
        signal,
      );
      const query = window.matchMedia(COLOR_SCHEME_QUERY);
      const scheme: ColorScheme = query.matches ? 'dark' : 'light';
      const map = new Map(container, {
        center: DEFAULT_MAP_CENTER,
        zoom: DEFAULT_ZOOM,
        styles: operationsMapStyles(scheme),
        backgroundColor: mapPalette(scheme).land,
        clickableIcons: false,
        disableDefaultUI: true,
        gestureHandling: 'greedy',
        keyboardShortcuts: true,
        zoomControl: true,
        zoomControlOptions: { position: google.maps.ControlPosition.RIGHT_BOTTOM },
      });
      mapRef.current = map;
      const traffic = new TrafficLayer();
      traffic.setMap(map);
      const resizes = new ResizeObserver(() => {
        if (mapRef.current !== map) return;
        const center = map.getCenter();
        google.maps.event.trigger(map, 'resize');
        if (center) map.setCenter(center);
      });
      resizes.observe(container);
      const followScheme = (event: MediaQueryListEvent) => {
        const next: ColorScheme = event.matches ? 'dark' : 'light';
        setColorScheme(next);
        map.setOptions({
          styles: operationsMapStyles(next),
          backgroundColor: mapPalette(next).land,
        });
      };
      release = () => {
        resizes.disconnect();
        traffic.setMap(null);
        google.maps.event.clearInstanceListeners(map);
        query.removeEventListener('change', followScheme);
      };
      const tiles = eventWait(signal, (settle) => {
        const listener = map.addListener('tilesloaded', () => {
          settle();
        });
        return () => {
          listener.remove();
        };
      });
      await within(tiles, MAP_TILES_TIMEOUT_MS, TILES_TIMEOUT_TEXT, signal);
      query.addEventListener('change', followScheme);
      setColorScheme(scheme);
      setReadyMap(map);
      setMapReady(true);
    };

    const start = async () => {
      for (let failed = 0; failed < MAP_LOAD_ATTEMPTS; failed += 1) {
        if (stopped()) return;
        controller = new AbortController();
        const { signal } = controller;
        try {
          await attempt(signal);
          return;
        } catch (error) {
          if (stopped()) {
            if (alive) tearDown();
            return;
          }
          tearDown();
          if (signal.aborted) return;
          console.warn(`[operations-map] load attempt ${failed + 1} failed`, error);
          if (failed + 1 === MAP_LOAD_ATTEMPTS) {
            setLoadError(MAP_LOAD_ERROR_TEXT);
            return;
          }
          try {
            await pause(mapBackoffMs(failed), signal);
          } catch {
            return;
          }
        }
      }
    };
    void start();

    return () => {
      alive = false;
      controller.abort();
      keyRejectedRef.current = null;
      tearDown();
    };
  }, [run]);

  const retryMap = useCallback(() => {
    setLoadError(null);
    setMapReady(false);
    setReadyMap(null);
    setRun((count) => count + 1);
  }, []);

  return { containerRef, mapRef, map: readyMap, mapReady, loadError, colorScheme, retryMap };
}

// Route plans.
