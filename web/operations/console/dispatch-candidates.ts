// The vehicles a dispatcher may assign: available ones with a known position, nearest the pickup
// first, and which of them stays chosen as the list changes under polling.
import { isolatedText } from '../../kit';
import { haversineMeters, type LatLng } from '../maps/haversine';

export interface CandidateVehicle {
  readonly id: string;
  readonly isAvailable: boolean;
  readonly location: LatLng | null;
}

export interface Candidate<V> {
  readonly vehicle: V;
  readonly distanceM: number;
}

export function nearestCandidates<V extends CandidateVehicle>(
  vehicles: readonly V[],
  pickup: LatLng,
): Candidate<V>[] {
  const candidates: Candidate<V>[] = [];
  for (const vehicle of vehicles) {
    if (!vehicle.isAvailable || vehicle.location === null) continue;
    candidates.push({ vehicle, distanceM: haversineMeters(vehicle.location, pickup) });
  }
  // A stable sort keeps the service's order between vehicles at the same distance.
  return candidates.sort((a, b) => a.distanceM - b.distanceM);
}

/** The chosen vehicle while it is still a candidate, else the nearest one, else none. */
export function keptChoice<V extends CandidateVehicle>(
  candidates: readonly Candidate<V>[],
  chosenId: string | null,
): Candidate<V> | null {
  const kept =
    chosenId === null ? undefined : candidates.find((each) => each.vehicle.id === chosenId);
  return kept ?? candidates[0] ?? null;
}

export interface CandidateLabelInput {
  readonly displayName: string;
  readonly vehicleClass: string;
  readonly vehicle: { readonly plateNumber: string | null };
}

/** "Ali · 850 m · 01A123BC": name (isolated), distance, then the plate or else the vehicle class. */
export function candidateLabel(
  vehicle: CandidateLabelInput,
  distanceM: number,
  formatDistance: (metres: number) => string,
): string {
  const plate = vehicle.vehicle.plateNumber;
  return `${isolatedText(vehicle.displayName)} · ${formatDistance(distanceM)} · ${plate !== null && plate !== '' ? plate : vehicle.vehicleClass}`;
}
