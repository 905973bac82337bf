// The dispatcher's order draft as data: its route points, the choices the composer offers, when
// an order may be sent, and the points that known addresses and saved places stand for.
import type { Caller, DispatchPoint, ParcelSize, TaxiVehicleClass } from '../../service/types';

export type DispatchKind = 'delivery' | 'taxi';
export type PointKind = 'pickup' | 'dropoff';

/** A route point as the console holds it: the label it was chosen by travels with it. */
export type DraftPoint = DispatchPoint & { readonly title?: string };

export interface DraftPoints {
  readonly pickup?: DraftPoint;
  readonly dropoff?: DraftPoint;
}

export const CALLER_LOOKUP_MIN_DIGITS = 5;
export const KNOWN_ADDRESS_LIMIT = 8;
export const RECENT_ORDER_LIMIT = 6;
export const CALLERS_FRESH_MS = 30_000;
export const PLACES_FRESH_MS = 20_000;

export const VEHICLE_CLASSES: readonly { value: TaxiVehicleClass; label: string }[] = [
  { value: 'ECONOMY', label: 'Ekonom' },
  { value: 'COMFORT', label: 'Komfort' },
  { value: 'MINIVAN', label: 'Miniven' },
];

export const PARCEL_SIZES: readonly { value: ParcelSize; label: string }[] = [
  { value: 'DOCUMENT', label: 'Hujjat' },
  { value: 'SMALL', label: 'Kichik' },
  { value: 'MEDIUM', label: "O'rtacha" },
  { value: 'LARGE', label: 'Katta' },
  { value: 'BULKY', label: 'Juda katta' },
];

export const POINT_TEXTS: Record<PointKind, { letter: string; label: string; saveLabel: string }> =
  {
    pickup: { letter: 'A', label: 'Qayerdan', saveLabel: 'A nuqta' },
    dropoff: { letter: 'B', label: 'Qayerga', saveLabel: 'B nuqta' },
  };

export const CREATE_FAILED_TEXT = "Buyurtmani yaratib bo'lmadi";

export const digitsOf = (text: string) => text.replace(/\D/g, '');

export interface Readiness {
  readonly kind: DispatchKind;
  readonly caller: Caller | null;
  readonly points: DraftPoints;
  /** The points whose addresses are still being looked up. */
  readonly resolvingPoints: readonly PointKind[];
  readonly creating: boolean;
  readonly recipientName: string;
  readonly recipientPhone: string;
}

export function composerReady(state: Readiness): boolean {
  if (state.caller === null || state.points.pickup === undefined || state.creating) return false;
  // A point still being looked up is about to change: sent now, the order the dispatcher sees
  // would differ from the one made, and its retry would be another order with a nonce of its own.
  if (state.resolvingPoints.length > 0) return false;
  if (state.kind === 'taxi') return true;
  return (
    state.points.dropoff !== undefined &&
    state.recipientName.trim() !== '' &&
    state.recipientPhone.trim() !== ''
  );
}

/** The point a known address or a saved place stands for; absent fields are left out. */
export function appliedPoint(
  source: { lat: number; lng: number; address: string; placeId: string | null },
  title: string | null,
  savedPlaceId?: string,
): DraftPoint {
  return {
    lat: source.lat,
    lng: source.lng,
    address: source.address,
    ...(source.placeId !== null ? { placeId: source.placeId } : {}),
    ...(savedPlaceId !== undefined ? { savedPlaceId } : {}),
    ...(title !== null && title !== '' ? { title } : {}),
  };
}
