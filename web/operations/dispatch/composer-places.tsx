// The composer's addresses: the caller's known ones and the dispatcher's saved places, each
// applied to a route point in one press, and a drafted point saved as a place.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { Search, Trash2 } from 'lucide-react';
import { useDeferredValue, useState } from 'react';
import { toast } from 'sonner';
import { CreationUnsure } from '../../service/create-once';
import { deleteDispatcherPlace, listDispatcherPlaces } from '../../service/endpoints';
import type { CallerLocation, DispatcherPlace } from '../../service/types';
import { Button } from '../../kit';
import { Step } from './composer-step';
import {
  appliedPoint,
  KNOWN_ADDRESS_LIMIT,
  PLACES_FRESH_MS,
  POINT_TEXTS,
  type DraftPoint,
  type DraftPoints,
  type PointKind,
} from './order-composer-model';
import { createPlaceOnce } from './create-place-once';

export function PlacesStep({
  points,
  onApply,
}: {
  points: DraftPoints;
  onApply: (kind: PointKind, point: DraftPoint) => void;
}) {
  const queryClient = useQueryClient();
  const [placeSearch, setPlaceSearch] = useState('');
  const [placeName, setPlaceName] = useState('');
  const [pointToSave, setPointToSave] = useState<PointKind>('pickup');

  const deferredPlaceSearch = useDeferredValue(placeSearch.trim());
  const places = useQuery({
    queryKey: ['dispatcher-places', deferredPlaceSearch],
    queryFn: () => listDispatcherPlaces(deferredPlaceSearch === '' ? null : deferredPlaceSearch),
    staleTime: PLACES_FRESH_MS,
  });

  const savePlace = useMutation({
    mutationFn: (input: { name: string; point: DraftPoint }) =>
      createPlaceOnce({ name: input.name, point: input.point, placeId: input.point.placeId }),
    onSuccess: async (place) => {
      setPlaceName('');
      toast.success(`${place.name} tezkor joylarga saqlandi`);
      await queryClient.invalidateQueries({ queryKey: ['dispatcher-places'] });
    },
    onError: (failure) => {
      toast.error(failure instanceof CreationUnsure ? failure.message : "Joyni saqlab bo'lmadi");
    },
  });

  const deletePlace = useMutation({
    mutationFn: (placeId: string) => deleteDispatcherPlace(placeId),
    onSuccess: async () => {
      toast.success("Tezkor joy o'chirildi");
      await queryClient.invalidateQueries({ queryKey: ['dispatcher-places'] });
    },
    onError: () => {
      toast.error("Joyni o'chirib bo'lmadi");
    },
  });

  const selectedSavePoint = points[pointToSave];
  const canSavePlace =
    selectedSavePoint !== undefined && placeName.trim() !== '' && !savePlace.isPending;

  return (
    <Step number="3" title="Tezkor joylar" hint="Siz tez-tez ishlatadigan nomlangan manzillar">
      <label className="dispatcher-place-search">
        <Search size={16} aria-hidden="true" />
        <span className="visually-hidden">Tezkor joyni qidirish</span>
        <input
          placeholder="Masalan: Chorsu darvozasi"
          value={placeSearch}
          onChange={(event) => {
            setPlaceSearch(event.target.value);
          }}
        />
      </label>
      <ul className="dispatcher-place-list">
        {(places.data ?? []).map((place) => (
          <PlaceRow
            key={place.id}
            place={place}
            deleting={deletePlace.isPending}
            onApply={onApply}
            onDelete={() => {
              deletePlace.mutate(place.id);
            }}
          />
        ))}
      </ul>
      {places.isSuccess && places.data.length === 0 ? (
        <p className="dispatcher-empty">Hali tezkor joy saqlanmagan.</p>
      ) : null}
      <div className="dispatcher-save-place">
        <select
          aria-label="Saqlanadigan nuqta"
          value={pointToSave}
          onChange={(event) => {
            setPointToSave(event.target.value === 'dropoff' ? 'dropoff' : 'pickup');
          }}
        >
          <option value="pickup">{POINT_TEXTS.pickup.saveLabel}</option>
          <option value="dropoff">{POINT_TEXTS.dropoff.saveLabel}</option>
        </select>
        <input
          aria-label="Joy nomi"
          placeholder="Joy nomi"
          value={placeName}
          onChange={(event) => {
            setPlaceName(event.target.value);
          }}
        />
        <Button
          variant="secondary"
          disabled={!canSavePlace}
          onClick={() => {
            if (selectedSavePoint) {
              savePlace.mutate({ name: placeName.trim(), point: selectedSavePoint });
            }
          }}
        >
          Saqlash
        </Button>
      </div>
    </Step>
  );
}

export function KnownAddresses({
  locations,
  onApply,
}: {
  locations: readonly CallerLocation[];
  onApply: (kind: PointKind, point: DraftPoint) => void;
}) {
  return (
    <div className="dispatcher-location-suggestions">
      <h4>Mijozning tanish manzillari</h4>
      <ul>
        {locations.slice(0, KNOWN_ADDRESS_LIMIT).map((location) => {
          const name = location.label ?? location.address.split(',')[0] ?? location.address;
          const point = appliedPoint(location, location.label);
          return (
            <li key={location.key}>
              <div>
                <strong>{name}</strong>
                <span>{location.address}</span>
              </div>
              <span className="dispatcher-use-count">{location.useCount}×</span>
              <PointButtons name={name} point={point} onApply={onApply} />
            </li>
          );
        })}
      </ul>
    </div>
  );
}

function PointButtons({
  name,
  point,
  onApply,
}: {
  name: string;
  point: DraftPoint;
  onApply: (kind: PointKind, point: DraftPoint) => void;
}) {
  return (
    <span className="dispatcher-point-buttons">
      {(['pickup', 'dropoff'] as const).map((kind) => (
        <button
          key={kind}
          type="button"
          title={`${name}: ${POINT_TEXTS[kind].saveLabel}`}
          onClick={() => {
            onApply(kind, point);
          }}
        >
          {POINT_TEXTS[kind].letter}
        </button>
      ))}
    </span>
  );
}

function PlaceRow({
  place,
  deleting,
  onApply,
  onDelete,
}: {
  place: DispatcherPlace;
  deleting: boolean;
  onApply: (kind: PointKind, point: DraftPoint) => void;
  onDelete: () => void;
}) {
  return (
    <li>
      <div>
        <strong>{place.name}</strong>
        <span>{place.address}</span>
      </div>
      <PointButtons
        name={place.name}
        point={appliedPoint(place, place.name, place.id)}
        onApply={onApply}
      />
      <button
        type="button"
        className="dispatcher-place-delete"
        aria-label={`${place.name} joyini o'chirish`}
        disabled={deleting}
        onClick={onDelete}
      >
        <Trash2 size={14} aria-hidden="true" />
      </button>
    </li>
  );
}
