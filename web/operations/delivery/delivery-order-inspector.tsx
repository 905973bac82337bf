import { Package, Store, UserRound, Users, Utensils } from 'lucide-react';
import {
  assignDeliveryOrder,
  getDeliveryOrder,
  redispatchDeliveryOrder,
  releaseDeliveryOrder,
  updateDeliveryOrderIssue,
} from '../../service/endpoints';
import type { Courier, DeliveryOrderDetail } from '../../service/types';
import { formatPrice } from '../../kit';
import { ContactRow, InspectorSection } from '../console/console-pieces';
import {
  DELIVERY_DASHBOARD_ROOT,
  DELIVERY_ORDER_POLLING,
  DELIVERY_ORDER_ROOT,
} from '../console/console-queries';
import { OperationsInspector, type InspectorKind } from '../console/operations-inspector';
import { DELIVERY_STATUS_LABELS } from './delivery-labels';
import { deliveryOrderTitle } from './delivery-order-card';

export const DELIVERY_ACTION_TEXTS = {
  assigned: 'Kuryer buyurtmaga biriktirildi',
  assignFailed: "Kuryerni biriktirib bo'lmadi",
  released: 'Kuryer buyurtmadan olindi',
  releaseFailed: "Kuryerni bo'shatib bo'lmadi",
  redispatched: ' ta yaqin kuryerga yuborildi',
  redispatchFailed: "Qayta tarqatib bo'lmadi",
} as const;

export const NO_COURIER_CANDIDATES_TEXT = "Hozir joylashuvi ma'lum bo'lgan bo'sh kuryer yo'q.";

const hasContact = (contact: { name: string | null; phone: string | null }) =>
  (contact.name ?? '') !== '' || (contact.phone ?? '') !== '';

/** The order's people, then its food or its parcel. */
function OrderSections({ order }: { readonly order: DeliveryOrderDetail }) {
  const sender = order.parcel.sender;
  const recipient = order.parcel.recipient;
  return (
    <>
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
    </>
  );
}

const DELIVERY_INSPECTOR: InspectorKind<DeliveryOrderDetail, Courier> = {
  root: DELIVERY_ORDER_ROOT,
  polling: DELIVERY_ORDER_POLLING,
  fetch: getDeliveryOrder,
  dashboardRoot: DELIVERY_DASHBOARD_ROOT,
  frame: {
    label: 'Buyurtma tafsilotlari',
    eyebrow: 'BUYURTMA NAZORATI',
    failedText: "Buyurtmani ochib bo'lmadi",
  },
  statusLabels: DELIVERY_STATUS_LABELS,
  hero: (order) => ({ title: deliveryOrderTitle(order) }),
  commands: {
    assign: assignDeliveryOrder,
    release: releaseDeliveryOrder,
    vehicleOf: (order) => order.courier?.id ?? null,
    redispatch: async (id) => {
      const answer = await redispatchDeliveryOrder(id);
      return { detail: answer.order, notified: answer.notified };
    },
    releaseLabel: "Kuryerni bo'shatish",
    redispatchLabel: 'Yaqin kuryerlarga qayta yuborish',
    texts: DELIVERY_ACTION_TEXTS,
  },
  assignment: {
    className: 'delivery-assignment-box',
    title: 'Kuryer biriktirish',
    subtitle: "Eng yaqin bo'sh kuryerlar",
    selectLabel: 'Kuryerni tanlash',
    noCandidatesText: NO_COURIER_CANDIDATES_TEXT,
  },
  assigned: {
    className: 'delivery-current-courier',
    label: 'Kuryer',
    callLabel: "Kuryerga qo'ng'iroq",
    of: ({ courier }) =>
      courier && {
        person: courier,
        vehicleText: [courier.vehicle.make, courier.vehicle.model].filter(Boolean).join(' '),
        plateNumber: courier.vehicle.plateNumber,
      },
  },
  route: {
    dropoffHeading: 'YETKAZISH',
    pickupIcon: (order) => (order.restaurant ? <Store aria-hidden="true" size={12} /> : null),
    fact: (order) => order.fare.paymentMethod,
  },
  issues: { roleWord: 'Operator', update: updateDeliveryOrderIssue },
  eventsTitle: 'Harakatlar tarixi',
  sections: { afterRoute: ({ record }) => <OrderSections order={record} /> },
};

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
      kind={DELIVERY_INSPECTOR}
      id={orderId}
      vehicles={couriers}
      onClose={onClose}
    />
  );
}
