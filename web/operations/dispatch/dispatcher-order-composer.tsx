// The dispatcher's panel for creating a trip or a delivery order on a caller's behalf. The host
// console owns the route points, the pick mode and the point being resolved; this panel edits
// them through callbacks.
import './order-composer.css';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { Car, MapPin, Package, Search, User, X } from 'lucide-react';
import { useDeferredValue, useState } from 'react';
import { toast } from 'sonner';
import { listDispatcherCallers } from '../../service/endpoints';
import type { Caller, ParcelSize, TaxiVehicleClass } from '../../service/types';
import type { AttemptKeys } from '../../service/write-outcome';
import { Button, joinClassNames } from '../../kit';
import { KnownAddresses, PlacesStep } from './composer-places';
import { createDispatchOrder, EarlierOrderPlaced } from './create-order';
import { Spinner, Step } from './composer-step';
import { dispatcherStatusLabel, formatOperationsTime, formatUzPhone } from './dispatcher-format';
import {
  CALLER_LOOKUP_MIN_DIGITS,
  CALLERS_FRESH_MS,
  composerReady,
  CREATE_FAILED_TEXT,
  digitsOf,
  PARCEL_SIZES,
  POINT_TEXTS,
  RECENT_ORDER_LIMIT,
  VEHICLE_CLASSES,
  type DispatchKind,
  type DraftPoint,
  type DraftPoints,
  type PointKind,
} from './order-composer-model';

export interface DispatcherOrderComposerProps {
  readonly kind: DispatchKind;
  /** The creation nonces; kept with the draft, not with this opening. */
  readonly attempts: AttemptKeys;
  readonly points: DraftPoints;
  readonly pickMode: PointKind | null;
  readonly resolvingPoints: readonly PointKind[];
  readonly onPickModeChange: (mode: PointKind | null) => void;
  readonly onPointChange: (kind: PointKind, point: DraftPoint) => void;
  readonly onClose: () => void;
  readonly onCreated: (id: string) => void;
  /** An earlier version of the order was placed instead of the correction: it is shown. */
  readonly onEarlierPlaced?: (id: string) => void;
}

/** Said when an unanswered attempt's order came back for a correction, which was not placed. */
export function earlierOrderPlacedText(code: string): string {
  return `Buyurtmaning avvalgi varianti yaratildi: ${code}. Tuzatishingiz shu yerda: uni yangi buyurtma sifatida yaratishingiz mumkin.`;
}

export function DispatcherOrderComposer({
  kind,
  attempts,
  points,
  pickMode,
  resolvingPoints,
  onPickModeChange,
  onPointChange,
  onClose,
  onCreated,
  onEarlierPlaced,
}: DispatcherOrderComposerProps) {
  const queryClient = useQueryClient();
  const [phone, setPhone] = useState('');
  const [chosen, setChosen] = useState<Caller | null>(null);
  const [vehicleClass, setVehicleClass] = useState<TaxiVehicleClass>('ECONOMY');
  const [passengers, setPassengers] = useState('1');
  const [parcelSize, setParcelSize] = useState<ParcelSize>('SMALL');
  const [parcelDescription, setParcelDescription] = useState('');
  const [sender, setSender] = useState({ name: '', phone: '' });
  const [recipientName, setRecipientName] = useState('');
  const [recipientPhone, setRecipientPhone] = useState('');
  // The code of an earlier version placed for a correction, which stays here to be placed anew.
  const [earlierPlaced, setEarlierPlaced] = useState<string | null>(null);
  const refreshOrders = () =>
    queryClient.invalidateQueries({
      queryKey: [kind === 'taxi' ? 'taxi-operations' : 'delivery-operations'],
    });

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

  const create = useMutation({
    mutationFn: (current: Caller) =>
      createDispatchOrder(
        kind,
        current,
        points,
        {
          vehicleClass,
          passengers,
          parcelSize,
          parcelDescription,
          sender,
          recipientName,
          recipientPhone,
        },
        attempts,
      ),
    onSuccess: async (record) => {
      setEarlierPlaced(null);
      toast.success(`${record.code} buyurtmasi yaratildi`);
      onCreated(record.id);
      await refreshOrders();
    },
    onError: async (error) => {
      if (error instanceof EarlierOrderPlaced) {
        setEarlierPlaced(error.order.code);
        onEarlierPlaced?.(error.order.id);
        await refreshOrders();
        return;
      }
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
    resolvingPoints,
    creating: create.isPending,
    recipientName,
    recipientPhone,
  });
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
                  {resolvingPoints.includes(pointKind) ? (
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

        <PlacesStep points={points} onApply={applyPoint} />

        <Step
          number="4"
          title="Buyurtma ma'lumotlari"
          hint="Narx yo'l masofasi bo'yicha serverda hisoblanadi"
        >
          {kind === 'taxi' ? (
            <div className="dispatcher-form-grid">
              <label>
                <span>Avtomobil turi</span>
                <OptionSelect
                  options={VEHICLE_CLASSES}
                  value={vehicleClass}
                  onChange={setVehicleClass}
                />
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
                <OptionSelect options={PARCEL_SIZES} value={parcelSize} onChange={setParcelSize} />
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

      {earlierPlaced !== null ? (
        <p className="dispatcher-earlier-placed" role="status">
          {earlierOrderPlacedText(earlierPlaced)}
        </p>
      ) : null}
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

/** A select over a table of options; only a value of the table reaches `onChange`. */
function OptionSelect<V extends string>({
  options,
  value,
  onChange,
}: {
  options: readonly { value: V; label: string }[];
  value: V;
  onChange: (value: V) => void;
}) {
  return (
    <select
      value={value}
      onChange={(event) => {
        const found = options.find((option) => option.value === event.target.value);
        if (found) onChange(found.value);
      }}
    >
      {options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}
