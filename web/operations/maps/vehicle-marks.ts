/// <reference types="google.maps" />
// What a vehicle on a live map shows: where it is, who it is, whether it is free, and the colours
// of its disc by kind, distance and state.
import { isolatedText } from '../../kit';
import { distanceBand, type DistanceBand } from './map-markers';

export type VehicleKind = 'courier' | 'driver';

/** What one vehicle shows, where. */
export interface VehicleMark {
  /** Stable across redraws: the vehicle's fallback entry is kept, not rebuilt. */
  readonly key: string;
  readonly position: google.maps.LatLngLiteral;
  readonly kind: VehicleKind;
  readonly name: string;
  readonly isAvailable: boolean;
  readonly distanceM: number | null;
  readonly captionText: string;
  readonly headingDeg: number | null;
}

export function vehicleTitle(mark: Pick<VehicleMark, 'name' | 'isAvailable'>): string {
  return `${isolatedText(mark.name)} — ${mark.isAvailable ? "bo'sh" : 'band'}`;
}

/** The fallback entry's text: who, whether free, and the caption beside the disc. */
export function vehicleDescription(mark: VehicleMark): string {
  return `${vehicleTitle(mark)}, ${mark.captionText}`;
}

export interface VehicleColours {
  readonly disc: string;
  readonly ring: string;
  readonly icon: string;
  readonly shadow: string;
}

// The disc colours by kind, band and state. Busy ones are faded and greyed, written out rather
// than drawn through a filter.
const AVAILABLE_DISC: Record<VehicleKind, Record<DistanceBand, string>> = {
  courier: { near: '#0f766e', mid: '#0891b2', far: '#6d28d9', unknown: '#6d28d9' },
  driver: { near: '#047857', mid: '#0891b2', far: '#6d28d9', unknown: '#6d28d9' },
};
const BUSY_DISC: Record<VehicleKind, Record<DistanceBand, string>> = {
  courier: {
    near: 'rgb(51 108 103 / 0.6)',
    mid: 'rgb(58 133 151 / 0.6)',
    far: 'rgb(90 52 150 / 0.6)',
    unknown: 'rgb(90 52 150 / 0.6)',
  },
  driver: {
    near: 'rgb(44 108 90 / 0.6)',
    mid: 'rgb(58 133 151 / 0.6)',
    far: 'rgb(90 52 150 / 0.6)',
    unknown: 'rgb(90 52 150 / 0.6)',
  },
};
const WHITE = '#fff';
const FADED_WHITE = 'rgb(255 255 255 / 0.6)';

export function vehicleColours(
  mark: Pick<VehicleMark, 'kind' | 'isAvailable' | 'distanceM'>,
): VehicleColours {
  const band = distanceBand(mark.distanceM);
  if (mark.isAvailable)
    return {
      disc: AVAILABLE_DISC[mark.kind][band],
      ring: WHITE,
      icon: WHITE,
      shadow: 'rgb(17 18 28 / 0.22)',
    };
  return {
    disc: BUSY_DISC[mark.kind][band],
    ring: FADED_WHITE,
    icon: FADED_WHITE,
    shadow: 'rgb(17 18 28 / 0.13)',
  };
}
