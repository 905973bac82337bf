// Past 500 lines as a test fixture: the seeded callers and places sit beside the desk routes.
// The stand-in's dispatcher desk: callers found by phone, the dispatchers' saved places, and trips
// and delivery orders created on a caller's behalf. Creations are deduplicated by `clientNonce`,
// as the service does, and a control knob commits a creation but loses its answer.

import { z } from 'zod';
import { failure, ok, type Reply, type Route } from './api';
import type { ControlContext } from './control-routes';
import {
  DispatchPointSchema,
  NewDeliveryOrderSchema,
  NewTaxiTripSchema,
  type CallerSchema,
  type DispatcherPlaceSchema,
} from '../../web/service/types';

type CallerJson = z.input<typeof CallerSchema>;
type PlaceJson = z.input<typeof DispatcherPlaceSchema>;

// The composer sends the label a point was chosen by; the service keeps it as the point's title.
const TitledPointSchema = DispatchPointSchema.extend({ title: z.string().max(200).optional() });
const NewTripSchema = NewTaxiTripSchema.extend({
  pickup: TitledPointSchema,
  dropoff: TitledPointSchema.optional(),
});
const NewOrderSchema = NewDeliveryOrderSchema.extend({
  pickup: TitledPointSchema,
  dropoff: TitledPointSchema,
});
type NewTrip = z.infer<typeof NewTripSchema>;
type NewOrder = z.infer<typeof NewOrderSchema>;
type TitledPoint = z.infer<typeof TitledPointSchema>;

const SEED_TIME = Date.parse('2025-01-15T09:00:00Z');
const at = (minutes: number) => new Date(SEED_TIME + minutes * 60_000).toISOString();

const DISPATCHER = {
  id: 'u-aziz',
  displayName: 'Aziz Karimov',
  username: 'aziz',
  phone: '+998901112233',
};

interface Spot {
  readonly label: string | null;
  readonly address: string;
  readonly lat: number;
  readonly lng: number;
}

const TASHKENT_SPOTS: readonly Spot[] = [
  { label: 'Uy', address: 'Chilonzor 9-kvartal, 12-uy, Toshkent', lat: 41.2856, lng: 69.2034 },
  {
    label: 'Ish',
    address: "Amir Temur ko'chasi 108, Yunusobod, Toshkent",
    lat: 41.3389,
    lng: 69.2858,
  },
  { label: null, address: 'Chorsu bozori, Olmazor tumani, Toshkent', lat: 41.3262, lng: 69.2348 },
  {
    label: 'Onamnikida',
    address: 'Qoraqamish 2/1, 5-uy, Olmazor, Toshkent',
    lat: 41.3412,
    lng: 69.2069,
  },
  {
    label: null,
    address: 'Mustaqillik maydoni, Shayxontohur, Toshkent',
    lat: 41.3111,
    lng: 69.2797,
  },
  {
    label: 'Sport zal',
    address: "Bunyodkor shoh ko'chasi 3, Toshkent",
    lat: 41.2926,
    lng: 69.2208,
  },
  {
    label: null,
    address: "Toshkent shahar temir yo'l vokzali, Mirobod, Toshkent",
    lat: 41.2919,
    lng: 69.2867,
  },
  {
    label: "Bolalar bog'chasi",
    address: "Yakkasaroy, Shota Rustaveli ko'chasi 41",
    lat: 41.2895,
    lng: 69.2619,
  },
  {
    label: null,
    address: "Samarqand Darvoza savdo markazi, Qoratosh ko'chasi 5A",
    lat: 41.3168,
    lng: 69.2301,
  },
  { label: 'Dacha', address: "Qibray tumani, Bo'ston mahallasi 17", lat: 41.3905, lng: 69.4624 },
];

function location(spot: Spot, index: number): CallerJson['locations'][number] {
  return {
    key: `loc-${index + 1}`,
    label: spot.label,
    address: spot.address,
    lat: spot.lat,
    lng: spot.lng,
    placeId: index % 2 === 0 ? `place-${index + 1}` : null,
    source: spot.label === null ? 'TRIP_HISTORY' : 'SAVED_ADDRESS',
    useCount: 12 - index,
    lastUsedAt: at(-60 * (index + 1)),
    kinds: index % 3 === 0 ? ['RIDE', 'DELIVERY'] : ['RIDE'],
  };
}

