// The dispatcher desk's routes over the DispatchBook (dispatch.ts): callers by phone, saved
// places, and trips and orders created for a caller, with the control knob that loses an answer.
import { z } from 'zod';
import { failure, ok, type Reply } from './reply';
import type { Route } from './route';
import type { ControlContext } from './control-context';
import {
  DISPATCHER,
  DispatchBook,
  NewOrderSchema,
  NewTripSchema,
  TitledPointSchema,
  type CallerJson,
  type Created,
  type LostAnswer,
  type NewOrder,
  type NewTrip,
  type PlaceJson,
  type TitledPoint,
} from './dispatch';

function callerByPhone(book: DispatchBook, phone: string): CallerJson | undefined {
  const digits = phone.replace(/\D/g, '');
  return book.callers.find((caller) => caller.phone === digits);
}

function routePoint(point: TitledPoint) {
  return { lat: point.lat, lng: point.lng, address: point.address, note: point.note ?? null };
}

function roughDistance(from: TitledPoint, to: TitledPoint | undefined): number {
  if (!to) return 0;
  const dLat = (to.lat - from.lat) * 111_000;
  const dLng = (to.lng - from.lng) * 83_000;
  return Math.round(Math.hypot(dLat, dLng) * 1.3);
}

const TIMELINE = {
  assignedAt: null,
  arrivedAt: null,
  startedAt: null,
  completedAt: null,
  cancelledAt: null,
};

function tripJson(id: string, code: string, trip: NewTrip, caller: CallerJson | undefined) {
  const distanceM = roughDistance(trip.pickup, trip.dropoff);
  const created = new Date().toISOString();
  return {
    id,
    code,
    status: 'SEARCHING',
    source: 'DISPATCHER',
    dispatchMode: 'BROADCAST',
    vehicleClass: trip.vehicleClass ?? 'ECONOMY',
    passengerCount: trip.passengerCount ?? 1,
    route: {
      pickup: routePoint(trip.pickup),
      dropoff: trip.dropoff ? routePoint(trip.dropoff) : null,
      distanceM,
      durationS: Math.round(distanceM / 7),
    },
    fare: {
      baseTiyin: 800_000,
      distanceTiyin: Math.round(distanceM * 2.5) * 100,
      timeTiyin: 0,
      surchargeTiyin: 0,
      quotedTiyin: 800_000 + Math.round(distanceM * 2.5) * 100,
      finalTiyin: null,
      cancellationFeeTiyin: 0,
      currency: 'UZS',
      paymentMethod: 'CASH',
    },
    deposit: { amountTiyin: null, capturedTiyin: null, status: null },
    customer: {
      id: caller?.id ?? 'u-guest',
      displayName: caller?.displayName ?? 'Mijoz',
      username: caller?.username ?? null,
      phone: trip.callerPhone,
      contactPhone: trip.contactPhone ?? null,
      avatarUrl: null,
    },
    createdByDispatcher: DISPATCHER,
    driver: null,
    offerSummary: { active: 0, total: 0, lowestTiyin: null },
    cancellation: { by: null, reasonId: null, note: null },
    issueSummary: { open: 0, total: 0, latestReason: null },
    timeline: { scheduledAt: null, expiresAt: null, ...TIMELINE },
    actions: ['ASSIGN', 'CANCEL'],
    createdAt: created,
    updatedAt: created,
    offers: [],
    events: [],
    reviews: [],
    issues: [],
  };
}

function orderJson(id: string, code: string, order: NewOrder, caller: CallerJson | undefined) {
  const distanceM = roughDistance(order.pickup, order.dropoff);
  const created = new Date().toISOString();
  return {
    id,
    code,
    status: 'SEARCHING',
    source: 'DISPATCHER',
    origin: { type: 'DISPATCHER', id: null, label: null },
    route: {
      pickup: routePoint(order.pickup),
      dropoff: routePoint(order.dropoff),
      distanceM,
      durationS: Math.round(distanceM / 6),
    },
    parcel: {
      size: order.parcelSize ?? 'SMALL',
      description: order.parcelDescription ?? null,
      weightG: null,
      declaredValueTiyin: null,
      sender: { name: order.senderName ?? null, phone: order.senderPhone ?? null },
      recipient: { name: order.recipientName, phone: order.recipientPhone },
    },
    fare: {
      quotedTiyin: 1_200_000 + Math.round(distanceM * 2) * 100,
      finalTiyin: null,
      currency: 'UZS',
      paymentMethod: 'CASH',
    },
    orderer: {
      id: caller?.id ?? 'u-guest',
      displayName: caller?.displayName ?? 'Mijoz',
      username: caller?.username ?? null,
      phone: order.callerPhone,
      avatarUrl: null,
    },
    createdByDispatcher: DISPATCHER,
    courier: null,
    restaurant: null,
    issueSummary: { open: 0, total: 0, latestReason: null },
    timeline: TIMELINE,
    actions: ['ASSIGN'],
    createdAt: created,
    updatedAt: created,
    food: null,
    events: [],
    reviews: [],
    issues: [],
  };
}

