import { ChevronRight, Hourglass, MapPin, Package, Store } from 'lucide-react';
import type { DeliveryOrder } from '../../service/types';
import { joinClassNames, nameInitials } from '../../kit';
import { OpenIssuesMark, StatusChip } from '../console/console-pieces';
import { DELIVERY_STATUS_LABELS } from './delivery-labels';
import { formatOperationsTime } from '../dispatch/dispatcher-format';
import { formatDistance } from '../maps/maps-bootstrap';

export const WAITING_COURIER_TEXT = 'Kuryer kutilmoqda';
export const PRIVATE_PARCEL_TEXT = "Shaxsiy jo'natma";

export function deliveryOrderTitle(order: DeliveryOrder): string {
  return order.restaurant?.name ?? order.origin.label ?? PRIVATE_PARCEL_TEXT;
}

export interface DeliveryOrderCardProps {
  readonly order: DeliveryOrder;
  readonly selected: boolean;
  readonly onClick: () => void;
}

export function DeliveryOrderCard({ order, selected, onClick }: DeliveryOrderCardProps) {
  const food = order.restaurant !== null;
  return (
    <button
      type="button"
      className={joinClassNames('delivery-order-card', selected && 'selected')}
      aria-pressed={selected}
      onClick={onClick}
    >
      <span className={joinClassNames('delivery-order-source', food ? 'food' : 'parcel')}>
        {food ? <Store aria-hidden="true" size={16} /> : <Package aria-hidden="true" size={16} />}
      </span>
      <span className="delivery-order-body">
        <span className="delivery-order-top">
          <strong>{order.code}</strong>
          <StatusChip status={order.status} labels={DELIVERY_STATUS_LABELS} />
        </span>
        <span className="delivery-order-title">{deliveryOrderTitle(order)}</span>
        <span className="delivery-order-address">
          <MapPin aria-hidden="true" size={12} />
          {order.route.pickup.address}
        </span>
        <span className="delivery-order-meta">
          <span>{formatOperationsTime(order.createdAt)}</span>
          <span>{formatDistance(order.route.distanceM)}</span>
          {order.issueSummary.open > 0 ? <OpenIssuesMark count={order.issueSummary.open} /> : null}
        </span>
        <span className="delivery-order-assignee">
          {order.courier ? (
            <>
              <span className="operations-initials" aria-hidden="true">
                {nameInitials(order.courier.displayName)}
              </span>
              {order.courier.displayName}
            </>
          ) : (
            <>
              <Hourglass aria-hidden="true" size={12} />
              {WAITING_COURIER_TEXT}
            </>
          )}
        </span>
      </span>
      <ChevronRight aria-hidden="true" size={16} />
    </button>
  );
}
