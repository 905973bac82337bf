/// <reference types="google.maps" />
// The shared map module of the operations consoles: the map hook (creation with time-outs and
// retries, styles, traffic, resizing, colour scheme), the map styles, the route plan and the road
// route hook. Loaded lazily with the first map.
import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { DEFAULT_MAP_CENTER, loadMapsLibrary, loadRoutesLibrary } from './maps-bootstrap';

export const MAP_LOAD_ATTEMPTS = 3;
export const MAP_LIBRARY_TIMEOUT_MS = 15_000;
export const MAP_TILES_TIMEOUT_MS = 12_000;
export const MAP_CONTAINER_TIMEOUT_MS = 4_000;
export const MAP_MIN_CONTAINER_PX = 64;
export const ROAD_ROUTE_REFRESH_MS = 60_000;
const BACKOFF_BASE_MS = 700;
const BACKOFF_MAX_MS = 2_000;
/** Route keys round each coordinate to 1/2000 of a degree. */
const ROUTE_KEY_STEPS_PER_DEGREE = 2_000;
const DEFAULT_ZOOM = 12;
const ROUTE_FIT_PADDING = 150;
const ROUTE_MAX_ZOOM = 15;

export const COLOR_SCHEME_QUERY = '(prefers-color-scheme: dark)';

export const CONTAINER_HIDDEN_TEXT = 'Google Maps container did not become visible.';
export const LIBRARY_TIMEOUT_TEXT = 'Google Maps library did not load in time.';
export const TILES_TIMEOUT_TEXT = 'Google Maps visible tiles did not load in time.';
export const OPERATION_FAILED_TEXT = 'Google Maps operation failed.';
export const NO_ROAD_GEOMETRY_TEXT = 'Google returned no road geometry.';
export const MAP_LOAD_ERROR_TEXT =
  "Google xarita yuklanmadi. Internet aloqasini tekshirib, qayta urinib ko'ring.";
export const MAP_KEY_REJECTED_TEXT =
  'Google Maps kaliti bu ilova uchun ruxsat etilmagan. API sozlamalarini tekshiring.';

export type ColorScheme = 'light' | 'dark';

export function mapBackoffMs(failedAttempt: number): number {
  return Math.min(BACKOFF_MAX_MS, BACKOFF_BASE_MS * 2 ** failedAttempt);
}

const MAP_PALETTE_LIGHT = {
  land: '#eef0f4',
  surface: '#ffffff',
  border: '#d3d6df',
  ink: '#3c414d',
  inkSoft: '#7c828f',
  water: '#c9dbe4',
  park: '#dfe9dd',
  motorway: '#ffffff',
  motorwayEdge: '#c4c9d4',
  arterial: '#ffffff',
  local: '#f7f8fa',
};

const MAP_PALETTE_DARK: typeof MAP_PALETTE_LIGHT = {
  land: '#171a20',
  surface: '#22252d',
  border: '#3d424e',
  ink: '#c8cdd8',
  inkSoft: '#858c9a',
  water: '#141d24',
  park: '#1b241d',
  motorway: '#39404d',
  motorwayEdge: '#4a5261',
  arterial: '#2f353f',
  local: '#262b33',
};

export function mapPalette(scheme: ColorScheme) {
  return scheme === 'dark' ? MAP_PALETTE_DARK : MAP_PALETTE_LIGHT;
}

