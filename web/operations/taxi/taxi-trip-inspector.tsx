import {
  Ban,
  Car,
  CircleCheck,
  CircleStop,
  LocateFixed,
  Navigation,
  Receipt,
  Send,
  UserRound,
  Wallet,
} from 'lucide-react';
import { useId, useState } from 'react';
import {
  advanceTaxiTrip,
  assignTaxiTrip,
  cancelTaxiTrip,
  getTaxiTrip,
  redispatchTaxiTrip,
  releaseTaxiTrip,
  setTaxiDriverOffline,
  updateTaxiTripIssue,
} from '../../service/endpoints';
import type { Driver, TaxiTripDetail } from '../../service/types';
import { settleTransition } from '../../service/write-outcome';
import { Button, formatPrice, nameInitials } from '../../kit';
import { ContactRow, InspectorSection, PhoneLink } from '../console/console-pieces';
import { TAXI_DASHBOARD_ROOT, TAXI_TRIP_POLLING, TAXI_TRIP_ROOT } from '../console/console-queries';
import {
  OperationsInspector,
  type InspectorContext,
  type InspectorKind,
} from '../console/operations-inspector';
import type { InspectorActions } from '../console/use-inspector-action';
import { statusLabel } from '../dispatch/dispatcher-format';
import { formatDistance } from '../maps/maps-bootstrap';
import {
  CANCEL_CONFIRM_TEXT,
  canCancelWith,
  offerEta,
  PASSENGERS_SUFFIX,
  passengersOf,
  progressActionsOf,
  TAXI_STATUS_LABELS,
  type ProgressIcon,
} from './taxi-labels';

export const TAXI_ACTION_TEXTS = {
  assigned: 'Haydovchi safarga biriktirildi',
  assignFailed: "Haydovchini biriktirib bo'lmadi",
  released: "Haydovchi safardan bo'shatildi",
  releaseFailed: "Haydovchini bo'shatib bo'lmadi",
  redispatched: ' ta yaqin haydovchiga yuborildi',
  redispatchFailed: "Safarni qayta tarqatib bo'lmadi",
  progressed: 'Safar holati: ',
  progressFailed: "Safar holatini o'zgartirib bo'lmadi",
  cancelled: "Safar bekor qilindi va haydovchi bo'shatildi",
  cancelFailed: "Safarni bekor qilib bo'lmadi",
  offline: 'Haydovchi navbatdan chiqarildi',
  offlineFailed: "Haydovchini navbatdan chiqarib bo'lmadi",
} as const;

export const NO_DRIVER_CANDIDATES_TEXT = "Hozir joylashuvi ma'lum bo'lgan bo'sh haydovchi yo'q.";
export const NO_OFFERS_TEXT = 'Hali taklif yuborilmagan.';

const PROGRESS_ICONS: Record<ProgressIcon, typeof LocateFixed> = {
  location: LocateFixed,
  navigation: Navigation,
  check: CircleCheck,
  stop: CircleStop,
};

/** Asks before a trip is cancelled; a seam so tests can answer. */
export type ConfirmCancel = (text: string) => boolean;
const browserConfirm: ConfirmCancel = (text) => window.confirm(text);

function vehicleText(vehicle: Driver['vehicle']): string {
  return [vehicle.color, vehicle.make, vehicle.model].filter(Boolean).join(' ');
}

type TripContext = InspectorContext<TaxiTripDetail, Driver>;

/** The buttons that move the trip on, as far as the service allows. */
function TripProgress({ context: { record: trip, action } }: { readonly context: TripContext }) {
  const ids = useId();
  const progress = progressActionsOf(trip.actions);
  if (progress.length === 0) return null;
  return (
    <section className="taxi-progress-control" aria-labelledby={`${ids}-progress`}>
      <h3 id={`${ids}-progress`}>Safar holatini boshqarish</h3>
      <p>Faqat tasdiqlangan real holatni belgilang</p>
      <div className="taxi-progress-buttons">
        {progress.map((each) => {
          const Icon = PROGRESS_ICONS[each.icon];
          return (
            <Button
              key={each.action}
              variant={each.variant}
              disabled={action.busy}
              onClick={() => {
                action.perform({
                  run: async () => {
                    const updated = await settleTransition({
                      name: `${TAXI_TRIP_ROOT} ${trip.id} advance ${each.status}`,
                      send: () => advanceTaxiTrip(trip.id, each.status),
                      read: () => getTaxiTrip(trip.id),
                      arrived: (current) => current.status === each.status,
                    });
                    return {
                      detail: updated,
                      message: `${TAXI_ACTION_TEXTS.progressed}${statusLabel(TAXI_STATUS_LABELS, updated.status)}`,
                    };
                  },
                  failure: TAXI_ACTION_TEXTS.progressFailed,
                });
              }}
            >
              <Icon aria-hidden="true" size={14} />
              {each.label}
            </Button>
          );
        })}
      </div>
    </section>
  );
}

