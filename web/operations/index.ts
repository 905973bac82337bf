// The operations consoles, their maps and the dispatcher's order composer. The map components are lazy
// chunks of their own; nothing here fetches the Maps script before a map is shown.
import { lazy } from 'react';

export const DeliveryOperationsMap = lazy(() => import('./delivery/delivery-operations-map'));
export const TaxiOperationsMap = lazy(() => import('./taxi/taxi-operations-map'));
/** The consoles the business hub opens; each is a chunk of its own with its map loaded later. */
export const DeliveryOperationsPage = lazy(() => import('./delivery/delivery-operations-page'));
export const TaxiOperationsPage = lazy(() => import('./taxi/taxi-operations-page'));
export type { DeliveryOperationsMapProps } from './delivery/delivery-operations-map';
export type { TaxiOperationsMapProps } from './taxi/taxi-operations-map';
export type { MapDraftPoints } from './maps/operations-map-frame';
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
} from './maps/maps-bootstrap';
export {
  DISPATCHER_STATUS_LABELS,
  dispatcherStatusLabel,
  formatOperationsTime,
  formatUzPhone,
} from './dispatch/dispatcher-format';
export {
  DispatcherOrderComposer,
  type DispatcherOrderComposerProps,
} from './dispatch/dispatcher-order-composer';
export {
  composerReady,
  type DispatchKind,
  type DraftPoint,
  type DraftPoints,
  type PointKind,
} from './dispatch/order-composer-model';
export { haversineMeters } from './maps/haversine';
export {
  ContactRow,
  InspectorSection,
  IssueCard,
  ISSUE_STATUS_LABELS,
  OperationsListState,
  PhoneLink,
} from './console/console-pieces';
export { DELIVERY_STATUS_LABELS } from './delivery/delivery-labels';
export { TAXI_STATUS_LABELS, TRIP_PROGRESS_ACTIONS } from './taxi/taxi-labels';
export { DeliveryOrderCard } from './delivery/delivery-order-card';
export { DeliveryOrderInspector } from './delivery/delivery-order-inspector';
export { TaxiTripCard } from './taxi/taxi-trip-card';
export { TaxiTripInspector } from './taxi/taxi-trip-inspector';
