/// <reference types="google.maps" />
// What the delivery and taxi maps share: the map canvas with its states, the overlays and the
// vehicle layer redrawn from a marker plan, view fitting, pick mode and the selected entry's road
// route.
import './operations-map.css';
import { useEffect, useRef } from 'react';
import { Button } from '../../kit';
import {
  createDraftPin,
  createMapOverlay,
  type DraftKind,
  type HtmlMapOverlay,
  type OverlayAnchor,
} from './maps-bootstrap';
import type { Position, RoutePlan } from './route-plan';
import { useOperationsMap } from './use-operations-map';
import { useOperationsRoadRoute } from './use-operations-road-route';
import { createVehicleLayer, type VehicleLayer } from './vehicle-layer';
import type { VehicleMark } from './vehicle-marks';

export interface MapMarker {
  /** Stable across redraws: the marker's overlay is kept and moved, not rebuilt. */
  readonly key: string;
  /** Everything the element shows; a new signature builds a new element. */
  readonly signature: string;
  readonly position: Position;
  readonly render: () => HTMLElement;
  readonly anchor: OverlayAnchor;
}

interface HeldOverlay {
  readonly overlay: HtmlMapOverlay;
  signature: string;
}

export interface SelectedEntry {
  readonly id: string;
  readonly pickup: Position;
  readonly dropoff: Position | null;
}

/** What one redraw puts on the map; every marker and vehicle here counts toward the fitted bounds. */
export interface MarkerPlan {
  readonly markers: readonly MapMarker[];
  /** Drawn on the map's one vehicle layer, not an overlay each. */
  readonly vehicles: readonly VehicleMark[];
  /** The ids of the listed orders or trips, in list order. */
  readonly ids: readonly string[];
  /** The selected entry when it is in the list. */
  readonly selected: SelectedEntry | null;
}

export interface MapDraftPoint {
  readonly lat: number;
  readonly lng: number;
  readonly address: string;
}

export interface MapDraftPoints {
  readonly pickup?: MapDraftPoint;
  readonly dropoff?: MapDraftPoint;
}

export interface FitPadding {
  readonly focus: number;
  readonly all: number;
}

export interface OperationsMapFrameProps {
  readonly className: string;
  readonly label: string;
  readonly padding: FitPadding;
  /** Builds the markers; a new function means a redraw. */
  readonly buildMarkers: () => MarkerPlan;
  readonly draftPoints: MapDraftPoints | undefined;
  readonly pickMode: DraftKind | null;
  readonly onMapPointPick: ((kind: DraftKind, point: Position) => void) | undefined;
  readonly routeSubjectId: string | null;
  readonly routePlan: RoutePlan | null;
}

const FOCUS_MAX_ZOOM = 15;
const PAN_MIN_ZOOM = 14;
const ALL_MAX_ZOOM = 14;

export const MAP_LOADING_TEXT = 'Google xarita yuklanmoqda…';
export const ROUTE_LOADING_TEXT = "Yo'nalish yo'llar bo'yicha hisoblanmoqda…";
export const ROUTE_ERROR_TEXT =
  "Google yo'nalishni yangilay olmadi. Belgilar haqiqiy joyida qoldi.";

function zoomOutOnceIdle(map: google.maps.Map, maxZoom: number) {
  google.maps.event.addListenerOnce(map, 'idle', () => {
    if ((map.getZoom() ?? 0) > maxZoom) map.setZoom(maxZoom);
  });
}

