/// <reference types="google.maps" />
// The road route of the selected entry: asked of the routes library, refreshed while live, and
// drawn on the map. Loaded lazily with the first map.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { ColorScheme } from './map-styles';
import { loadRoutesLibrary } from './maps-bootstrap';
import { at, routeKey, type Position, type RoutePlan } from './route-plan';

export const ROAD_ROUTE_REFRESH_MS = 60_000;
const ROUTE_FIT_PADDING = 150;
const ROUTE_MAX_ZOOM = 15;

export const NO_ROAD_GEOMETRY_TEXT = 'Google returned no road geometry.';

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
