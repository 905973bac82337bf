import { useQuery } from '@tanstack/react-query';
import {
  Ban,
  Car,
  CircleCheck,
  CircleStop,
  LocateFixed,
  MessageSquareWarning,
  Navigation,
  Receipt,
  Route,
  Send,
  Star,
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
} from '../service/endpoints';
import type { Driver, TaxiTripDetail } from '../service/types';
import { Button, formatPrice, nameInitials } from '../kit';
import { ContactRow, InspectorSection, IssueCard, PhoneLink } from './console-pieces';
import { TAXI_DASHBOARD_ROOT, TAXI_TRIP_POLLING, TAXI_TRIP_ROOT } from './console-queries';
import { routeMinutes, statusLabel } from './delivery-labels';
import { StatusChip } from './delivery-order-card';
import { candidateLabel } from './dispatch-candidates';
import { formatOperationsTime } from './dispatcher-format';
import { EventsSection, InspectorFrame, NoOpenIssues, ReviewsSection } from './inspector-parts';
import { formatDistance } from './maps-bootstrap';
import {
  CANCEL_CONFIRM_TEXT,
  canCancelWith,
  offerEta,
  passengersOf,
  progressActionsOf,
  TAXI_STATUS_LABELS,
  type ProgressIcon,
} from './taxi-labels';
import { useCandidateChoice } from './use-candidate-choice';
import { useInspectorAction, useIssueUpdated } from './use-inspector-action';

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
  const detailKey = [TAXI_TRIP_ROOT, tripId];
  const detail = useQuery({
    queryKey: detailKey,
    queryFn: () => getTaxiTrip(tripId),
    ...TAXI_TRIP_POLLING,
  });
  const trip = detail.data;
  return (
    <InspectorFrame
      label="Safar tafsilotlari"
      eyebrow="TAKSI DISPETCHERI"
      code={trip?.code}
      pending={detail.isPending}
      failed={detail.isError}
      failedText="Safarni ochib bo'lmadi"
      onRetry={() => {
        void detail.refetch();
      }}
      onClose={onClose}
    >
      {trip ? (
        <TaxiTripBody
          trip={trip}
          drivers={drivers}
          detailKey={detailKey}
          confirmCancel={confirmCancel}
        />
      ) : null}
    </InspectorFrame>
  );
}

function vehicleText(vehicle: Driver['vehicle']): string {
  return [vehicle.color, vehicle.make, vehicle.model].filter(Boolean).join(' ');
}

