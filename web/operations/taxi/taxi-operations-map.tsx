// The taxi console's map: trip pins, the selected trip's destination, drivers, draft points and
// the selected trip's road route. The default content of its own lazy chunk.
import type { Driver, TaxiTrip } from '../../service/types';
import type { DraftKind } from '../maps/maps-bootstrap';
import { destinationPin, driverCaption, subjectPin } from '../maps/map-markers';
import type { MapDraftPoints } from '../maps/operations-map-frame';
import { SubjectOperationsMap, type SubjectMapLook } from '../maps/subject-operations-map';
import type { Position } from '../maps/route-plan';

export interface TaxiOperationsMapProps {
  readonly trips: readonly TaxiTrip[];
  readonly drivers: readonly Driver[];
  readonly selectedTripId: string | null;
  readonly onSelect: (tripId: string) => void;
  readonly pickMode?: DraftKind | null;
  readonly draftPoints?: MapDraftPoints;
  readonly onMapPointPick?: (kind: DraftKind, point: Position) => void;
}

const TAXI_LOOK: SubjectMapLook<TaxiTrip, Driver> = {
  className: 'delivery-operations-map taxi-operations-map',
  label: 'Taksi safarlari va haydovchilar Google xaritasi',
  padding: { focus: 155, all: 105 },
  subjectPin: (trip, selected, onSelect) => {
    const classes = ['taxi-trip-pin'];
    if (selected) classes.push('selected');
    if (trip.issueSummary.open > 0) classes.push('has-issue');
    return subjectPin(
      {
        code: trip.code,
        pickupAddress: trip.route.pickup.address,
        openIssues: trip.issueSummary.open,
      },
      classes.join(' '),
      'rider',
      `${trip.code} safarini ochish`,
      onSelect,
    );
  },
  subjectSignature: (trip) =>
    [trip.code, trip.route.pickup.address, trip.issueSummary.open].join('|'),
  destinationPin: (dropoff) =>
    destinationPin('taxi-destination-pin', dropoff.address, 'location', null),
  vehicleMark: (driver) => ({
    kind: 'driver',
    name: driver.displayName,
    isAvailable: driver.isAvailable,
    distanceM: driver.distanceToNearestTripM,
    captionText: driverCaption(driver),
    headingDeg: driver.location?.headingDeg ?? null,
  }),
  vehicleOf: (trip) => trip.driver,
};

export default function TaxiOperationsMap({
  trips,
  drivers,
  selectedTripId,
  onSelect,
  pickMode = null,
  draftPoints,
  onMapPointPick,
}: TaxiOperationsMapProps) {
  return (
    <SubjectOperationsMap
      look={TAXI_LOOK}
      subjects={trips}
      vehicles={drivers}
      selectedId={selectedTripId}
      onSelect={onSelect}
      pickMode={pickMode}
      draftPoints={draftPoints}
      onMapPointPick={onMapPointPick}
    />
  );
}
