import { Car, ChevronRight, Hourglass, MapPin, TriangleAlert, Users } from 'lucide-react';
import type { TaxiTrip } from '../../service/types';
import { joinClassNames, nameInitials } from '../../kit';
import { StatusChip } from '../console/console-pieces';
import { formatDistance } from '../maps/maps-bootstrap';
import { passengersOf, TAXI_STATUS_LABELS, waitingText } from './taxi-labels';

export const NO_DROPOFF_TEXT = 'Manzil kiritilmagan';

export interface TaxiTripCardProps {
  readonly trip: TaxiTrip;
  readonly selected: boolean;
  readonly onClick: () => void;
}

export function TaxiTripCard({ trip, selected, onClick }: TaxiTripCardProps) {
  return (
    <button
      type="button"
      className={joinClassNames('delivery-order-card taxi-trip-card', selected && 'selected')}
      aria-pressed={selected}
      onClick={onClick}
    >
      <span className="delivery-order-source taxi">
        <Car aria-hidden="true" size={16} />
      </span>
      <span className="delivery-order-body">
        <span className="delivery-order-top">
          <strong>{trip.code}</strong>
          <StatusChip status={trip.status} labels={TAXI_STATUS_LABELS} />
        </span>
        <span className="delivery-order-title">{trip.route.pickup.address}</span>
        <span className="delivery-order-address">
          <MapPin aria-hidden="true" size={12} />
          {trip.route.dropoff?.address ?? NO_DROPOFF_TEXT}
        </span>
        <span className="delivery-order-meta">
          <span>{formatDistance(trip.route.distanceM)}</span>
          <span className="taxi-passengers">
            <Users aria-hidden="true" size={12} />
            {passengersOf(trip.passengerCount)}
          </span>
          {trip.issueSummary.open > 0 ? (
            <span className="delivery-order-issues">
              <TriangleAlert aria-hidden="true" size={12} />
              {trip.issueSummary.open}
            </span>
          ) : null}
        </span>
        <span className="delivery-order-assignee">
          {trip.driver ? (
            <>
              <span className="operations-initials" aria-hidden="true">
                {nameInitials(trip.driver.displayName)}
              </span>
              {trip.driver.displayName}
            </>
          ) : (
            <>
              <Hourglass aria-hidden="true" size={12} />
              {waitingText(trip.offerSummary.active)}
            </>
          )}
        </span>
      </span>
      <ChevronRight aria-hidden="true" size={16} />
    </button>
  );
}
