import { useQuery } from '@tanstack/react-query';
import {
  MessageSquareWarning,
  Package,
  Route,
  Star,
  Store,
  UserRound,
  Users,
  Utensils,
} from 'lucide-react';
import { useId } from 'react';
import {
  assignDeliveryOrder,
  getDeliveryOrder,
  redispatchDeliveryOrder,
  releaseDeliveryOrder,
  updateDeliveryOrderIssue,
} from '../service/endpoints';
import type { Courier, DeliveryOrderDetail } from '../service/types';
import { Button, formatPrice, nameInitials } from '../kit';
import { ContactRow, InspectorSection, IssueCard, PhoneLink } from './console-pieces';
import {
  DELIVERY_DASHBOARD_ROOT,
  DELIVERY_ORDER_POLLING,
  DELIVERY_ORDER_ROOT,
} from './console-queries';
import { DELIVERY_STATUS_LABELS, routeMinutes } from './delivery-labels';
import { deliveryOrderTitle, StatusChip } from './delivery-order-card';
import { candidateLabel } from './dispatch-candidates';
import { formatOperationsTime } from './dispatcher-format';
import { EventsSection, InspectorFrame, NoOpenIssues, ReviewsSection } from './inspector-parts';
import { formatDistance } from './maps-bootstrap';
import { useCandidateChoice } from './use-candidate-choice';
import { useInspectorAction, useIssueUpdated } from './use-inspector-action';

export const DELIVERY_ACTION_TEXTS = {
  assigned: 'Kuryer buyurtmaga biriktirildi',
  assignFailed: "Kuryerni biriktirib bo'lmadi",
  released: 'Kuryer buyurtmadan olindi',
  releaseFailed: "Kuryerni bo'shatib bo'lmadi",
  redispatched: ' ta yaqin kuryerga yuborildi',
  redispatchFailed: "Qayta tarqatib bo'lmadi",
} as const;

export const NO_COURIER_CANDIDATES_TEXT = "Hozir joylashuvi ma'lum bo'lgan bo'sh kuryer yo'q.";

export interface DeliveryOrderInspectorProps {
  readonly orderId: string;
  readonly couriers: readonly Courier[];
  readonly onClose: () => void;
}

export function DeliveryOrderInspector({
  orderId,
  couriers,
  onClose,
}: DeliveryOrderInspectorProps) {
  const detailKey = [DELIVERY_ORDER_ROOT, orderId];
  const detail = useQuery({
    queryKey: detailKey,
    queryFn: () => getDeliveryOrder(orderId),
    ...DELIVERY_ORDER_POLLING,
  });
  const order = detail.data;
  return (
    <InspectorFrame
      label="Buyurtma tafsilotlari"
      eyebrow="BUYURTMA NAZORATI"
      code={order?.code}
      pending={detail.isPending}
      failed={detail.isError}
      failedText="Buyurtmani ochib bo'lmadi"
      onRetry={() => {
        void detail.refetch();
      }}
      onClose={onClose}
    >
      {order ? <DeliveryOrderBody order={order} couriers={couriers} detailKey={detailKey} /> : null}
    </InspectorFrame>
  );
}