export function operationsMapStyles(scheme: ColorScheme): google.maps.MapTypeStyle[] {
  const p = mapPalette(scheme);
  const off = [{ visibility: 'off' }];
  const rule = (
    featureType: string | undefined,
    elementType: string | undefined,
    stylers: google.maps.MapTypeStyle['stylers'],
  ): google.maps.MapTypeStyle => ({
    ...(featureType !== undefined ? { featureType } : {}),
    ...(elementType !== undefined ? { elementType } : {}),
    stylers,
  });
  return [
    rule(undefined, 'geometry', [{ color: p.land }]),
    rule(undefined, 'labels.text.fill', [{ color: p.ink }]),
    rule(undefined, 'labels.text.stroke', [{ color: p.land }, { weight: 3 }]),
    rule(undefined, 'labels.icon', off),
    rule('poi.business', undefined, off),
    rule('poi.attraction', undefined, off),
    rule('poi.medical', 'labels', off),
    rule('poi.place_of_worship', 'labels', off),
    rule('poi.park', 'geometry', [{ color: p.park }]),
    rule('water', 'geometry', [{ color: p.water }]),
    rule('water', 'labels.text.fill', [{ color: p.inkSoft }]),
    rule('transit.station', 'geometry', [{ color: p.surface }]),
    rule('transit.line', 'geometry', [{ color: p.border }]),
    rule('road.highway', 'geometry.fill', [{ color: p.motorway }]),
    rule('road.highway', 'geometry.stroke', [{ color: p.motorwayEdge }]),
    rule('road.arterial', 'geometry.fill', [{ color: p.arterial }]),
    rule('road.arterial', 'geometry.stroke', [{ color: p.border }]),
    rule('road.local', 'geometry.fill', [{ color: p.local }]),
    rule('road.local', 'geometry.stroke', off),
    rule('road.local', 'labels.text.fill', [{ color: p.inkSoft }]),
    rule('road.highway', 'labels.icon', [{ visibility: 'on' }]),
    rule('administrative', 'geometry.stroke', [{ color: p.border }]),
    rule('administrative.land_parcel', undefined, off),
    rule('landscape.man_made', 'geometry', [{ color: p.land }]),
  ];
}