/** The trip's contacts and payment, its fare and the offers sent. */
function TripSections({ context: { record: trip, price } }: { readonly context: TripContext }) {
  const driver = trip.driver;
  const fare = (tiyin: number) => formatPrice(tiyin, trip.fare.currency);
  return (
    <>
      <InspectorSection icon={<Wallet aria-hidden="true" size={14} />} title="Aloqa va to'lov">
        <ContactRow
          icon={<UserRound aria-hidden="true" size={14} />}
          label="Yo'lovchi"
          name={trip.customer.displayName}
          phone={trip.customer.contactPhone ?? trip.customer.phone}
        />
        {driver ? (
          <ContactRow
            icon={<Car aria-hidden="true" size={14} />}
            label="Haydovchi"
            name={driver.displayName}
            phone={driver.phone}
          />
        ) : null}
        <p className="taxi-payment-line">
          <span>{trip.fare.paymentMethod}</span>
          <strong>{price}</strong>
        </p>
      </InspectorSection>

      <InspectorSection icon={<Receipt aria-hidden="true" size={14} />} title="Tarif va depozit">
        <dl className="taxi-fare-lines">
          {(
            [
              ['Bazaviy', fare(trip.fare.baseTiyin)],
              ['Masofa', fare(trip.fare.distanceTiyin)],
              ['Vaqt', fare(trip.fare.timeTiyin)],
              ['Ustama', fare(trip.fare.surchargeTiyin)],
              ['Bekor qilish', fare(trip.fare.cancellationFeeTiyin)],
              ['Depozit', trip.deposit.status ?? "Yo'q"],
            ] as const
          ).map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
      </InspectorSection>

      <InspectorSection
        icon={<Send aria-hidden="true" size={14} />}
        title={`Takliflar · ${trip.offers.length}`}
      >
        {trip.offers.length > 0 ? (
          <ul className="taxi-offers">
            {trip.offers.map((offer) => (
              <li key={offer.id}>
                <span className="operations-initials" aria-hidden="true">
                  {nameInitials(offer.driver.displayName)}
                </span>
                <strong>{offer.driver.displayName}</strong>
                <small>
                  {offer.status} · {formatDistance(offer.distanceM)} · {offerEta(offer.etaSeconds)}
                </small>
                <span>{formatPrice(offer.priceTiyin, offer.currency)}</span>
              </li>
            ))}
          </ul>
        ) : (
          <p>{NO_OFFERS_TEXT}</p>
        )}
      </InspectorSection>
    </>
  );
}

/**
 * Cancelling with a reason, asked again before it is sent. Kept mounted while the trip cannot be
 * cancelled, so a reason typed survives the trip's actions changing under polling.
 */
function TripCancel({
  context: { record: trip, action },
  confirmCancel,
}: {
  readonly context: TripContext;
  readonly confirmCancel: ConfirmCancel;
}) {
  const [reason, setReason] = useState('');
  if (!trip.actions.includes('CANCEL')) return null;
  return (
    <InspectorSection
      icon={<Ban aria-hidden="true" size={14} />}
      title="Safarni bekor qilish"
      warning
      className="taxi-cancel-control"
    >
      <textarea
        rows={2}
        placeholder="Bekor qilish sababi (audit uchun majburiy)..."
        aria-label="Safarni bekor qilish sababi"
        value={reason}
        onChange={(event) => {
          setReason(event.target.value);
        }}
      />
      <Button
        variant="danger"
        disabled={action.busy || !canCancelWith(reason)}
        onClick={() => {
          if (!confirmCancel(CANCEL_CONFIRM_TEXT)) return;
          const note = reason.trim();
          action.perform({
            run: async () => ({
              detail: await settleTransition({
                name: `${TAXI_TRIP_ROOT} ${trip.id} cancel`,
                send: () => cancelTaxiTrip(trip.id, note),
                read: () => getTaxiTrip(trip.id),
                arrived: (current) => current.status === 'CANCELLED',
              }),
              message: TAXI_ACTION_TEXTS.cancelled,
            }),
            failure: TAXI_ACTION_TEXTS.cancelFailed,
            onDone: () => {
              setReason('');
            },
          });
        }}
      >
        Safarni bekor qilish
      </Button>
    </InspectorSection>
  );
}

function OfflineButton({
  driverId,
  action,
  onDone,
}: {
  readonly driverId: string;
  readonly action: InspectorActions<TaxiTripDetail>;
  readonly onDone: () => void;
}) {
  return (
    <Button
      variant="secondary"
      className="taxi-offline-button"
      disabled={action.busy}
      onClick={() => {
        action.perform({
          run: async () => {
            await setTaxiDriverOffline(driverId);
            return { message: TAXI_ACTION_TEXTS.offline };
          },
          failure: TAXI_ACTION_TEXTS.offlineFailed,
          onDone,
        });
      }}
    >
      Tanlangan haydovchini navbatdan chiqarish
    </Button>
  );
}

function taxiInspector(confirmCancel: ConfirmCancel): InspectorKind<TaxiTripDetail, Driver> {
  return {
    root: TAXI_TRIP_ROOT,
    polling: TAXI_TRIP_POLLING,
    fetch: getTaxiTrip,
    dashboardRoot: TAXI_DASHBOARD_ROOT,
    frame: {
      label: 'Safar tafsilotlari',
      eyebrow: 'TAKSI DISPETCHERI',
      failedText: "Safarni ochib bo'lmadi",
    },
    statusLabels: TAXI_STATUS_LABELS,
    hero: (trip) => ({ title: trip.customer.displayName, aside: trip.vehicleClass }),
    commands: {
      assign: assignTaxiTrip,
      release: releaseTaxiTrip,
      vehicleOf: (trip) => trip.driver?.id ?? null,
      redispatch: async (id) => {
        const answer = await redispatchTaxiTrip(id);
        return { detail: answer.trip, notified: answer.notified };
      },
      releaseLabel: "Haydovchini bo'shatish",
      redispatchLabel: 'Yaqin haydovchilarga qayta yuborish',
      texts: TAXI_ACTION_TEXTS,
    },
    assignment: {
      className: 'delivery-assignment-box taxi-assignment-box',
      title: 'Haydovchi biriktirish',
      subtitle: 'Eng yaqin tasdiqlangan haydovchilar',
      selectLabel: 'Haydovchini tanlash',
      noCandidatesText: NO_DRIVER_CANDIDATES_TEXT,
      preview: ({ vehicle, distanceM }) => (
        <div className="taxi-driver-preview">
          <span className="operations-initials" aria-hidden="true">
            {nameInitials(vehicle.displayName)}
          </span>
          <strong>{vehicle.displayName}</strong>
          <span>
            ★ {vehicle.rating ?? '—'} · {vehicle.tripCount} safar · {formatDistance(distanceM)}
          </span>
          <PhoneLink phone={vehicle.phone} label="Haydovchiga qo'ng'iroq" iconOnly />
        </div>
      ),
      more: ({ choice, action, forgetChoice }) =>
        choice && (
          <OfflineButton driverId={choice.vehicle.id} action={action} onDone={forgetChoice} />
        ),
    },
    assigned: {
      className: 'delivery-current-courier taxi-current-driver',
      label: 'Haydovchi',
      callLabel: "Haydovchiga qo'ng'iroq",
      of: ({ driver }) =>
        driver && {
          person: driver,
          vehicleText: vehicleText(driver.vehicle),
          plateNumber: driver.vehicle.plateNumber,
        },
    },
    route: {
      dropoffHeading: 'BORISH MANZILI',
      fact: (trip) => (
        <>
          {passengersOf(trip.passengerCount)}
          {PASSENGERS_SUFFIX}
        </>
      ),
    },
    issues: { roleWord: 'Dispetcher', update: updateTaxiTripIssue },
    eventsTitle: 'Audit va harakatlar tarixi',
    sections: {
      afterVehicle: (context) => <TripProgress context={context} />,
      afterRoute: (context) => <TripSections context={context} />,
      beforeEvents: (context) => <TripCancel context={context} confirmCancel={confirmCancel} />,
    },
  };
}

export interface TaxiTripInspectorProps {
  readonly tripId: string;
  readonly drivers: readonly Driver[];
  readonly onClose: () => void;
  readonly confirmCancel?: ConfirmCancel;
}

export function TaxiTripInspector({
  tripId,
  drivers,
  onClose,
  confirmCancel = browserConfirm,
}: TaxiTripInspectorProps) {
  return (
    <OperationsInspector
      kind={taxiInspector(confirmCancel)}
      id={tripId}
      vehicles={drivers}
      onClose={onClose}
    />
  );
}
