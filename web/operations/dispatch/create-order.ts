// The order the composer creates, built from its fields and sent under the draft's nonce for this
// content: a retry of the same order after an answer that never came gets back what the first
// attempt made instead of a second order. After such an answer, a corrected order for the same
// caller goes under the unanswered attempt's nonce too: the service makes the correction, or
// answers with the order the attempt made, and then no second order is made.
import { createDeliveryOrder, createTaxiTrip } from '../../service/endpoints';
import type {
  Caller,
  DeliveryOrderDetail,
  DispatchPoint,
  NewDeliveryOrder,
  NewTaxiTrip,
  ParcelSize,
  RoutePoint,
  TaxiTripDetail,
  TaxiVehicleClass,
} from '../../service/types';
import { refusedByService, type AttemptKeys } from '../../service/write-outcome';
import { CREATE_FAILED_TEXT, type DispatchKind, type DraftPoints } from './order-composer-model';

/** The composer's fields besides the caller and the route, as typed. */
export interface OrderFields {
  readonly vehicleClass: TaxiVehicleClass;
  readonly passengers: string;
  readonly parcelSize: ParcelSize;
  readonly parcelDescription: string;
  readonly sender: { readonly name: string; readonly phone: string };
  readonly recipientName: string;
  readonly recipientPhone: string;
}

export async function createDispatchOrder(
  kind: DispatchKind,
  caller: Caller,
  points: DraftPoints,
  fields: OrderFields,
  attempts: AttemptKeys,
): Promise<{ id: string; code: string }> {
  const pickup = points.pickup;
  if (!pickup) throw new Error(CREATE_FAILED_TEXT);
  if (kind === 'taxi') {
    const trip: Omit<NewTaxiTrip, 'clientNonce'> = {
      callerPhone: caller.phone,
      pickup,
      ...(points.dropoff ? { dropoff: points.dropoff } : {}),
      vehicleClass: fields.vehicleClass,
      // An emptied field is no count at all, not zero passengers: the service's default holds.
      ...(fields.passengers.trim() !== '' ? { passengerCount: Number(fields.passengers) } : {}),
      contactPhone: caller.phone,
      allowOffers: true,
    };
    return sendOnce(
      attempts,
      caller,
      trip,
      (clientNonce) => createTaxiTrip({ ...trip, clientNonce }),
      (made) => sameTrip(made, trip),
    );
  }
  const dropoff = points.dropoff;
  if (!dropoff) throw new Error(CREATE_FAILED_TEXT);
  const description = fields.parcelDescription.trim();
  const order: Omit<NewDeliveryOrder, 'clientNonce'> = {
    callerPhone: caller.phone,
    pickup,
    dropoff,
    parcelSize: fields.parcelSize,
    ...(description !== '' ? { parcelDescription: description } : {}),
    senderName: fields.sender.name.trim() || caller.displayName,
    senderPhone: fields.sender.phone.trim() || caller.phone,
    recipientName: fields.recipientName.trim(),
    recipientPhone: fields.recipientPhone.trim(),
    allowOffers: true,
  };
  return sendOnce(
    attempts,
    caller,
    order,
    (clientNonce) => createDeliveryOrder({ ...order, clientNonce }),
    (made) => sameDelivery(made, order),
  );
}

/**
 * The order an earlier attempt made, whose answer was lost, came back for a corrected order: the
 * first version was placed, and the correction was not.
 */
export class EarlierOrderPlaced extends Error {
  constructor(readonly order: { readonly id: string; readonly code: string }) {
    super('EARLIER_ORDER_PLACED');
    this.name = 'EarlierOrderPlaced';
  }
}

async function sendOnce<T extends { id: string; code: string }>(
  attempts: AttemptKeys,
  caller: Caller,
  content: object,
  send: (clientNonce: string) => Promise<T>,
  madeFrom: (made: T) => boolean,
): Promise<T> {
  // One caller's orders are one family: an order for another caller is no correction.
  const family = caller.phone;
  const nonce = attempts.sendingKey(content, family);
  const own = attempts.owns(content, nonce);
  let made: T;
  try {
    made = await send(nonce);
  } catch (failure) {
    // A refusal of the content's own attempt says nothing was made; one of a correction sent
    // under an unanswered attempt's nonce says nothing about that attempt.
    if (!refusedByService(failure)) attempts.unsettle(nonce, family);
    else if (own) attempts.settle(family);
    throw failure;
  }
  attempts.settle(family);
  if (!own && !madeFrom(made)) throw new EarlierOrderPlaced(made);
  return made;
}

const COORDINATE_DECIMALS = 6;

/** A point as compared: where it is and its address, in the service's spacing or the client's. */
function pointKey(point: Pick<DispatchPoint | RoutePoint, 'lat' | 'lng' | 'address'> | null) {
  if (point === null) return null;
  return [
    point.lat.toFixed(COORDINATE_DECIMALS),
    point.lng.toFixed(COORDINATE_DECIMALS),
    point.address.trim().replace(/\s+/g, ' '),
  ];
}

const digits = (phone: string | null | undefined) => (phone ?? '').replace(/\D/g, '');
const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** Whether the service's trip was made from this trip, not from an earlier version of it. */
function sameTrip(made: TaxiTripDetail, trip: Omit<NewTaxiTrip, 'clientNonce'>): boolean {
  return same(
    [
      made.vehicleClass,
      made.passengerCount ?? 1,
      pointKey(made.route.pickup),
      pointKey(made.route.dropoff),
    ],
    [
      trip.vehicleClass ?? 'ECONOMY',
      trip.passengerCount ?? 1,
      pointKey(trip.pickup),
      pointKey(trip.dropoff ?? null),
    ],
  );
}

/** Whether the service's order was made from this order, not from an earlier version of it. */
function sameDelivery(
  made: DeliveryOrderDetail,
  order: Omit<NewDeliveryOrder, 'clientNonce'>,
): boolean {
  const { parcel } = made;
  return same(
    [
      pointKey(made.route.pickup),
      pointKey(made.route.dropoff),
      parcel.size ?? 'SMALL',
      (parcel.description ?? '').trim(),
      (parcel.sender.name ?? '').trim(),
      digits(parcel.sender.phone),
      (parcel.recipient.name ?? '').trim(),
      digits(parcel.recipient.phone),
    ],
    [
      pointKey(order.pickup),
      pointKey(order.dropoff),
      order.parcelSize ?? 'SMALL',
      order.parcelDescription ?? '',
      order.senderName ?? '',
      digits(order.senderPhone),
      order.recipientName,
      digits(order.recipientPhone),
    ],
  );
}