const STATUSES = [
  'COMPLETED',
  'CANCELLED',
  'COMPLETED',
  'NO_SHOW',
  'COMPLETED',
  'EXPIRED',
  'COMPLETED',
  'COMPLETED',
] as const;

function recentOrders(prefix: string, count: number): CallerJson['recentOrders'] {
  return Array.from({ length: count }, (_, index) => {
    const from = TASHKENT_SPOTS[index % TASHKENT_SPOTS.length] as Spot;
    const to = TASHKENT_SPOTS[(index + 3) % TASHKENT_SPOTS.length] as Spot;
    return {
      id: `${prefix}-order-${index + 1}`,
      code: `${index % 2 === 0 ? 'TX' : 'DL'}-${4810 + index}`,
      kind: index % 2 === 0 ? 'RIDE' : 'DELIVERY',
      status: STATUSES[index % STATUSES.length] ?? 'COMPLETED',
      pickupAddress: from.address,
      dropoffAddress: index === 2 ? null : to.address,
      createdAt: at(-1440 * (index + 1)),
    };
  });
}

function seedCallers(): CallerJson[] {
  return [
    {
      id: 'u-dilnoza',
      displayName: 'Dilnoza Yusupova',
      username: 'dilnoza_y',
      phone: '998901234567',
      avatarUrl: null,
      orderCount: 14,
      recentOrders: recentOrders('dilnoza', 8),
      locations: TASHKENT_SPOTS.map(location),
    },
    {
      id: 'u-sardor',
      displayName: 'Sardor Rashidov',
      username: null,
      phone: '998935554433',
      avatarUrl: null,
      orderCount: 2,
      recentOrders: recentOrders('sardor', 2),
      locations: TASHKENT_SPOTS.slice(2, 4).map(location),
    },
    {
      id: 'u-malika',
      displayName: 'Malika Ergasheva',
      username: 'malika',
      phone: '998901234500',
      avatarUrl: null,
      orderCount: 0,
      recentOrders: [],
      locations: [],
    },
  ];
}

function seedPlaces(): PlaceJson[] {
  const place = (id: string, name: string, spot: Spot, useCount: number): PlaceJson => ({
    id,
    name,
    address: spot.address,
    lat: spot.lat,
    lng: spot.lng,
    placeId: null,
    useCount,
    lastUsedAt: at(-30),
    createdAt: at(-100_000),
    updatedAt: at(-30),
  });
  return [
    place('place-chorsu', 'Chorsu bozori', TASHKENT_SPOTS[2] as Spot, 41),
    place('place-vokzal', "Temir yo'l vokzali", TASHKENT_SPOTS[6] as Spot, 23),
    place('place-samarqand-darvoza', 'Samarqand Darvoza', TASHKENT_SPOTS[8] as Spot, 9),
  ];
}

/** How the next creations end after they are committed. */
export type LostAnswer = '500' | 'drop';

interface Created {
  readonly id: string;
  readonly code: string;
  readonly nonce: string | null;
  readonly body: NewTrip | NewOrder;
  readonly json: Record<string, unknown>;
}

export class DispatchBook {
  readonly callers = seedCallers();
  places = seedPlaces();
  readonly trips: Created[] = [];
  readonly orders: Created[] = [];
  lostAnswers: { mode: LostAnswer; left: number } | null = null;
  private sequence = 0;

  nextId(prefix: string): string {
    this.sequence += 1;
    return `${prefix}-${Date.now().toString(36)}-${this.sequence}`;
  }

  /** The answer of a committed creation, unless a knob loses it. */
  answer(created: Created): Reply {
    const lost = this.lostAnswers;
    if (lost && lost.left > 0) {
      lost.left -= 1;
      if (lost.left === 0) this.lostAnswers = null;
      if (lost.mode === 'drop') return { status: 0, drop: true };
      return failure(500, 'Ichki xatolik', 'INTERNAL');
    }
    return ok(created.json, 201);
  }
}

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
