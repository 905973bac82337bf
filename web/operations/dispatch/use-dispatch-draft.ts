// The composer's draft as a console holds it: whether it is open, the pick mode, the point being
// looked up and the route points. A map pick shows its coordinates at once and its address when
// the geocoder answers; a later pick of the same point wins over an earlier answer. The creation
// nonce lives with the points: an attempt that reached the service, then closing, reopening and
// creating the same order again, must not make a second order, while a different order gets a
// nonce of its own.
import { useCallback, useRef, useState } from 'react';
import { toast } from 'sonner';
import {
  CreationNonce,
  type DraftPoint,
  type DraftPoints,
  type PointKind,
} from './order-composer-model';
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
  readonly resolvingPoint: PointKind | null;
  readonly points: DraftPoints;
  /** The nonce to send with this order: kept for a retry of the same order, else new. */
  readonly nonceFor: (order: object) => string;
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
  const [resolvingPoint, setResolvingPoint] = useState<PointKind | null>(null);
  const [points, setPoints] = useState<DraftPoints>({});
  const [creationNonce] = useState(() => new CreationNonce());
  // The latest pick per point; an answer for an older one is dropped.
  const latestPick = useRef<Record<PointKind, number>>({ pickup: 0, dropoff: 0 });

  const setPoint = useCallback((kind: PointKind, point: DraftPoint) => {
    setPoints((current) => ({ ...current, [kind]: point }));
  }, []);

  const pick = useCallback(
    (kind: PointKind, at: LatLng) => {
      const ticket = latestPick.current[kind] + 1;
      latestPick.current[kind] = ticket;
      setResolvingPoint(kind);
      setPoint(kind, { lat: at.lat, lng: at.lng, address: provisionalAddress(at) });
      const isLatest = () => latestPick.current[kind] === ticket;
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
          setPickMode(null);
          setResolvingPoint(null);
        },
        () => {
          if (!isLatest()) return;
          toast.error(GEOCODE_FAILED_TEXT);
          setResolvingPoint(null);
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
  const nonceFor = useCallback((order: object) => creationNonce.for(order), [creationNonce]);

  return {
    composing,
    pickMode,
    resolvingPoint,
    points,
    nonceFor,
    open,
    close,
    finish,
    setPickMode,
    setPoint,
    pick,
  };
}