function TaxiTripBody({
  trip,
  drivers,
  detailKey,
  confirmCancel,
}: {
  readonly trip: TaxiTripDetail;
  readonly drivers: readonly Driver[];
  readonly detailKey: readonly unknown[];
  readonly confirmCancel: ConfirmCancel;
}) {
  const action = useInspectorAction<TaxiTripDetail>(detailKey, TAXI_DASHBOARD_ROOT);
  const issueUpdated = useIssueUpdated(detailKey, TAXI_DASHBOARD_ROOT);
  const [reason, setReason] = useState('');
  const ids = useId();
  const canAssign = trip.actions.includes('ASSIGN');
  const { candidates, choice, choose, forget } = useCandidateChoice(
    drivers,
    canAssign ? trip.route.pickup : null,
  );
  const driver = trip.driver;
  const price = formatPrice(trip.fare.finalTiyin ?? trip.fare.quotedTiyin, trip.fare.currency);
  const progress = progressActionsOf(trip.actions);
  const fare = (tiyin: number) => formatPrice(tiyin, trip.fare.currency);

  return (
    <>
      <section className="operations-inspector-hero">
        <StatusChip status={trip.status} labels={TAXI_STATUS_LABELS} />
        <h2>{trip.customer.displayName}</h2>
        <p>
          {formatOperationsTime(trip.createdAt)} dan beri · {trip.vehicleClass}
        </p>
        {trip.createdByDispatcher ? (
          <p>Dispetcher: {trip.createdByDispatcher.displayName}</p>
        ) : null}
        <strong className="operations-price">{price}</strong>
      </section>

      {canAssign ? (
        <section
          className="delivery-assignment-box taxi-assignment-box"
          aria-labelledby={`${ids}-assign`}
        >
          <h3 id={`${ids}-assign`}>Haydovchi biriktirish</h3>
          <p>Eng yaqin tasdiqlangan haydovchilar</p>
          {candidates.length > 0 && choice !== null ? (
            <>
              <select
                aria-label="Haydovchini tanlash"
                value={choice.vehicle.id}
                onChange={(event) => {
                  choose(event.target.value);
                }}
              >
                {candidates.map(({ vehicle, distanceM }) => (
                  <option key={vehicle.id} value={vehicle.id}>
                    {candidateLabel(vehicle, distanceM, formatDistance)}
                  </option>
                ))}
              </select>
              <div className="taxi-driver-preview">
                <span className="operations-initials" aria-hidden="true">
                  {nameInitials(choice.vehicle.displayName)}
                </span>
                <strong>{choice.vehicle.displayName}</strong>
                <span>
                  ★ {choice.vehicle.rating ?? '—'} · {choice.vehicle.tripCount} safar ·{' '}
                  {formatDistance(choice.distanceM)}
                </span>
                <PhoneLink phone={choice.vehicle.phone} label="Haydovchiga qo'ng'iroq" iconOnly />
              </div>
              <Button
                disabled={action.busy}
                onClick={() => {
                  const driverId = choice.vehicle.id;
                  action.perform({
                    run: async () => ({
                      detail: await assignTaxiTrip(trip.id, driverId),
                      message: TAXI_ACTION_TEXTS.assigned,
                    }),
                    failure: TAXI_ACTION_TEXTS.assignFailed,
                  });
                }}
              >
                Biriktirish
              </Button>
              <Button
                variant="secondary"
                className="taxi-offline-button"
                disabled={action.busy}
                onClick={() => {
                  const driverId = choice.vehicle.id;
                  action.perform({
                    run: async () => {
                      await setTaxiDriverOffline(driverId);
                      return { message: TAXI_ACTION_TEXTS.offline };
                    },
                    failure: TAXI_ACTION_TEXTS.offlineFailed,
                    onDone: forget,
                  });
                }}
              >
                Tanlangan haydovchini navbatdan chiqarish
              </Button>
            </>
          ) : (
            <p className="operations-no-candidates">{NO_DRIVER_CANDIDATES_TEXT}</p>
          )}
          {trip.actions.includes('REDISPATCH') ? (
            <Button
              variant="secondary"
              className="redispatch-button"
              disabled={action.busy}
              onClick={() => {
                action.perform({
                  run: async () => {
                    const answer = await redispatchTaxiTrip(trip.id);
                    return {
                      detail: answer.trip,
                      message: `${answer.notified}${TAXI_ACTION_TEXTS.redispatched}`,
                    };
                  },
                  failure: TAXI_ACTION_TEXTS.redispatchFailed,
                });
              }}
            >
              Yaqin haydovchilarga qayta yuborish
            </Button>
          ) : null}
        </section>
      ) : driver ? (
        <section className="delivery-current-courier taxi-current-driver" aria-label="Haydovchi">
          <span className="operations-initials" aria-hidden="true">
            {nameInitials(driver.displayName)}
          </span>
          <strong>{driver.displayName}</strong>
          <span>
            {vehicleText(driver.vehicle)} · {driver.vehicle.plateNumber ?? 'Raqamsiz'}
          </span>
          <span>
            <Star aria-hidden="true" size={12} />
            {driver.rating ?? '—'}
          </span>
          <PhoneLink phone={driver.phone} label="Haydovchiga qo'ng'iroq" />
          <span>{driver.isOnline ? 'Onlayn' : 'Oflayn'}</span>
          {trip.actions.includes('RELEASE') ? (
            <Button
              variant="danger"
              disabled={action.busy}
              onClick={() => {
                action.perform({
                  run: async () => ({
                    detail: await releaseTaxiTrip(trip.id),
                    message: TAXI_ACTION_TEXTS.released,
                  }),
                  failure: TAXI_ACTION_TEXTS.releaseFailed,
                });
              }}
            >
              Haydovchini bo&apos;shatish
            </Button>
          ) : null}
        </section>
      ) : null}

      {progress.length > 0 ? (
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
                        const updated = await advanceTaxiTrip(trip.id, each.status);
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
      ) : null}

      <InspectorSection icon={<Route aria-hidden="true" size={14} />} title="Yo'nalish">
        <div className="operations-route-point">
          <small>OLIB KETISH</small>
          <p>{trip.route.pickup.address}</p>
          {trip.route.pickup.note ? <p className="note">{trip.route.pickup.note}</p> : null}
        </div>
        <div className="operations-route-point">
          <small>BORISH MANZILI</small>
          <p>{trip.route.dropoff?.address ?? 'Manzil kiritilmagan'}</p>
          {trip.route.dropoff?.note ? <p className="note">{trip.route.dropoff.note}</p> : null}
        </div>
        <p className="operations-route-summary">
          <span>{formatDistance(trip.route.distanceM)}</span>
          <span>{routeMinutes(trip.route.durationS)} daqiqa</span>
          <span>{passengersOf(trip.passengerCount)} yo&apos;lovchi</span>
        </p>
      </InspectorSection>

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

      <InspectorSection
        icon={<MessageSquareWarning aria-hidden="true" size={14} />}
        title={`Murojaatlar · ${trip.issues.length}`}
        warning={trip.issueSummary.open > 0}
      >
        {trip.issues.length > 0 ? (
          trip.issues.map((issue) => (
            <IssueCard
              key={issue.id}
              issue={issue}
              roleWord="Dispetcher"
              update={(issueId, change) => updateTaxiTripIssue(trip.id, issueId, change)}
              onUpdated={issueUpdated}
            />
          ))
        ) : (
          <NoOpenIssues />
        )}
      </InspectorSection>

      <ReviewsSection reviews={trip.reviews} />

      {trip.actions.includes('CANCEL') ? (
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
                  detail: await cancelTaxiTrip(trip.id, note),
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
      ) : null}

      <EventsSection
        title="Audit va harakatlar tarixi"
        events={trip.events}
        labels={TAXI_STATUS_LABELS}
      />
    </>
  );
}
