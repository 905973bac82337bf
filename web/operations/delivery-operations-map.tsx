// The delivery console's map: order pins, the selected order's recipient pin, couriers, draft
// points and the selected order's road route. The default content of its own lazy chunk.
import { useCallback, useMemo } from 'react';
import type { Courier, DeliveryOrder } from '../service/types';
import type { DraftKind } from './maps-bootstrap';
import { courierCaption, destinationPin, subjectPin, vehicleMarker } from './map-markers';
import {
  OperationsMapFrame,
  type MapDraftPoints,
  type MapMarker,
  type MarkerPlan,
} from './operations-map-frame';
import { planOperationsRoute, type Position } from './use-operations-road-route';

export interface DeliveryOperationsMapProps {
  readonly orders: readonly DeliveryOrder[];
  readonly couriers: readonly Courier[];
  readonly selectedOrderId: string | null;
  readonly onSelect: (orderId: string) => void;
  readonly pickMode?: DraftKind | null;
  readonly draftPoints?: MapDraftPoints;
  readonly onMapPointPick?: (kind: DraftKind, point: Position) => void;
}

const PADDING = { focus: 150, all: 100 };

export default function DeliveryOperationsMap({
  orders,
  couriers,
  selectedOrderId,
  onSelect,
  pickMode = null,
  draftPoints,
  onMapPointPick,
}: DeliveryOperationsMapProps) {
  const selected = orders.find((order) => order.id === selectedOrderId) ?? null;

  const buildMarkers = useCallback((): MarkerPlan => {
    const markers: MapMarker[] = [];
    for (const order of orders) {
      const isSelected = order.id === selectedOrderId;
      const kind = order.restaurant ? 'restaurant' : 'parcel';
      const pin = subjectPin(
        {
          code: order.code,
          pickupAddress: order.route.pickup.address,
          openIssues: order.issueSummary.open,
        },
        `delivery-map-pin ${kind}${isSelected ? ' selected' : ''}`,
        kind,
        `${order.code} buyurtmasini ochish`,
        () => {
          onSelect(order.id);
        },
      );
      markers.push({ position: order.route.pickup, element: pin, anchor: 'bottom' });
      const dropoff = order.route.dropoff;
      if (isSelected && dropoff) {
        markers.push({
          position: dropoff,
          element: destinationPin(
            'delivery-map-pin recipient',
            `Qabul qiluvchi: ${dropoff.address}`,
            'recipient',
            'Qabul',
          ),
          anchor: 'bottom',
        });
      }
    }
    for (const courier of couriers) {
      if (!courier.location) continue;
      markers.push({
        position: courier.location,
        element: vehicleMarker({
          className: 'delivery-courier-marker',
          name: courier.displayName,
          isAvailable: courier.isAvailable,
          distanceM: courier.distanceToNearestOrderM,
          captionText: courierCaption(courier.distanceToNearestOrderM),
          headingDeg: null,
        }),
        anchor: 'center',
      });
    }
    const chosen = orders.find((order) => order.id === selectedOrderId);
    return {
      markers,
      ids: orders.map((order) => order.id),
      selected: chosen
        ? { id: chosen.id, pickup: chosen.route.pickup, dropoff: chosen.route.dropoff }
        : null,
    };
  }, [orders, couriers, selectedOrderId, onSelect]);

  // The dashboard's courier list has the fresher position of the assigned courier.
  const courierId = selected?.courier?.id ?? null;
  const listed = courierId === null ? undefined : couriers.find((each) => each.id === courierId);
  const vehicle = (listed ?? selected?.courier)?.location ?? null;
  const routePlan = useMemo(
    () =>
      selected
        ? planOperationsRoute({
            status: selected.status,
            pickup: selected.route.pickup,
            dropoff: selected.route.dropoff,
            vehicle,
          })
        : null,
    [selected, vehicle],
  );

  return (
    <OperationsMapFrame
      className="delivery-operations-map"
      label="Yetkazish buyurtmalari va kuryerlar Google xaritasi"
      padding={PADDING}
      buildMarkers={buildMarkers}
      draftPoints={draftPoints}
      pickMode={pickMode}
      onMapPointPick={onMapPointPick}
      routeSubjectId={selected?.id ?? null}
      routePlan={routePlan}
    />
  );
}