export function OperationsMapFrame({
  className,
  label,
  padding,
  buildMarkers,
  draftPoints,
  pickMode,
  onMapPointPick,
  routeSubjectId,
  routePlan,
}: OperationsMapFrameProps) {
  const { containerRef, map, mapReady, loadError, colorScheme, retryMap } = useOperationsMap();
  const lastFocused = useRef<string | null>(null);
  const lastFittedIds = useRef<string | null>(null);

  // Overlays by marker key. Polls move them and rebuild only what changed, so a live map of a
  // thousand vehicles does not tear down and rebuild every overlay several times a second.
  const held = useRef(new Map<string, HeldOverlay>());
  const vehicleLayer = useRef<VehicleLayer | null>(null);

  useEffect(() => {
    const overlays = held.current;
    return () => {
      for (const entry of overlays.values()) entry.overlay.setMap(null);
      overlays.clear();
      vehicleLayer.current?.setMap(null);
      vehicleLayer.current = null;
    };
  }, [map]);

  useEffect(() => {
    if (!map || !mapReady) return;
    const plan = buildMarkers();
    const bounds = new google.maps.LatLngBounds();
    const wanted: MapMarker[] = [...plan.markers];
    for (const marker of plan.markers) bounds.extend(marker.position);
    for (const vehicle of plan.vehicles) bounds.extend(vehicle.position);
    // Draft points are drawn but never widen the fitted view.
    for (const kind of ['pickup', 'dropoff'] as const) {
      const point = draftPoints?.[kind];
      if (!point) continue;
      wanted.push({
        key: `draft:${kind}`,
        signature: point.address,
        position: point,
        render: () => createDraftPin(kind, point.address),
        anchor: 'bottom',
      });
    }
    const overlays = held.current;
    const seen = new Set<string>();
    for (const marker of wanted) {
      seen.add(marker.key);
      const signature = `${colorScheme}|${marker.signature}`;
      const entry = overlays.get(marker.key);
      if (!entry) {
        const overlay = createMapOverlay(marker.position, marker.render(), marker.anchor);
        overlay.setMap(map);
        overlays.set(marker.key, { overlay, signature });
      } else if (entry.signature === signature) {
        entry.overlay.update(marker.position);
      } else {
        entry.overlay.update(marker.position, marker.render(), marker.anchor);
        entry.signature = signature;
      }
    }
    for (const [key, entry] of overlays) {
      if (seen.has(key)) continue;
      entry.overlay.setMap(null);
      overlays.delete(key);
    }
    let layer = vehicleLayer.current;
    if (!layer) {
      layer = createVehicleLayer(map.getDiv());
      layer.setMap(map);
      vehicleLayer.current = layer;
    }
    layer.setVehicles(plan.vehicles);

    const { selected } = plan;
    if (selected) {
      if (selected.id !== lastFocused.current) {
        if (selected.dropoff) {
          const pair = new google.maps.LatLngBounds();
          pair.extend(selected.pickup);
          pair.extend(selected.dropoff);
          map.fitBounds(pair, padding.focus);
          zoomOutOnceIdle(map, FOCUS_MAX_ZOOM);
        } else {
          map.panTo(selected.pickup);
          if ((map.getZoom() ?? 0) < PAN_MIN_ZOOM) map.setZoom(PAN_MIN_ZOOM);
        }
        lastFocused.current = selected.id;
      }
    } else {
      const hadFocus = lastFocused.current !== null;
      lastFocused.current = null;
      const ids = plan.ids.join(':');
      // Polling that returns the same ids never moves the view.
      const drawn = plan.markers.length + plan.vehicles.length;
      if (drawn > 0 && (hadFocus || ids !== lastFittedIds.current)) {
        map.fitBounds(bounds, padding.all);
        zoomOutOnceIdle(map, ALL_MAX_ZOOM);
        lastFittedIds.current = ids;
      }
    }
  }, [map, mapReady, colorScheme, buildMarkers, draftPoints, padding]);

  useEffect(() => {
    if (!map || !mapReady || pickMode === null || !onMapPointPick) return undefined;
    map.setOptions({ draggableCursor: 'crosshair' });
    const listener = map.addListener('click', (event: google.maps.MapMouseEvent) => {
      if (event.latLng)
        onMapPointPick(pickMode, { lat: event.latLng.lat(), lng: event.latLng.lng() });
    });
    return () => {
      listener.remove();
      map.setOptions({ draggableCursor: null });
    };
  }, [map, mapReady, pickMode, onMapPointPick]);

  const routeStatus = useOperationsRoadRoute({
    map,
    mapReady,
    subjectId: routeSubjectId,
    plan: routePlan,
    colorScheme,
  });

  return (
    <div
      className={className}
      role="application"
      aria-label={label}
      aria-busy={!mapReady && loadError === null}
      data-pick-mode={pickMode ?? undefined}
      data-color-scheme={colorScheme}
    >
      <div ref={containerRef} className="operations-map-canvas" />
      {!mapReady && loadError === null ? (
        <div className="operations-map-status" role="status">
          {MAP_LOADING_TEXT}
        </div>
      ) : null}
      {loadError !== null ? (
        <div className="operations-map-error" role="alert">
          <strong>Xarita ochilmadi</strong>
          <p>{loadError}</p>
          <Button variant="secondary" onClick={retryMap}>
            Qayta urinish
          </Button>
        </div>
      ) : null}
      {mapReady && routeSubjectId !== null && routeStatus === 'loading' ? (
        <div className="operations-route-notice" role="status">
          {ROUTE_LOADING_TEXT}
        </div>
      ) : null}
      {mapReady && routeSubjectId !== null && routeStatus === 'error' ? (
        <div className="operations-route-notice error" role="status">
          {ROUTE_ERROR_TEXT}
        </div>
      ) : null}
    </div>
  );
}