const INVALID = (error: z.ZodError) =>
  failure(
    400,
    "Buyurtma ma'lumotlari noto'g'ri",
    'VALIDATION_FAILED',
    error.issues.map((issue) => `${issue.path.join('.')}: ${issue.message}`),
  );

function create<T extends NewTrip | NewOrder>(
  book: DispatchBook,
  records: Created[],
  prefix: string,
  body: T,
  json: (id: string, code: string, body: T, caller: CallerJson | undefined) => object,
): Reply {
  const nonce = body.clientNonce ?? null;
  const repeated = nonce === null ? undefined : records.find((record) => record.nonce === nonce);
  // A repeat of a creation the service already holds answers that record, not a second one.
  if (repeated) return ok(repeated.json, 200);
  const id = book.nextId(prefix.toLowerCase());
  const code = `${prefix}-${5100 + records.length + 1}`;
  const record: Created = {
    id,
    code,
    nonce,
    body,
    json: json(id, code, body, callerByPhone(book, body.callerPhone)) as Record<string, unknown>,
  };
  records.push(record);
  return book.answer(record);
}

export const DISPATCH_ROUTES: readonly Route[] = [
  {
    method: 'GET',
    pattern: '/operations/dispatcher/callers',
    handle: ({ world, query }) => {
      const digits = (query.get('phone') ?? '').replace(/\D/g, '');
      if (digits.length < 5) return ok([]);
      return ok(world.dispatch.callers.filter((caller) => caller.phone.includes(digits)));
    },
  },
  {
    method: 'GET',
    pattern: '/operations/dispatcher/places',
    handle: ({ world, query }) => {
      const search = (query.get('search') ?? '').trim().toLocaleLowerCase('uz');
      return ok(
        world.dispatch.places.filter(
          (place) =>
            search === '' ||
            place.name.toLocaleLowerCase('uz').includes(search) ||
            place.address.toLocaleLowerCase('uz').includes(search),
        ),
      );
    },
  },
  {
    method: 'POST',
    pattern: '/operations/dispatcher/places',
    handle: ({ world, body }) => {
      const parsed = z
        .object({
          name: z.string().trim().min(1).max(80),
          point: TitledPointSchema,
          placeId: z.string().optional(),
        })
        .safeParse(body);
      if (!parsed.success) return INVALID(parsed.error);
      const { name, point, placeId } = parsed.data;
      const created = new Date().toISOString();
      const place: PlaceJson = {
        id: world.dispatch.nextId('place'),
        name,
        address: point.address,
        lat: point.lat,
        lng: point.lng,
        placeId: placeId ?? point.placeId ?? null,
        useCount: 0,
        lastUsedAt: null,
        createdAt: created,
        updatedAt: created,
      };
      world.dispatch.places.unshift(place);
      return ok(place, 201);
    },
  },
  {
    method: 'DELETE',
    pattern: '/operations/dispatcher/places/:placeId',
    handle: ({ world, params }) => {
      const id = params.placeId ?? '';
      const before = world.dispatch.places.length;
      world.dispatch.places = world.dispatch.places.filter((place) => place.id !== id);
      if (world.dispatch.places.length === before) {
        return failure(404, 'Joy topilmadi', 'NOT_FOUND');
      }
      return ok({ id });
    },
  },
  {
    method: 'POST',
    pattern: '/operations/taxi/trips',
    handle: ({ world, body }) => {
      const parsed = NewTripSchema.safeParse(body);
      if (!parsed.success) return INVALID(parsed.error);
      return create(world.dispatch, world.dispatch.trips, 'TX', parsed.data, tripJson);
    },
  },
  {
    method: 'POST',
    pattern: '/operations/delivery/orders',
    handle: ({ world, body }) => {
      const parsed = NewOrderSchema.safeParse(body);
      if (!parsed.success) return INVALID(parsed.error);
      return create(world.dispatch, world.dispatch.orders, 'DL', parsed.data, orderJson);
    },
  },
];

export const DISPATCH_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/dispatch/lose-answers',
    handle: ({ stand, input }: ControlContext): Reply => {
      const mode: LostAnswer = input.mode === 'drop' ? 'drop' : '500';
      const times = typeof input.times === 'number' ? input.times : 1;
      stand.world.dispatch.lostAnswers = { mode, left: times };
      return ok({ mode, times });
    },
  },
  {
    method: 'GET',
    path: '/dispatch/records',
    handle: ({ stand }: ControlContext): Reply => {
      const summary = (records: Created[]) =>
        records.map(({ id, code, nonce, body }) => ({ id, code, nonce, body }));
      return ok({
        trips: summary(stand.world.dispatch.trips),
        orders: summary(stand.world.dispatch.orders),
        places: stand.world.dispatch.places.map((place) => place.name),
      });
    },
  },
];
