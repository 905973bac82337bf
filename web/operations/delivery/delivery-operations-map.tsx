// The delivery console's map: order pins, the selected order's recipient pin, couriers, draft
// points and the selected order's road route. The default content of its own lazy chunk.
import type { Courier, DeliveryOrder } from '../../service/types';
import type { DraftKind } from '../maps/maps-bootstrap';
import { courierCaption, destinationPin, subjectPin } from '../maps/map-markers';
import type { MapDraftPoints } from '../maps/operations-map-frame';
import { SubjectOperationsMap, type SubjectMapLook } from '../maps/subject-operations-map';
import type { Position } from '../maps/route-plan';

export interface DeliveryOperationsMapProps {
  readonly orders: readonly DeliveryOrder[];
  readonly couriers: readonly Courier[];
  readonly selectedOrderId: string | null;
  readonly onSelect: (orderId: string) => void;
  readonly pickMode?: DraftKind | null;
  readonly draftPoints?: MapDraftPoints;
  readonly onMapPointPick?: (kind: DraftKind, point: Position) => void;
}

const DELIVERY_LOOK: SubjectMapLook<DeliveryOrder, Courier> = {
  className: 'delivery-operations-map',
  label: 'Yetkazish buyurtmalari va kuryerlar Google xaritasi',
  padding: { focus: 150, all: 100 },
  subjectPin: (order, selected, onSelect) => {
    const kind = order.restaurant ? 'restaurant' : 'parcel';
    return subjectPin(
      {
        code: order.code,
        pickupAddress: order.route.pickup.address,
        openIssues: order.issueSummary.open,
      },
      `delivery-map-pin ${kind}${selected ? ' selected' : ''}`,
      kind,
      `${order.code} buyurtmasini ochish`,
      onSelect,
    );
  },
  subjectSignature: (order) =>
    [
      order.code,
      order.route.pickup.address,
      order.issueSummary.open,
      order.restaurant ? 'food' : 'parcel',
    ].join('|'),
  destinationPin: (dropoff) =>
    destinationPin(
      'delivery-map-pin recipient',
      `Qabul qiluvchi: ${dropoff.address}`,
      'recipient',
      'Qabul',
    ),
  vehicleMark: (courier) => ({
    kind: 'courier',
    name: courier.displayName,
    isAvailable: courier.isAvailable,
    distanceM: courier.distanceToNearestOrderM,
    captionText: courierCaption(courier.distanceToNearestOrderM),
    headingDeg: null,
  }),
  vehicleOf: (order) => order.courier,
};

export default function DeliveryOperationsMap({
  orders,
  couriers,
  selectedOrderId,
  onSelect,
  pickMode = null,
  draftPoints,
  onMapPointPick,
}: DeliveryOperationsMapProps) {
  return (
    <SubjectOperationsMap
      look={DELIVERY_LOOK}
      subjects={orders}
      vehicles={couriers}
      selectedId={selectedOrderId}
      onSelect={onSelect}
      pickMode={pickMode}
      draftPoints={draftPoints}
      onMapPointPick={onMapPointPick}
    />
  );
}
