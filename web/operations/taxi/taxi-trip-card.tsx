import { Car, ChevronRight, Hourglass, MapPin, Users } from 'lucide-react';
import type { TaxiTrip } from '../../service/types';
import { joinClassNames, nameInitials } from '../../kit';
import { CardFigure, OpenIssuesMark, StatusChip } from '../console/console-pieces';
import { formatDistance } from '../maps/maps-bootstrap';
import { PASSENGERS_SUFFIX, passengersOf, TAXI_STATUS_LABELS, waitingText } from './taxi-labels';

export const NO_DROPOFF_TEXT = 'Manzil kiritilmagan';

export interface TaxiTripCardProps {
  readonly trip: TaxiTrip;
  readonly selected: boolean;
  readonly onClick: () => void;
}

export function TaxiTripCard({ trip, selected, onClick }: TaxiTripCardProps) {
  const passengers = passengersOf(trip.passengerCount);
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
          <CardFigure
            className="taxi-passengers"
            icon={<Users aria-hidden="true" size={12} />}
            shown={passengers}
            said={`${String(passengers)}${PASSENGERS_SUFFIX}`}
          />
          {trip.issueSummary.open > 0 ? <OpenIssuesMark count={trip.issueSummary.open} /> : null}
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
