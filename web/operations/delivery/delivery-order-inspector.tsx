import { Package, Store, UserRound, Users, Utensils } from 'lucide-react';
import {
  assignDeliveryOrder,
  getDeliveryOrder,
  redispatchDeliveryOrder,
  releaseDeliveryOrder,
  updateDeliveryOrderIssue,
} from '../../service/endpoints';
import type { Courier, DeliveryOrderDetail } from '../../service/types';
import { formatPrice } from '../../shell/kit';
import { ContactRow, InspectorSection } from '../console/console-pieces';
import {
  DELIVERY_DASHBOARD_ROOT,
  DELIVERY_ORDER_POLLING,
  DELIVERY_ORDER_ROOT,
} from '../console/console-queries';
import { DELIVERY_STATUS_LABELS } from './delivery-labels';
import { deliveryOrderTitle } from './delivery-order-card';
import {
  AssignedVehicle,
  AssignmentBox,
  dispatchCommands,
  type DispatchCommandSet,
} from '../console/inspector-assignment';
import {
  EventsSection,
  InspectorHero,
  IssuesSection,
  ReviewsSection,
  RouteSection,
} from '../console/inspector-parts';
import { OperationsInspector } from '../console/operations-inspector';
import { useCandidateChoice } from '../console/use-candidate-choice';
import { useInspectorAction, useIssueUpdated } from '../console/use-inspector-action';

export const DELIVERY_ACTION_TEXTS = {
  assigned: 'Kuryer buyurtmaga biriktirildi',
  assignFailed: "Kuryerni biriktirib bo'lmadi",
  released: 'Kuryer buyurtmadan olindi',
  releaseFailed: "Kuryerni bo'shatib bo'lmadi",
  redispatched: ' ta yaqin kuryerga yuborildi',
  redispatchFailed: "Qayta tarqatib bo'lmadi",
} as const;

const DELIVERY_COMMANDS: DispatchCommandSet<DeliveryOrderDetail> = {
  assign: assignDeliveryOrder,
  release: releaseDeliveryOrder,
  redispatch: async (id) => {
    const answer = await redispatchDeliveryOrder(id);
    return { detail: answer.order, notified: answer.notified };
  },
  releaseLabel: "Kuryerni bo'shatish",
  redispatchLabel: 'Yaqin kuryerlarga qayta yuborish',
  texts: DELIVERY_ACTION_TEXTS,
};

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
  return (
    <OperationsInspector
      id={orderId}
      root={DELIVERY_ORDER_ROOT}
      polling={DELIVERY_ORDER_POLLING}
      fetch={getDeliveryOrder}
      label="Buyurtma tafsilotlari"
      eyebrow="BUYURTMA NAZORATI"
      failedText="Buyurtmani ochib bo'lmadi"
      onClose={onClose}
    >
      {(order, detailKey) => (
        <DeliveryOrderBody order={order} couriers={couriers} detailKey={detailKey} />
      )}
    </OperationsInspector>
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
  const commands = dispatchCommands(DELIVERY_COMMANDS, action, order);
  const issueUpdated = useIssueUpdated(detailKey, DELIVERY_DASHBOARD_ROOT);
  const canAssign = order.actions.includes('ASSIGN');
  const picker = useCandidateChoice(couriers, canAssign ? order.route.pickup : null);
  const courier = order.courier;
  const price = order.fare.finalTiyin ?? order.fare.quotedTiyin;
  const sender = order.parcel.sender;
  const recipient = order.parcel.recipient;
  const hasContact = (contact: { name: string | null; phone: string | null }) =>
    (contact.name ?? '') !== '' || (contact.phone ?? '') !== '';

  return (
    <>
      <InspectorHero
        status={order.status}
        labels={DELIVERY_STATUS_LABELS}
        title={deliveryOrderTitle(order)}
        createdAt={order.createdAt}
        dispatcher={order.createdByDispatcher}
        price={formatPrice(price, order.fare.currency)}
      />

      {canAssign ? (
        <AssignmentBox
          className="delivery-assignment-box"
          title="Kuryer biriktirish"
          subtitle="Eng yaqin bo'sh kuryerlar"
          selectLabel="Kuryerni tanlash"
          noCandidatesText={NO_COURIER_CANDIDATES_TEXT}
          picker={picker}
          commands={commands}
          busy={action.busy}
        />
      ) : courier ? (
        <AssignedVehicle
          className="delivery-current-courier"
          label="Kuryer"
          person={courier}
          vehicleText={[courier.vehicle.make, courier.vehicle.model].filter(Boolean).join(' ')}
          plateNumber={courier.vehicle.plateNumber}
          callLabel="Kuryerga qo'ng'iroq"
          commands={commands}
          busy={action.busy}
        />
      ) : null}

      <RouteSection
        route={order.route}
        pickupIcon={order.restaurant ? <Store aria-hidden="true" size={12} /> : null}
        dropoffHeading="YETKAZISH"
        fact={order.fare.paymentMethod}
      />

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

      <IssuesSection
        issues={order.issues}
        open={order.issueSummary.open}
        roleWord="Operator"
        update={(issueId, change) => updateDeliveryOrderIssue(order.id, issueId, change)}
        onUpdated={issueUpdated}
      />

      <ReviewsSection reviews={order.reviews} />
      <EventsSection
        title="Harakatlar tarixi"
        events={order.events}
        labels={DELIVERY_STATUS_LABELS}
      />
    </>
  );
}
