// The order the composer creates, built from its fields and sent under the draft's nonce for this
// content: a retry of the same order after an answer that never came gets back what the first
// attempt made instead of a second order.
import { createDeliveryOrder, createTaxiTrip } from '../../service/endpoints';
import type {
  Caller,
  NewDeliveryOrder,
  NewTaxiTrip,
  ParcelSize,
  TaxiVehicleClass,
} from '../../service/types';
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
  nonceFor: (order: object) => string,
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
    return createTaxiTrip({ ...trip, clientNonce: nonceFor(trip) });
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
  return createDeliveryOrder({ ...order, clientNonce: nonceFor(order) });
}
