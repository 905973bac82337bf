// The composer's draft as a console holds it: whether it is open, the pick mode, the points being
// looked up and the route points. A map pick shows its coordinates at once and its address when
// the geocoder answers; each point's look-up ends only with the answer to its own latest pick, so
// one point's answer never lets the order out while the other's is still coming. The creation
// nonce lives with the points: an attempt that reached the service, then closing, reopening and
// creating the same order again, must not make a second order, while a different order gets a
// nonce of its own.
import { useCallback, useRef, useState } from 'react';
import { toast } from 'sonner';
import { AttemptKeys } from '../../service/write-outcome';
import type { DraftPoint, DraftPoints, PointKind } from './order-composer-model';
import { reverseGeocodePoint, type GeocodedPoint } from '../maps/maps-bootstrap';
import type { LatLng } from '../maps/haversine';

export const GEOCODE_FAILED_TEXT = "Bu nuqtaning manzilini Google orqali aniqlab bo'lmadi";
const COORDINATE_DECIMALS = 6;

/** The address a picked point carries until the geocoder names it. */
export function provisionalAddress(point: LatLng): string {
  return `${point.lat.toFixed(COORDINATE_DECIMALS)}, ${point.lng.toFixed(COORDINATE_DECIMALS)}`;
}

export type Geocoder = (point: LatLng) => Promise<GeocodedPoint>;

export interface DispatchDraft {
  readonly composing: boolean;
  readonly pickMode: PointKind | null;
  /** The points whose addresses are still being looked up, in the order they were picked. */
  readonly resolvingPoints: readonly PointKind[];
  readonly points: DraftPoints;
  /** The creation nonces: kept for a retry of the same order, and after an unknown outcome. */
  readonly attempts: AttemptKeys;
  readonly open: () => void;
  readonly close: () => void;
  /** Ends composing and empties the draft, with a new nonce, after a creation. */
  readonly finish: () => void;
  readonly setPickMode: (mode: PointKind | null) => void;
  readonly setPoint: (kind: PointKind, point: DraftPoint) => void;
  readonly pick: (kind: PointKind, at: LatLng) => void;
}

export function useDispatchDraft(geocode: Geocoder = reverseGeocodePoint): DispatchDraft {
  const [composing, setComposing] = useState(false);
  const [pickMode, setPickMode] = useState<PointKind | null>(null);
  const [resolvingPoints, setResolvingPoints] = useState<readonly PointKind[]>([]);
  const [points, setPoints] = useState<DraftPoints>({});
  const [creationNonce] = useState(() => new AttemptKeys());
  // The latest pick per point; an answer for an older one is dropped.
  const latestPick = useRef<Record<PointKind, number>>({ pickup: 0, dropoff: 0 });

  const setPoint = useCallback((kind: PointKind, point: DraftPoint) => {
    setPoints((current) => ({ ...current, [kind]: point }));
  }, []);

  const pick = useCallback(
    (kind: PointKind, at: LatLng) => {
      const ticket = latestPick.current[kind] + 1;
      latestPick.current[kind] = ticket;
      setResolvingPoints((current) => (current.includes(kind) ? current : [...current, kind]));
      setPoint(kind, { lat: at.lat, lng: at.lng, address: provisionalAddress(at) });
      const isLatest = () => latestPick.current[kind] === ticket;
      // Only this point's look-up ends; the other point may still be waiting for its answer.
      const resolved = () => {
        setResolvingPoints((current) => current.filter((point) => point !== kind));
      };
      geocode(at).then(
        (found) => {
          if (!isLatest()) return;
          setPoints((current) => {
            const held = current[kind];
            if (held?.lat !== at.lat || held.lng !== at.lng) return current;
            return {
              ...current,
              [kind]: {
                lat: found.lat,
                lng: found.lng,
                address: found.address,
                placeId: found.placeId,
                title: found.title,
              },
            };
          });
          setPickMode((mode) => (mode === kind ? null : mode));
          resolved();
        },
        () => {
          if (!isLatest()) return;
          // The point keeps its coordinates as its address, as picked.
          toast.error(GEOCODE_FAILED_TEXT);
          resolved();
        },
      );
    },
    [geocode, setPoint],
  );

  const open = useCallback(() => {
    setComposing(true);
  }, []);
  const close = useCallback(() => {
    setComposing(false);
    setPickMode(null);
  }, []);
  const finish = useCallback(() => {
    setComposing(false);
    setPickMode(null);
    setPoints({});
    creationNonce.renew();
  }, [creationNonce]);

  return {
    composing,
    pickMode,
    resolvingPoints,
    points,
    attempts: creationNonce,
    open,
    close,
    finish,
    setPickMode,
    setPoint,
    pick,
  };
}
