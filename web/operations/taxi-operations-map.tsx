// The taxi console's map: trip pins, the selected trip's destination, drivers, draft points and
// the selected trip's road route. The default content of its own lazy chunk.
import { useCallback, useMemo } from 'react';
import type { Driver, TaxiTrip } from '../service/types';
import type { DraftKind } from './maps-bootstrap';
import { destinationPin, driverCaption, subjectPin, vehicleMarker } from './map-markers';
import {
  OperationsMapFrame,
  type MapDraftPoints,
  type MapMarker,
  type MarkerPlan,
} from './operations-map-frame';
import { planOperationsRoute, type Position } from './use-operations-road-route';

export interface TaxiOperationsMapProps {
  readonly trips: readonly TaxiTrip[];
  readonly drivers: readonly Driver[];
  readonly selectedTripId: string | null;
  readonly onSelect: (tripId: string) => void;
  readonly pickMode?: DraftKind | null;
  readonly draftPoints?: MapDraftPoints;
  readonly onMapPointPick?: (kind: DraftKind, point: Position) => void;
}

const PADDING = { focus: 155, all: 105 };

export default function TaxiOperationsMap({
  trips,
  drivers,
  selectedTripId,
  onSelect,
  pickMode = null,
  draftPoints,
  onMapPointPick,
}: TaxiOperationsMapProps) {
  const selected = trips.find((trip) => trip.id === selectedTripId) ?? null;

  const buildMarkers = useCallback((): MarkerPlan => {
    const markers: MapMarker[] = [];
    for (const trip of trips) {
      const isSelected = trip.id === selectedTripId;
      const classes = ['taxi-trip-pin'];
      if (isSelected) classes.push('selected');
      if (trip.issueSummary.open > 0) classes.push('has-issue');
      const pin = subjectPin(
        {
          code: trip.code,
          pickupAddress: trip.route.pickup.address,
          openIssues: trip.issueSummary.open,
        },
        classes.join(' '),
        'rider',
        `${trip.code} safarini ochish`,
        () => {
          onSelect(trip.id);
        },
      );
      markers.push({ position: trip.route.pickup, element: pin, anchor: 'bottom' });
      const dropoff = trip.route.dropoff;
      if (isSelected && dropoff) {
        markers.push({
          position: dropoff,
          element: destinationPin('taxi-destination-pin', dropoff.address, 'location', null),
          anchor: 'bottom',
        });
      }
    }
    for (const driver of drivers) {
      if (!driver.location) continue;
      markers.push({
        position: driver.location,
        element: vehicleMarker({
          className: 'taxi-driver-marker',
          name: driver.displayName,
          isAvailable: driver.isAvailable,
          distanceM: driver.distanceToNearestTripM,
          captionText: driverCaption(driver),
          headingDeg: driver.location.headingDeg,
        }),
        anchor: 'center',
      });
    }
    const chosen = trips.find((trip) => trip.id === selectedTripId);
    return {
      markers,
      ids: trips.map((trip) => trip.id),
      selected: chosen
        ? { id: chosen.id, pickup: chosen.route.pickup, dropoff: chosen.route.dropoff }
        : null,
    };
  }, [trips, drivers, selectedTripId, onSelect]);

  // The dashboard's driver list has the fresher position of the assigned driver.
  const driverId = selected?.driver?.id ?? null;
  const listed = driverId === null ? undefined : drivers.find((each) => each.id === driverId);
  const vehicle = (listed ?? selected?.driver)?.location ?? null;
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
      className="delivery-operations-map taxi-operations-map"
      label="Taksi safarlari va haydovchilar Google xaritasi"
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
