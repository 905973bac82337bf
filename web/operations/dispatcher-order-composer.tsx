// The dispatcher's panel for creating a trip or a delivery order on a caller's behalf. The host
// console owns the route points, the pick mode and the point being resolved; this panel edits
// them through callbacks.
import './operations.css';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { Car, Loader2, MapPin, Package, Search, Trash2, User, X } from 'lucide-react';
import { useDeferredValue, useState, type ReactNode } from 'react';
import { toast } from 'sonner';
import {
  createDeliveryOrder,
  createDispatcherPlace,
  createTaxiTrip,
  deleteDispatcherPlace,
  listDispatcherCallers,
  listDispatcherPlaces,
} from '../service/endpoints';
import type {
  Caller,
  CallerLocation,
  DispatcherPlace,
  DispatchPoint,
  NewDeliveryOrder,
  NewTaxiTrip,
  ParcelSize,
  TaxiVehicleClass,
} from '../service/types';
import { Button, joinClassNames } from '../kit';
import { dispatcherStatusLabel, formatOperationsTime, formatUzPhone } from './dispatcher-format';

export type DispatchKind = 'delivery' | 'taxi';
export type PointKind = 'pickup' | 'dropoff';

/** A route point as the console holds it: the label it was chosen by travels with it. */
export type DraftPoint = DispatchPoint & { readonly title?: string };

export interface DraftPoints {
  readonly pickup?: DraftPoint;
  readonly dropoff?: DraftPoint;
}

export interface DispatcherOrderComposerProps {
  readonly kind: DispatchKind;
  /** Sent with every creation attempt; kept with the draft, not with this opening. */
  readonly clientNonce: string;
  readonly points: DraftPoints;
  readonly pickMode: PointKind | null;
  readonly resolvingPoint: PointKind | null;
  readonly onPickModeChange: (mode: PointKind | null) => void;
  readonly onPointChange: (kind: PointKind, point: DraftPoint) => void;
  readonly onClose: () => void;
  readonly onCreated: (id: string) => void;
}

export const CALLER_LOOKUP_MIN_DIGITS = 5;
export const KNOWN_ADDRESS_LIMIT = 8;
export const RECENT_ORDER_LIMIT = 6;
const CALLERS_FRESH_MS = 30_000;
const PLACES_FRESH_MS = 20_000;

const VEHICLE_CLASSES: readonly { value: TaxiVehicleClass; label: string }[] = [
  { value: 'ECONOMY', label: 'Ekonom' },
  { value: 'COMFORT', label: 'Komfort' },
  { value: 'MINIVAN', label: 'Miniven' },
];

const PARCEL_SIZES: readonly { value: ParcelSize; label: string }[] = [
  { value: 'DOCUMENT', label: 'Hujjat' },
  { value: 'SMALL', label: 'Kichik' },
  { value: 'MEDIUM', label: "O'rtacha" },
  { value: 'LARGE', label: 'Katta' },
  { value: 'BULKY', label: 'Juda katta' },
];

const POINT_TEXTS: Record<PointKind, { letter: string; label: string; saveLabel: string }> = {
  pickup: { letter: 'A', label: 'Qayerdan', saveLabel: 'A nuqta' },
  dropoff: { letter: 'B', label: 'Qayerga', saveLabel: 'B nuqta' },
};

const CREATE_FAILED_TEXT = "Buyurtmani yaratib bo'lmadi";

const digitsOf = (text: string) => text.replace(/\D/g, '');