function systemScheme(): ColorScheme {
  return window.matchMedia(COLOR_SCHEME_QUERY).matches ? 'dark' : 'light';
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

export interface Position {
  readonly lat: number;
  readonly lng: number;
}

export interface RoutePlan {
  readonly origin: Position;
  readonly destination: Position;
  readonly waypoints: readonly Position[];
  readonly isLive: boolean;
}

export interface RoutePlanInput {
  /** As the service sent it; a status the client does not know plans no live route. */
  readonly status: string;
  readonly pickup: Position;
  readonly dropoff: Position | null;
  readonly vehicle: Position | null;
}

const at = (position: Position): Position => ({ lat: position.lat, lng: position.lng });

export function planOperationsRoute({
  status,
  pickup,
  dropoff,
  vehicle,
}: RoutePlanInput): RoutePlan | null {
  if (vehicle && status === 'ASSIGNED') {
    return dropoff
      ? { origin: at(vehicle), destination: at(dropoff), waypoints: [at(pickup)], isLive: true }
      : { origin: at(vehicle), destination: at(pickup), waypoints: [], isLive: true };
  }
  if (vehicle && (status === 'ARRIVED' || status === 'IN_PROGRESS')) {
    return dropoff
      ? { origin: at(vehicle), destination: at(dropoff), waypoints: [], isLive: true }
      : null;
  }
  return dropoff
    ? { origin: at(pickup), destination: at(dropoff), waypoints: [], isLive: false }
    : null;
}

const rounded = (degrees: number) =>
  Math.round(degrees * ROUTE_KEY_STEPS_PER_DEGREE) / ROUTE_KEY_STEPS_PER_DEGREE;

export function routeKey(subjectId: string | null, plan: RoutePlan | null): string | null {
  if (subjectId === null || plan === null) return null;
  const positions = [plan.origin, ...plan.waypoints, plan.destination];
  return [
    subjectId,
    plan.isLive ? 'live' : 'preview',
    ...positions.flatMap((position) => [rounded(position.lat), rounded(position.lng)]),
  ].join(':');
}

export async function requestRoadPath(plan: RoutePlan): Promise<Position[]> {
  const { DirectionsService, TravelMode, TrafficModel } = await loadRoutesLibrary();
  const result = await new DirectionsService().route({
    origin: at(plan.origin),
    destination: at(plan.destination),
    waypoints: plan.waypoints.map((position) => ({ location: at(position), stopover: true })),
    optimizeWaypoints: false,
    provideRouteAlternatives: false,
    travelMode: TravelMode.DRIVING,
    drivingOptions: { departureTime: new Date(), trafficModel: TrafficModel.BEST_GUESS },
    unitSystem: google.maps.UnitSystem.METRIC,
  });
  const path = result.routes[0]?.overview_path ?? [];
  if (path.length < 2) throw new Error(NO_ROAD_GEOMETRY_TEXT);
  return path.map((point) => ({ lat: point.lat(), lng: point.lng() }));
}

export type RoadRouteStatus = 'idle' | 'loading' | 'ready' | 'error';

interface RoadRoute {
  readonly subjectId: string;
  readonly path: readonly Position[];
}

const ROUTE_LINES: Record<
  ColorScheme,
  { casing: google.maps.PolylineOptions; line: google.maps.PolylineOptions }
> = {
  light: {
    casing: { strokeColor: '#ffffff', strokeOpacity: 0.96, strokeWeight: 12, zIndex: 8 },
    line: { strokeColor: '#4f46e5', strokeOpacity: 1, strokeWeight: 6, zIndex: 9 },
  },
  dark: {
    casing: { strokeColor: '#0c0d14', strokeOpacity: 0.68, strokeWeight: 12, zIndex: 8 },
    line: { strokeColor: '#817cff', strokeOpacity: 1, strokeWeight: 6, zIndex: 9 },
  },
};

export interface RoadRouteInput {
  readonly map: google.maps.Map | null;
  readonly mapReady: boolean;
  readonly subjectId: string | null;
  readonly plan: RoutePlan | null;
  readonly colorScheme: ColorScheme;
}

export function useOperationsRoadRoute({
  map,
  mapReady,
  subjectId,
  plan,
  colorScheme,
}: RoadRouteInput): RoadRouteStatus {
  const key = routeKey(subjectId, plan);
  const live = plan?.isLive ?? false;
  const tickBase = `${subjectId ?? ''}:${String(live)}`;
  const [ticks, setTicks] = useState({ base: tickBase, tick: 0 });
  // The tick restarts whenever the subject or the plan's liveness changes.
  const tick = ticks.base === tickBase ? ticks.tick : 0;
  const [route, setRoute] = useState<RoadRoute | null>(null);
  const [status, setStatus] = useState<RoadRouteStatus>('idle');
  const planRef = useRef(plan);
  const routeRef = useRef(route);
  const generation = useRef(0);
  const fittedSubject = useRef<string | null>(null);

  useEffect(() => {
    planRef.current = plan;
    routeRef.current = route;
  });

  useEffect(() => {
    if (!live) return undefined;
    const timer = window.setInterval(() => {
      setTicks((current) =>
        current.base === tickBase
          ? { base: tickBase, tick: current.tick + 1 }
          : { base: tickBase, tick: 1 },
      );
    }, ROAD_ROUTE_REFRESH_MS);
    return () => {
      window.clearInterval(timer);
    };
  }, [live, tickBase]);

  const ready = map !== null && mapReady;
  useEffect(() => {
    generation.current += 1;
    const current = planRef.current;
    if (!ready || subjectId === null || key === null || current === null) {
      setRoute(null);
      setStatus('idle');
      return;
    }
    const mine = generation.current;
    const shown = routeRef.current?.subjectId === subjectId;
    if (!shown) setRoute(null);
    setStatus(shown ? 'ready' : 'loading');
    requestRoadPath(current).then(
      (path) => {
        if (mine !== generation.current) return;
        setRoute({ subjectId, path });
        setStatus('ready');
      },
      () => {
        if (mine !== generation.current) return;
        setStatus('error');
      },
    );
  }, [key, ready, subjectId, tick]);

  useEffect(
    () => () => {
      // Answers in flight after unmounting are ignored.
      generation.current += 1;
    },
    [],
  );

  const drawn = useMemo(
    () => (route !== null && route.subjectId === subjectId ? route : null),
    [route, subjectId],
  );

  useEffect(() => {
    if (!map || !drawn) return undefined;
    const style = ROUTE_LINES[colorScheme];
    const path = drawn.path.map(at);
    const shared = { path, clickable: false, geodesic: false };
    const drawnLines = [
      new google.maps.Polyline({ ...shared, ...style.casing }),
      new google.maps.Polyline({ ...shared, ...style.line }),
    ];
    for (const line of drawnLines) line.setMap(map);
    if (fittedSubject.current !== drawn.subjectId) {
      fittedSubject.current = drawn.subjectId;
      const bounds = new google.maps.LatLngBounds();
      for (const point of path) bounds.extend(point);
      map.fitBounds(bounds, ROUTE_FIT_PADDING);
      google.maps.event.addListenerOnce(map, 'idle', () => {
        if ((map.getZoom() ?? 0) > ROUTE_MAX_ZOOM) map.setZoom(ROUTE_MAX_ZOOM);
      });
    }
    return () => {
      for (const line of drawnLines) line.setMap(null);
    };
  }, [map, drawn, colorScheme]);

  return status;
}
