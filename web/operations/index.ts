// The operations consoles' maps and the dispatcher's order composer. The map components are lazy
// chunks of their own; nothing here fetches the Maps script before a map is shown.
import { lazy } from 'react';

export const DeliveryOperationsMap = lazy(() => import('./delivery-operations-map'));
export const TaxiOperationsMap = lazy(() => import('./taxi-operations-map'));
export type { DeliveryOperationsMapProps } from './delivery-operations-map';
export type { TaxiOperationsMapProps } from './taxi-operations-map';
export type { MapDraftPoints } from './operations-map-frame';
export {
  clearMapOverlays,
  configureMapsLoader,
  createDraftPin,
  createMapOverlay,
  DEFAULT_MAP_CENTER,
  formatDistance,
  loadGeocodingLibrary,
  loadMapsLibrary,
  loadRoutesLibrary,
  reverseGeocodePoint,
  type DraftKind,
  type GeocodedPoint,
  type OverlayAnchor,
} from './maps-bootstrap';
export {
  DISPATCHER_STATUS_LABELS,
  dispatcherStatusLabel,
  formatOperationsTime,
  formatUzPhone,
} from './dispatcher-format';
export {
  composerReady,
  DispatcherOrderComposer,
  type DispatchKind,
  type DispatcherOrderComposerProps,
  type DraftPoint,
  type DraftPoints,
  type PointKind,
} from './dispatcher-order-composer';