function DeliveryOrderBody({
  order,
  couriers,
  detailKey,
}: {
  readonly order: DeliveryOrderDetail;
  readonly couriers: readonly Courier[];
  readonly detailKey: readonly unknown[];
}) {
  const action = useInspectorAction<DeliveryOrderDetail>(detailKey, DELIVERY_DASHBOARD_ROOT);
  const issueUpdated = useIssueUpdated(detailKey, DELIVERY_DASHBOARD_ROOT);
  const selectId = useId();
  const canAssign = order.actions.includes('ASSIGN');
  const { candidates, choice, choose } = useCandidateChoice(
    couriers,
    canAssign ? order.route.pickup : null,
  );
  const courier = order.courier;
  const price = order.fare.finalTiyin ?? order.fare.quotedTiyin;
  const sender = order.parcel.sender;
  const recipient = order.parcel.recipient;
  const hasContact = (contact: { name: string | null; phone: string | null }) =>
    (contact.name ?? '') !== '' || (contact.phone ?? '') !== '';

  return (
    <>
      <section className="operations-inspector-hero">
        <StatusChip status={order.status} labels={DELIVERY_STATUS_LABELS} />
        <h2>{deliveryOrderTitle(order)}</h2>
        <p>{formatOperationsTime(order.createdAt)} dan beri</p>
        {order.createdByDispatcher ? (
          <p>Dispetcher: {order.createdByDispatcher.displayName}</p>
        ) : null}
        <strong className="operations-price">{formatPrice(price, order.fare.currency)}</strong>
      </section>

      {canAssign ? (
        <section className="delivery-assignment-box" aria-labelledby={`${selectId}-title`}>
          <h3 id={`${selectId}-title`}>Kuryer biriktirish</h3>
          <p>Eng yaqin bo&apos;sh kuryerlar</p>
          {candidates.length > 0 ? (
            <>
              <select
                aria-label="Kuryerni tanlash"
                value={choice?.vehicle.id ?? ''}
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
              <Button
                disabled={choice === null || action.busy}
                onClick={() => {
                  if (choice === null) return;
                  const courierId = choice.vehicle.id;
                  action.perform({
                    run: async () => ({
                      detail: await assignDeliveryOrder(order.id, courierId),
                      message: DELIVERY_ACTION_TEXTS.assigned,
                    }),
                    failure: DELIVERY_ACTION_TEXTS.assignFailed,
                  });
                }}
              >
                Biriktirish
              </Button>
            </>
          ) : (
            <p className="operations-no-candidates">{NO_COURIER_CANDIDATES_TEXT}</p>
          )}
          {order.actions.includes('REDISPATCH') ? (
            <Button
              variant="secondary"
              className="redispatch-button"
              disabled={action.busy}
              onClick={() => {
                action.perform({
                  run: async () => {
                    const answer = await redispatchDeliveryOrder(order.id);
                    return {
                      detail: answer.order,
                      message: `${answer.notified}${DELIVERY_ACTION_TEXTS.redispatched}`,
                    };
                  },
                  failure: DELIVERY_ACTION_TEXTS.redispatchFailed,
                });
              }}
            >
              Yaqin kuryerlarga qayta yuborish
            </Button>
          ) : null}
        </section>
      ) : courier ? (
        <section className="delivery-current-courier" aria-label="Kuryer">
          <span className="operations-initials" aria-hidden="true">
            {nameInitials(courier.displayName)}
          </span>
          <strong>{courier.displayName}</strong>
          <span>
            {[courier.vehicle.make, courier.vehicle.model].filter(Boolean).join(' ')} ·{' '}
            {courier.vehicle.plateNumber ?? 'Raqamsiz'}
          </span>
          <span>
            <Star aria-hidden="true" size={12} />
            {courier.rating ?? '—'}
          </span>
          <PhoneLink phone={courier.phone} label="Kuryerga qo'ng'iroq" />
          <span>{courier.isOnline ? 'Onlayn' : 'Oflayn'}</span>
          {order.actions.includes('RELEASE') ? (
            <Button
              variant="danger"
              disabled={action.busy}
              onClick={() => {
                action.perform({
                  run: async () => ({
                    detail: await releaseDeliveryOrder(order.id),
                    message: DELIVERY_ACTION_TEXTS.released,
                  }),
                  failure: DELIVERY_ACTION_TEXTS.releaseFailed,
                });
              }}
            >
              Kuryerni bo&apos;shatish
            </Button>
          ) : null}
        </section>
      ) : null}

      <InspectorSection icon={<Route aria-hidden="true" size={14} />} title="Yo'nalish">
        <div className="operations-route-point">
          <small>
            {order.restaurant ? <Store aria-hidden="true" size={12} /> : null}
            OLIB KETISH
          </small>
          <p>{order.route.pickup.address}</p>
          {order.route.pickup.note ? <p className="note">{order.route.pickup.note}</p> : null}
        </div>
        <div className="operations-route-point">
          <small>YETKAZISH</small>
          <p>{order.route.dropoff?.address ?? 'Manzil kiritilmagan'}</p>
          {order.route.dropoff?.note ? <p className="note">{order.route.dropoff.note}</p> : null}
        </div>
        <p className="operations-route-summary">
          <span>{formatDistance(order.route.distanceM)}</span>
          <span>{routeMinutes(order.route.durationS)} daqiqa</span>
          <span>{order.fare.paymentMethod}</span>
        </p>
      </InspectorSection>

      <InspectorSection icon={<Users aria-hidden="true" size={14} />} title="Aloqalar">
        <ContactRow
          icon={<UserRound aria-hidden="true" size={14} />}
          label="Buyurtmachi"
          name={order.orderer.displayName}
          phone={order.orderer.phone}
        />
        {order.restaurant ? (
          <ContactRow
            icon={<Store aria-hidden="true" size={14} />}
            label="Restoran"
            name={order.restaurant.name}
            phone={order.restaurant.phone}
          />
        ) : null}
        {hasContact(sender) ? (
          <ContactRow
            icon={<Package aria-hidden="true" size={14} />}
            label="Jo'natuvchi"
            name={sender.name}
            phone={sender.phone}
          />
        ) : null}
        {hasContact(recipient) ? (
          <ContactRow
            icon={<UserRound aria-hidden="true" size={14} />}
            label="Qabul qiluvchi"
            name={recipient.name}
            phone={recipient.phone}
          />
        ) : null}
      </InspectorSection>

      {order.food ? (
        <InspectorSection
          icon={<Utensils aria-hidden="true" size={14} />}
          title={`Taomlar · ${order.food.items.length}`}
        >
          <ul className="operations-food-items">
            {order.food.items.map((item) => (
              <li key={item.id}>
                <strong>{item.quantity}×</strong> {item.name}
                {item.note ? <small>{item.note}</small> : null}
              </li>
            ))}
          </ul>
          <p className="operations-food-total">
            Taomlar jami <strong>{formatPrice(order.food.totalTiyin, order.fare.currency)}</strong>
          </p>
        </InspectorSection>
      ) : order.parcel.description ? (
        <InspectorSection icon={<Package aria-hidden="true" size={14} />} title="Jo'natma">
          <p>{order.parcel.description}</p>
        </InspectorSection>
      ) : null}

      <InspectorSection
        icon={<MessageSquareWarning aria-hidden="true" size={14} />}
        title={`Murojaatlar · ${order.issues.length}`}
        warning={order.issueSummary.open > 0}
      >
        {order.issues.length > 0 ? (
          order.issues.map((issue) => (
            <IssueCard
              key={issue.id}
              issue={issue}
              roleWord="Operator"
              update={(issueId, change) => updateDeliveryOrderIssue(order.id, issueId, change)}
              onUpdated={issueUpdated}
            />
          ))
        ) : (
          <NoOpenIssues />
        )}
      </InspectorSection>

      <ReviewsSection reviews={order.reviews} />
      <EventsSection
        title="Harakatlar tarixi"
        events={order.events}
        labels={DELIVERY_STATUS_LABELS}
      />
    </>
  );
}
