// The stand-in's dispatcher desk: callers found by phone, the dispatchers' saved places, and trips
// and delivery orders created on a caller's behalf. Creations are deduplicated by `clientNonce`,
// as the service does, and a control knob commits a creation but loses its answer. The routes
// are in dispatch-routes.ts.

import { z } from 'zod';
import { failure, ok, type Reply } from './reply';

import {
  DispatchPointSchema,
  NewDeliveryOrderSchema,
  NewTaxiTripSchema,
  type CallerSchema,
  type DispatcherPlaceSchema,
} from '../../web/service/types';

export type CallerJson = z.input<typeof CallerSchema>;
export type PlaceJson = z.input<typeof DispatcherPlaceSchema>;

// The composer sends the label a point was chosen by; the service keeps it as the point's title.
export const TitledPointSchema = DispatchPointSchema.extend({
  title: z.string().max(200).optional(),
});
export const NewTripSchema = NewTaxiTripSchema.extend({
  pickup: TitledPointSchema,
  dropoff: TitledPointSchema.optional(),
});
export const NewOrderSchema = NewDeliveryOrderSchema.extend({
  pickup: TitledPointSchema,
  dropoff: TitledPointSchema,
});
export type NewTrip = z.infer<typeof NewTripSchema>;
export type NewOrder = z.infer<typeof NewOrderSchema>;
export type TitledPoint = z.infer<typeof TitledPointSchema>;

const SEED_TIME = Date.parse('2025-01-15T09:00:00Z');
const at = (minutes: number) => new Date(SEED_TIME + minutes * 60_000).toISOString();

export const DISPATCHER = {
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

export interface Created {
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