/** One per drafted order, sent with each creation attempt of that draft. */
export function newClientNonce(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = ((bytes[6] ?? 0) & 0x0f) | 0x40;
  bytes[8] = ((bytes[8] ?? 0) & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export interface Readiness {
  readonly kind: DispatchKind;
  readonly caller: Caller | null;
  readonly points: DraftPoints;
  readonly creating: boolean;
  readonly recipientName: string;
  readonly recipientPhone: string;
}

export function composerReady(state: Readiness): boolean {
  if (state.caller === null || state.points.pickup === undefined || state.creating) return false;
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

function Step({
  number,
  title,
  hint,
  children,
  className,
}: {
  number: string;
  title: string;
  hint: string;
  children: ReactNode;
  className?: string;
}) {
  const headingId = `dispatcher-step-${number}`;
  return (
    <section
      className={joinClassNames('dispatcher-composer-section', className)}
      aria-labelledby={headingId}
    >
      <div className="dispatcher-step-head">
        <span className="dispatcher-step-number" aria-hidden="true">
          {number}
        </span>
        <div>
          <h3 id={headingId}>{title}</h3>
          <p>{hint}</p>
        </div>
      </div>
      {children}
    </section>
  );
}

function Spinner({ size = 16 }: { size?: number }) {
  return <Loader2 className="spin" size={size} aria-hidden="true" />;
}

export function DispatcherOrderComposer({
  kind,
  clientNonce,
  points,
  pickMode,
  resolvingPoint,
  onPickModeChange,
  onPointChange,
  onClose,
  onCreated,
}: DispatcherOrderComposerProps) {
  const queryClient = useQueryClient();
  const [phone, setPhone] = useState('');
  const [chosen, setChosen] = useState<Caller | null>(null);
  const [placeSearch, setPlaceSearch] = useState('');
  const [placeName, setPlaceName] = useState('');
  const [pointToSave, setPointToSave] = useState<PointKind>('pickup');
  const [vehicleClass, setVehicleClass] = useState<TaxiVehicleClass>('ECONOMY');
  const [passengers, setPassengers] = useState('1');
  const [parcelSize, setParcelSize] = useState<ParcelSize>('SMALL');
  const [parcelDescription, setParcelDescription] = useState('');
  const [sender, setSender] = useState({ name: '', phone: '' });
  const [recipientName, setRecipientName] = useState('');
  const [recipientPhone, setRecipientPhone] = useState('');

  const lookupDigits = digitsOf(useDeferredValue(phone.trim()));
  const lookupEnabled = lookupDigits.length >= CALLER_LOOKUP_MIN_DIGITS;
  const callers = useQuery({
    queryKey: ['operations-callers', lookupDigits],
    // The signal cancels the lookup of an older number once the number changes.
    queryFn: ({ signal }) => listDispatcherCallers(lookupDigits, signal),
    enabled: lookupEnabled,
    staleTime: CALLERS_FRESH_MS,
  });
  const caller = chosen !== null && digitsOf(phone) === chosen.phone ? chosen : null;

  const deferredPlaceSearch = useDeferredValue(placeSearch.trim());
  const places = useQuery({
    queryKey: ['dispatcher-places', deferredPlaceSearch],
    queryFn: () => listDispatcherPlaces(deferredPlaceSearch === '' ? null : deferredPlaceSearch),
    staleTime: PLACES_FRESH_MS,
  });

  const savePlace = useMutation({
    mutationFn: (input: { name: string; point: DraftPoint }) =>
      createDispatcherPlace({ name: input.name, point: input.point, placeId: input.point.placeId }),
    onSuccess: async (place) => {
      setPlaceName('');
      toast.success(`${place.name} tezkor joylarga saqlandi`);
      await queryClient.invalidateQueries({ queryKey: ['dispatcher-places'] });
    },
    onError: () => {
      toast.error("Joyni saqlab bo'lmadi");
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

  const create = useMutation({
    mutationFn: async (current: Caller): Promise<{ id: string; code: string }> => {
      const pickup = points.pickup;
      if (!pickup) throw new Error(CREATE_FAILED_TEXT);
      if (kind === 'taxi') {
        const trip: NewTaxiTrip = {
          callerPhone: current.phone,
          pickup,
          ...(points.dropoff ? { dropoff: points.dropoff } : {}),
          vehicleClass,
          // An emptied field is no count at all, not zero passengers: the service's default holds.
          ...(passengers.trim() !== '' ? { passengerCount: Number(passengers) } : {}),
          contactPhone: current.phone,
          allowOffers: true,
          clientNonce,
        };
        return createTaxiTrip(trip);
      }
      const dropoff = points.dropoff;
      if (!dropoff) throw new Error(CREATE_FAILED_TEXT);
      const description = parcelDescription.trim();
      const order: NewDeliveryOrder = {
        callerPhone: current.phone,
        pickup,
        dropoff,
        parcelSize,
        ...(description !== '' ? { parcelDescription: description } : {}),
        senderName: sender.name.trim() || current.displayName,
        senderPhone: sender.phone.trim() || current.phone,
        recipientName: recipientName.trim(),
        recipientPhone: recipientPhone.trim(),
        allowOffers: true,
        clientNonce,
      };
      return createDeliveryOrder(order);
    },
    onSuccess: async (record) => {
      toast.success(`${record.code} buyurtmasi yaratildi`);
      onCreated(record.id);
      await queryClient.invalidateQueries({
        queryKey: [kind === 'taxi' ? 'taxi-operations' : 'delivery-operations'],
      });
    },
    onError: (error) => {
      toast.error(
        error instanceof Error && error.message !== '' ? error.message : CREATE_FAILED_TEXT,
      );
    },
  });

  const changePhone = (value: string) => {
    setPhone(value);
    if (chosen !== null && digitsOf(value) !== chosen.phone) setChosen(null);
  };

  const chooseCaller = (found: Caller) => {
    setChosen(found);
    setPhone(found.phone);
    setSender({ name: found.displayName, phone: found.phone });
  };

  const applyPoint = (target: PointKind, point: DraftPoint) => {
    onPointChange(target, point);
    onPickModeChange(null);
  };

  const ready = composerReady({
    kind,
    caller,
    points,
    creating: create.isPending,
    recipientName,
    recipientPhone,
  });
  const selectedSavePoint = points[pointToSave];
  const canSavePlace =
    selectedSavePoint !== undefined && placeName.trim() !== '' && !savePlace.isPending;
  const foundCallers = callers.data ?? [];
  const deferredPending = digitsOf(phone.trim()) !== lookupDigits;

  return (
    <aside className="dispatcher-order-composer" aria-label="Yangi buyurtma">
      <header className="dispatcher-composer-head">
        <div>
          <span className="dispatcher-eyebrow">DISPETCHER BUYURTMASI</span>
          <h2>{kind === 'taxi' ? 'Yangi taksi chaqiruvi' : 'Yangi yetkazish'}</h2>
        </div>
        <button type="button" className="dispatcher-close" aria-label="Yopish" onClick={onClose}>
          <X size={18} aria-hidden="true" />
        </button>
      </header>

      <div className="dispatcher-composer-scroll">
        <Step number="1" title="Qo'ng'iroq qiluvchi" hint="Telefon orqali profil va tarixni toping">
          <label className="dispatcher-phone-search">
            {callers.isFetching ? <Spinner /> : <Search size={16} aria-hidden="true" />}
            <span className="visually-hidden">Telefon raqami</span>
            <input
              type="tel"
              inputMode="tel"
              // The dispatcher starts typing as soon as the panel opens.
              autoFocus
              placeholder="+998 90 123 45 67"
              value={phone}
              onChange={(event) => {
                changePhone(event.target.value);
              }}
            />
          </label>
          {caller === null && lookupEnabled && !deferredPending ? (
            <div className="dispatcher-caller-results">
              {foundCallers.map((found) => (
                <button
                  key={found.id}
                  type="button"
                  onClick={() => {
                    chooseCaller(found);
                  }}
                >
                  <strong>{found.displayName}</strong>
                  <span>
                    {formatUzPhone(found.phone)}
                    {' · '}
                    {found.orderCount} ta buyurtma
                  </span>
                </button>
              ))}
              {callers.isSuccess && foundCallers.length === 0 ? (
                <p className="dispatcher-empty">Bu raqam bilan Tavlo foydalanuvchisi topilmadi.</p>
              ) : null}
            </div>
          ) : null}
          {caller !== null ? (
            <div className="dispatcher-caller-card">
              <User size={18} aria-hidden="true" />
              <div>
                <strong>{caller.displayName}</strong>
                <span>{formatUzPhone(caller.phone)}</span>
              </div>
              <span className="dispatcher-caller-count">{caller.orderCount} ta tarix</span>
            </div>
          ) : null}
        </Step>

        <Step
          number="2"
          title="Yo'nalish"
          hint="Xaritadan nuqta tanlang yoki eski manzilni ishlating"
        >
          {(['pickup', 'dropoff'] as const).map((pointKind) => {
            const point = points[pointKind];
            const texts = POINT_TEXTS[pointKind];
            const active = pickMode === pointKind;
            const fieldId = `dispatcher-point-${pointKind}`;
            return (
              <div key={pointKind} className={joinClassNames('dispatcher-point-field', pointKind)}>
                <span className="dispatcher-point-letter" aria-hidden="true">
                  {texts.letter}
                </span>
                <label htmlFor={fieldId}>{point?.title ?? texts.label}</label>
                <input
                  id={fieldId}
                  placeholder="Xaritadan tanlang"
                  value={point?.address ?? ''}
                  readOnly={point === undefined}
                  onChange={(event) => {
                    if (point) onPointChange(pointKind, { ...point, address: event.target.value });
                  }}
                />
                <button
                  type="button"
                  className={joinClassNames('dispatcher-pick', active && 'active')}
                  aria-pressed={active}
                  onClick={() => {
                    onPickModeChange(active ? null : pointKind);
                  }}
                >
                  {resolvingPoint === pointKind ? (
                    <Spinner size={14} />
                  ) : (
                    <MapPin size={14} aria-hidden="true" />
                  )}
                  {active ? 'Xaritani bosing' : 'Tanlash'}
                </button>
              </div>
            );
          })}
          {caller !== null && caller.locations.length > 0 ? (
            <KnownAddresses locations={caller.locations} onApply={applyPoint} />
          ) : null}
        </Step>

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
                onApply={applyPoint}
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

        <Step
          number="4"
          title="Buyurtma ma'lumotlari"
          hint="Narx yo'l masofasi bo'yicha serverda hisoblanadi"
        >
          {kind === 'taxi' ? (
            <div className="dispatcher-form-grid">
              <label>
                <span>Avtomobil turi</span>
                <select
                  value={vehicleClass}
                  onChange={(event) => {
                    const found = VEHICLE_CLASSES.find(
                      (option) => option.value === event.target.value,
                    );
                    if (found) setVehicleClass(found.value);
                  }}
                >
                  {VEHICLE_CLASSES.map((option) => (
                    <option key={option.value} value={option.value}>
                      {option.label}
                    </option>
                  ))}
                </select>
              </label>
              <label>
                <span>Yo'lovchilar</span>
                <input
                  type="number"
                  min={1}
                  max={12}
                  value={passengers}
                  onChange={(event) => {
                    setPassengers(event.target.value);
                  }}
                />
              </label>
            </div>
          ) : (
            <div className="dispatcher-form-grid dispatcher-delivery-fields">
              <label>
                <span>Jo'natma hajmi</span>
                <select
                  value={parcelSize}
                  onChange={(event) => {
                    const found = PARCEL_SIZES.find(
                      (option) => option.value === event.target.value,
                    );
                    if (found) setParcelSize(found.value);
                  }}
                >
                  {PARCEL_SIZES.map((option) => (
                    <option key={option.value} value={option.value}>
                      {option.label}
                    </option>
                  ))}
                </select>
              </label>
              <label>
                <span>Qabul qiluvchi</span>
                <input
                  placeholder="Ism"
                  value={recipientName}
                  onChange={(event) => {
                    setRecipientName(event.target.value);
                  }}
                />
              </label>
              <label>
                <span>Qabul qiluvchi telefoni</span>
                <input
                  type="tel"
                  inputMode="tel"
                  placeholder="+998..."
                  value={recipientPhone}
                  onChange={(event) => {
                    setRecipientPhone(event.target.value);
                  }}
                />
              </label>
              <label className="wide">
                <span>Jo'natma izohi</span>
                <textarea
                  placeholder="Nima olib ketiladi, kirish yoki mo'ljal..."
                  value={parcelDescription}
                  onChange={(event) => {
                    setParcelDescription(event.target.value);
                  }}
                />
              </label>
            </div>
          )}
        </Step>

        {caller !== null && caller.recentOrders.length > 0 ? (
          <section className="dispatcher-composer-section caller-order-history">
            <h3>Oldingi buyurtmalar</h3>
            <p>Qo'ng'iroq paytida tez tekshirish uchun</p>
            <ul>
              {caller.recentOrders.slice(0, RECENT_ORDER_LIMIT).map((order) => (
                <li key={order.id}>
                  {order.kind === 'RIDE' ? (
                    <User size={16} aria-hidden="true" />
                  ) : (
                    <Package size={16} aria-hidden="true" />
                  )}
                  <div>
                    <strong>
                      {order.code}
                      {' · '}
                      {dispatcherStatusLabel(order.status)}
                    </strong>
                    <span>
                      {order.pickupAddress} → {order.dropoffAddress ?? 'Manzilsiz'}
                    </span>
                    <time dateTime={order.createdAt}>{formatOperationsTime(order.createdAt)}</time>
                  </div>
                </li>
              ))}
            </ul>
          </section>
        ) : null}
      </div>

      <footer className="dispatcher-composer-foot">
        <p>
          <strong>{kind === 'taxi' ? "Naqd to'lov" : "Yo'l bo'yicha narx"}</strong>
          <span>Buyurtma sizning profilingizga yoziladi</span>
        </p>
        <Button
          disabled={!ready}
          aria-busy={create.isPending}
          onClick={() => {
            if (caller) create.mutate(caller);
          }}
        >
          {create.isPending ? (
            <Spinner />
          ) : kind === 'taxi' ? (
            <Car size={16} aria-hidden="true" />
          ) : (
            <Package size={16} aria-hidden="true" />
          )}
          Buyurtma yaratish
        </Button>
      </footer>
    </aside>
  );
}

function KnownAddresses({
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
