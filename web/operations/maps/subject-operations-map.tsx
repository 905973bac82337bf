// What the delivery and taxi maps have in common: a pin per order or trip, the selected one's
// destination, a mark per vehicle on the vehicle layer, and the selected entry's road route from
// the freshest known position of its vehicle. Each map gives its own marker builders
// (module-level, so they never change and never cause a redraw).
import { useCallback, useEffect, useMemo, useRef } from 'react';
import type { RoutePoint, VehiclePosition } from '../../service/types';
import type { DraftKind } from './maps-bootstrap';
import {
  OperationsMapFrame,
  type FitPadding,
  type MapDraftPoints,
  type MapMarker,
  type MarkerPlan,
} from './operations-map-frame';
import { planOperationsRoute, type Position } from './route-plan';
import type { VehicleMark } from './vehicle-marks';

export interface MapSubject {
  readonly id: string;
  /** As the service sent it; a status the client does not know draws no live route. */
  readonly status: string;
  readonly route: { readonly pickup: RoutePoint; readonly dropoff: RoutePoint | null };
}

export interface MapVehicle {
  readonly id: string;
  readonly location: VehiclePosition | null;
}

export interface SubjectMapLook<S extends MapSubject, V extends MapVehicle> {
  readonly className: string;
  readonly label: string;
  readonly padding: FitPadding;
  readonly subjectPin: (subject: S, selected: boolean, onSelect: () => void) => HTMLElement;
  readonly destinationPin: (dropoff: RoutePoint) => HTMLElement;
  /** What a vehicle shows; the map adds where. */
  readonly vehicleMark: (vehicle: V) => Omit<VehicleMark, 'key' | 'position'>;
  /** What a subject's pin shows, so unchanged ones are not rebuilt. */
  readonly subjectSignature: (subject: S) => string;
  /** The vehicle serving a subject, as the subject carries it. */
  readonly vehicleOf: (subject: S) => V | null;
}

export interface SubjectOperationsMapProps<S extends MapSubject, V extends MapVehicle> {
  readonly look: SubjectMapLook<S, V>;
  readonly subjects: readonly S[];
  readonly vehicles: readonly V[];
  readonly selectedId: string | null;
  readonly onSelect: (id: string) => void;
  readonly pickMode: DraftKind | null;
  readonly draftPoints: MapDraftPoints | undefined;
  readonly onMapPointPick: ((kind: DraftKind, point: Position) => void) | undefined;
}

export function SubjectOperationsMap<S extends MapSubject, V extends MapVehicle>({
  look,
  subjects,
  vehicles,
  selectedId,
  onSelect,
  pickMode,
  draftPoints,
  onMapPointPick,
}: SubjectOperationsMapProps<S, V>) {
  const selected = subjects.find((subject) => subject.id === selectedId) ?? null;
  const { subjectPin, destinationPin, vehicleMark, subjectSignature } = look;

  // Pins outlive renders (their overlays are reused), so they call the newest handler.
  const selectRef = useRef(onSelect);
  useEffect(() => {
    selectRef.current = onSelect;
  });

  const buildMarkers = useCallback((): MarkerPlan => {
    const markers: MapMarker[] = [];
    for (const subject of subjects) {
      const isSelected = subject.id === selectedId;
      markers.push({
        key: `subject:${subject.id}`,
        signature: `${subjectSignature(subject)}|${String(isSelected)}`,
        position: subject.route.pickup,
        render: () =>
          subjectPin(subject, isSelected, () => {
            selectRef.current(subject.id);
          }),
        anchor: 'bottom',
      });
      const dropoff = subject.route.dropoff;
      if (isSelected && dropoff) {
        markers.push({
          key: `destination:${subject.id}`,
          signature: dropoff.address,
          position: dropoff,
          render: () => destinationPin(dropoff),
          anchor: 'bottom',
        });
      }
    }
    const marks: VehicleMark[] = [];
    for (const vehicle of vehicles) {
      const location = vehicle.location;
      if (!location) continue;
      marks.push({
        ...vehicleMark(vehicle),
        key: vehicle.id,
        position: { lat: location.lat, lng: location.lng },
      });
    }
    const chosen = subjects.find((subject) => subject.id === selectedId);
    return {
      markers,
      vehicles: marks,
      ids: subjects.map((subject) => subject.id),
      selected: chosen
        ? { id: chosen.id, pickup: chosen.route.pickup, dropoff: chosen.route.dropoff }
        : null,
    };
  }, [subjectPin, destinationPin, vehicleMark, subjectSignature, subjects, vehicles, selectedId]);

  // The dashboard's vehicle list has the fresher position of the assigned vehicle.
  const assigned = selected ? look.vehicleOf(selected) : null;
  const listed = assigned === null ? undefined : vehicles.find((each) => each.id === assigned.id);
  const vehicle = (listed ?? assigned)?.location ?? null;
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
      className={look.className}
      label={look.label}
      padding={look.padding}
      buildMarkers={buildMarkers}
      draftPoints={draftPoints}
      pickMode={pickMode}
      onMapPointPick={onMapPointPick}
      routeSubjectId={selected?.id ?? null}
      routePlan={routePlan}
    />
  );
}
