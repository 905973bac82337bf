// Past 500 lines as a test fixture: the seeded couriers, drivers, orders and trips, read as a whole.
// The stand-in's delivery and taxi consoles: dashboards with filters, status, search and pages,
// order and trip details, and the dispatchers' actions, each answering the `actions` the new
// status allows. Control knobs move vehicles, flip availability, open issues and grow a large
// moving world for the benchmark. Records a dispatcher creates at the desk join the dashboards. The routes and
// knobs are in consoles-routes.ts.

import type { z } from 'zod';

import type { DispatchBook } from './dispatch';
import type {
  CourierSchema,
  DeliveryOrderDetailSchema,
  DispatchIssueSchema,
  DriverSchema,
  TaxiTripDetailSchema,
} from '../../web/service/types';

export type CourierJson = z.input<typeof CourierSchema>;
export type DriverJson = z.input<typeof DriverSchema>;
export type OrderJson = z.input<typeof DeliveryOrderDetailSchema>;
export type TripJson = z.input<typeof TaxiTripDetailSchema>;
export type IssueJson = z.input<typeof DispatchIssueSchema>;
export type Status = OrderJson['status'];
export type IssueStatus = IssueJson['status'];

export const PAGE_SIZE = 50;
export const LIVE: readonly Status[] = ['SEARCHING', 'ASSIGNED', 'ARRIVED', 'IN_PROGRESS'];
export const ENDED: readonly Status[] = ['COMPLETED', 'CANCELLED', 'EXPIRED', 'NO_SHOW'];
export const ISSUE_STATUSES: readonly IssueStatus[] = [
  'PENDING',
  'UNDER_REVIEW',
  'RESOLVED',
  'DISMISSED',
];
const METRES_PER_DEGREE = (6_371_000 * Math.PI) / 180;

const minutesAgo = (minutes: number) => new Date(Date.now() - minutes * 60_000).toISOString();

interface Place {
  readonly address: string;
  readonly lat: number;
  readonly lng: number;
}

const PLACES: readonly Place[] = [
  { address: 'Chorsu bozori, Olmazor tumani', lat: 41.3262, lng: 69.2348 },
  { address: "Amir Temur ko'chasi 108, Yunusobod", lat: 41.3389, lng: 69.2858 },
  { address: "Temir yo'l vokzali, Mirobod tumani", lat: 41.2919, lng: 69.2867 },
  { address: 'Chilonzor 9-kvartal, 12-uy', lat: 41.2856, lng: 69.2034 },
  { address: 'Mustaqillik maydoni, Shayxontohur', lat: 41.3111, lng: 69.2797 },
  { address: "Samarqand Darvoza, Qoratosh ko'chasi 5A", lat: 41.3168, lng: 69.2301 },
  { address: "Bunyodkor shoh ko'chasi 3", lat: 41.2926, lng: 69.2208 },
  { address: 'Qoraqamish 2/1, 5-uy, Olmazor', lat: 41.3412, lng: 69.2069 },
  { address: "Yakkasaroy, Shota Rustaveli ko'chasi 41", lat: 41.2895, lng: 69.2619 },
  { address: "Sergeli, Yangi Sergeli ko'chasi 14", lat: 41.2257, lng: 69.2189 },
];

const place = (index: number) => PLACES[index % PLACES.length] as Place;
const point = (at: Place, note: string | null = null) => ({ ...at, note });

/** A position `metres` north of `from`. */
export function northOf(from: { lat: number; lng: number }, metres: number) {
  return { lat: from.lat + metres / METRES_PER_DEGREE, lng: from.lng };
}

export function position(at: { lat: number; lng: number }, headingDeg: number | null = null) {
  return { lat: at.lat, lng: at.lng, headingDeg, at: Date.now() };
}

const DISPATCHER = {
  id: 'u-aziz',
  displayName: 'Aziz Karimov',
  username: 'aziz',
  phone: '+998901112233',
};

interface CourierSeed {
  readonly id: string;
  readonly name: string;
  readonly phone: string | null;
  readonly plate: string | null;
  readonly vehicleClass: string;
  readonly make: string | null;
  readonly model: string | null;
  readonly at: { lat: number; lng: number } | null;
  readonly available: boolean;
  readonly rating: number | null;
}

function courierJson(seed: CourierSeed): CourierJson {
  return {
    id: seed.id,
    userId: `u-${seed.id}`,
    displayName: seed.name,
    username: null,
    phone: seed.phone,
    avatarUrl: null,
    vehicleClass: seed.vehicleClass,
    vehicle: { make: seed.make, model: seed.model, color: 'Oq', plateNumber: seed.plate },
    rating: seed.rating,
    isOnline: true,
    isAvailable: seed.available,
    lastPingAt: minutesAgo(1),
    location: seed.at ? position(seed.at) : null,
    activeOrder: null,
    distanceToNearestOrderM: null,
  };
}

function driverJson(seed: CourierSeed, tripCount: number): DriverJson {
  const courier = courierJson(seed);
  return {
    id: courier.id,
    userId: courier.userId,
    displayName: courier.displayName,
    username: null,
    phone: courier.phone,
    avatarUrl: null,
    verificationStatus: 'VERIFIED',
    vehicleClass: seed.vehicleClass,
    vehicle: {
      make: seed.make,
      model: seed.model,
      color: 'Oq',
      year: 2021,
      plateNumber: seed.plate,
    },
    rating: seed.rating,
    tripCount,
    cancelCount: 1,
    isOnline: true,
    isAvailable: seed.available,
    onlineSince: minutesAgo(90),
    lastPingAt: minutesAgo(1),
    location: seed.at ? position(seed.at, 90) : null,
    activeTrip: null,
    distanceToNearestTripM: null,
  };
}

const CHORSU = place(0);

const COURIERS: readonly CourierSeed[] = [
  {
    id: 'courier-ali',
    name: 'Ali',
    phone: '+998 90 123-45-67',
    plate: '01A123BC',
    vehicleClass: 'MOTORBIKE',
    make: 'Honda',
    model: 'Dio',
    at: northOf(CHORSU, 850),
    available: true,
    rating: 4.9,
  },
  {
    id: 'courier-bekzod',
    name: 'Bekzod Tursunov',
    phone: '998935550011',
    plate: '01B456CD',
    vehicleClass: 'ECONOMY',
    make: 'Chevrolet',
    model: 'Spark',
    at: northOf(CHORSU, 1400),
    available: true,
    rating: 4.7,
  },
  {
    id: 'courier-jasur',
    name: 'Jasur Qodirov',
    phone: '998977771122',
    plate: null,
    vehicleClass: 'BICYCLE',
    make: null,
    model: null,
    at: northOf(place(1), 300),
    available: true,
    rating: null,
  },
  {
    id: 'courier-nodira',
    name: 'Nodira Ahmedova',
    phone: '998901234001',
    plate: '10C789DE',
    vehicleClass: 'ECONOMY',
    make: 'Chevrolet',
    model: 'Cobalt',
    at: northOf(place(2), 600),
    available: false,
    rating: 4.8,
  },
  {
    id: 'courier-sherzod',
    name: 'Sherzod Islomov',
    phone: null,
    plate: '01D321FG',
    vehicleClass: 'CARGO',
    make: 'Damas',
    model: null,
    at: null,
    available: true,
    rating: 4.5,
  },
];

const DRIVERS: readonly CourierSeed[] = [
  {
    id: 'driver-rustam',
    name: 'Rustam Nazarov',
    phone: '998901110022',
    plate: '01A777AA',
    vehicleClass: 'ECONOMY',
    make: 'Chevrolet',
    model: 'Cobalt',
    at: northOf(place(4), 500),
    available: true,
    rating: 4.9,
  },
  {
    id: 'driver-dilshod',
    name: 'Dilshod Karimov',
    phone: '998935551234',
    plate: '01B888BB',
    vehicleClass: 'COMFORT',
    make: 'Chevrolet',
    model: 'Malibu',
    at: northOf(place(4), 1200),
    available: true,
    rating: 4.6,
  },
  {
    id: 'driver-otabek',
    name: 'Otabek Rahimov',
    phone: '998997654321',
    plate: '10M555MM',
    vehicleClass: 'ECONOMY',
    make: 'Chevrolet',
    model: 'Nexia',
    at: northOf(place(3), 700),
    available: false,
    rating: 4.8,
  },
  {
    id: 'driver-sanjar',
    name: 'Sanjar Aliyev',
    phone: '998909998877',
    plate: '01C333CC',
    vehicleClass: 'MINIVAN',
    make: 'Kia',
    model: 'Carnival',
    at: northOf(place(8), 900),
    available: true,
    rating: null,
  },
];

export function issue(
  id: string,
  targetType: 'TRIP' | 'FOOD_ORDER',
  reason: string,
  description: string | null,
): IssueJson {
  return {
    id,
    targetType,
    reason,
    description,
    status: 'PENDING',
    reporter: { id: 'u-dilnoza', displayName: 'Dilnoza Yusupova', phone: '998901234567' },
    reviewerNotes: null,
    createdAt: minutesAgo(12),
    updatedAt: minutesAgo(12),
  };
}

export function summaryOf(issues: readonly IssueJson[]) {
  const open = issues.filter((each) => each.status === 'PENDING' || each.status === 'UNDER_REVIEW');
  return {
    open: open.length,
    total: issues.length,
    latestReason: issues.at(-1)?.reason ?? null,
  };
}

export function event(status: Status, actorRole: string, minutes: number) {
  return {
    id: `event-${status.toLowerCase()}-${minutes}-${Math.random().toString(36).slice(2, 8)}`,
    status,
    actorRole,
    lat: null,
    lng: null,
    meta: null,
    createdAt: minutesAgo(minutes),
  };
}

export function deliveryActions(order: OrderJson): OrderJson['actions'] {
  switch (order.status) {
    case 'SEARCHING':
      return ['ASSIGN', 'REDISPATCH'];
    case 'ASSIGNED':
    case 'ARRIVED':
      return ['RELEASE'];
    case 'IN_PROGRESS':
    case 'COMPLETED':
    case 'CANCELLED':
    case 'EXPIRED':
    case 'NO_SHOW':
      return [];
  }
}

export function taxiActions(trip: TripJson): TripJson['actions'] {
  switch (trip.status) {
    case 'SEARCHING':
      return ['ASSIGN', 'REDISPATCH', 'CANCEL'];
    case 'ASSIGNED':
      return ['RELEASE', 'ARRIVE', 'CANCEL'];
    case 'ARRIVED':
      return ['START', 'NO_SHOW', 'CANCEL'];
    case 'IN_PROGRESS':
      return ['COMPLETE'];
    case 'COMPLETED':
    case 'CANCELLED':
    case 'EXPIRED':
    case 'NO_SHOW':
      return [];
  }
}

interface OrderSeed {
  readonly code: string;
  readonly status: Status;
  readonly from: number;
  readonly to: number | null;
  readonly restaurant?: string;
  readonly courierId?: string;
  readonly issue?: string;
  readonly minutes: number;
}

const ORDER_SEEDS: readonly OrderSeed[] = [
  { code: 'DL-4821', status: 'SEARCHING', from: 0, to: 2, minutes: 6 },
  {
    code: 'DL-4822',
    status: 'SEARCHING',
    from: 1,
    to: 4,
    restaurant: 'Lavash Markazi',
    minutes: 9,
    issue: 'Buyurtma kechikmoqda',
  },
  {
    code: 'DL-4823',
    status: 'ASSIGNED',
    from: 5,
    to: 3,
    restaurant: 'Rayhon milliy taomlari',
    courierId: 'courier-nodira',
    minutes: 18,
  },
  { code: 'DL-4824', status: 'IN_PROGRESS', from: 6, to: 7, minutes: 31 },
  { code: 'DL-4825', status: 'COMPLETED', from: 8, to: 9, restaurant: 'Evos', minutes: 95 },
  { code: 'DL-4826', status: 'CANCELLED', from: 3, to: 0, minutes: 140 },
];

interface TripSeed {
  readonly code: string;
  readonly status: Status;
  readonly from: number;
  readonly to: number | null;
  readonly driverId?: string;
  readonly passengers: number | null;
  readonly offers?: number;
  readonly issue?: string;
  readonly minutes: number;
}

const TRIP_SEEDS: readonly TripSeed[] = [
  { code: 'TX-7301', status: 'SEARCHING', from: 4, to: 2, passengers: null, offers: 2, minutes: 3 },
  {
    code: 'TX-7302',
    status: 'ASSIGNED',
    from: 3,
    to: 9,
    driverId: 'driver-otabek',
    passengers: 2,
    minutes: 11,
    issue: 'Haydovchi telefonni olmayapti',
  },
  { code: 'TX-7303', status: 'SEARCHING', from: 7, to: null, passengers: 1, minutes: 5 },
  { code: 'TX-7304', status: 'COMPLETED', from: 1, to: 6, passengers: 3, minutes: 75 },
];

export class ConsoleBook {
  couriers: CourierJson[] = COURIERS.map(courierJson);
  drivers: DriverJson[] = DRIVERS.map((seed, index) => driverJson(seed, 120 + index * 37));
  orders: OrderJson[] = [];
  trips: TripJson[] = [];
  /** Every dashboard answer moves every vehicle a little (the benchmark's world). */
  drift = false;
  private adopted = new Set<string>();
  private sequence = 0;

  constructor() {
    this.orders = ORDER_SEEDS.map((seed, index) => this.seedOrder(seed, index));
    this.trips = TRIP_SEEDS.map((seed, index) => this.seedTrip(seed, index));
  }

  nextId(prefix: string): string {
    this.sequence += 1;
    return `${prefix}-${this.sequence}`;
  }

  private seedOrder(seed: OrderSeed, index: number): OrderJson {
    const from = place(seed.from);
    const to = seed.to === null ? null : place(seed.to);
    const distanceM = to
      ? Math.round(Math.hypot(to.lat - from.lat, to.lng - from.lng) * 95_000)
      : 0;
    const issues = seed.issue
      ? [issue(`issue-${seed.code}`, 'FOOD_ORDER', seed.issue, 'Mijoz 30 daqiqadan beri kutmoqda.')]
      : [];
    const food = seed.restaurant
      ? {
          note: null,
          totalTiyin: 8_600_000,
          items: [
            { id: `${seed.code}-1`, name: "Lavash go'shtli", quantity: 2, note: 'Achchiq emas' },
            { id: `${seed.code}-2`, name: 'Coca-Cola 1 l', quantity: 1, note: null },
            { id: `${seed.code}-3`, name: 'Kartoshka fri', quantity: 1, note: null },
          ],
        }
      : null;
    const order: OrderJson = {
      id: `order-${seed.code.toLowerCase()}`,
      code: seed.code,
      status: seed.status,
      source: seed.restaurant ? 'FOOD' : 'PARCEL',
      origin: { type: seed.restaurant ? 'RESTAURANT' : 'CUSTOMER', id: null, label: null },
      route: {
        pickup: point(from, index === 0 ? 'Bozorning shimoliy darvozasi' : null),
        dropoff: to ? point(to, null) : null,
        distanceM,
        durationS: Math.round(distanceM / 6),
      },
      parcel: {
        size: 'SMALL',
        description: seed.restaurant ? null : 'Hujjatlar papkasi',
        weightG: 800,
        declaredValueTiyin: null,
        sender: {
          name: seed.restaurant ? null : 'Malika Ergasheva',
          phone: seed.restaurant ? null : '998901234500',
        },
        recipient: { name: 'Sardor Rashidov', phone: '+998 93 555-44-33' },
      },
      fare: {
        quotedTiyin: 1_800_000 + index * 150_000,
        finalTiyin: null,
        currency: 'UZS',
        paymentMethod: 'CASH',
      },
      orderer: {
        id: 'u-dilnoza',
        displayName: 'Dilnoza Yusupova',
        username: 'dilnoza_y',
        phone: '998901234567',
        avatarUrl: null,
      },
      createdByDispatcher: index % 3 === 0 ? DISPATCHER : null,
      courier: null,
      restaurant: seed.restaurant
        ? {
            orderId: `food-${seed.code}`,
            code: `F-${700 + index}`,
            name: seed.restaurant,
            phone: '998712000000',
            address: from.address,
            status: 'READY',
          }
        : null,
      issueSummary: summaryOf(issues),
      timeline: {
        assignedAt: null,
        arrivedAt: null,
        startedAt: null,
        completedAt: null,
        cancelledAt: null,
      },
      actions: [],
      createdAt: minutesAgo(seed.minutes),
      updatedAt: minutesAgo(1),
      food,
      events: [event('SEARCHING', 'DISPATCHER', seed.minutes)],
      reviews:
        seed.status === 'COMPLETED'
          ? [
              {
                id: `review-${seed.code}`,
                by: 'Dilnoza Yusupova',
                stars: 5,
                comment: 'Tez yetkazildi, rahmat!',
                tags: [],
                createdAt: minutesAgo(60),
              },
            ]
          : [],
      issues,
    };
    if (seed.courierId) {
      const courier = this.couriers.find((each) => each.id === seed.courierId);
      if (courier) {
        courier.isAvailable = false;
        courier.activeOrder = { id: order.id, code: order.code, status: seed.status };
        order.courier = courier;
      }
    }
    if (seed.status !== 'SEARCHING')
      order.events.push(event(seed.status, 'COURIER', Math.max(1, seed.minutes - 5)));
    order.actions = deliveryActions(order);
    return order;
  }

  private seedTrip(seed: TripSeed, index: number): TripJson {
    const from = place(seed.from);
    const to = seed.to === null ? null : place(seed.to);
    const distanceM = to
      ? Math.round(Math.hypot(to.lat - from.lat, to.lng - from.lng) * 95_000)
      : 0;
    const issues = seed.issue ? [issue(`issue-${seed.code}`, 'TRIP', seed.issue, null)] : [];
    const offers = Array.from({ length: seed.offers ?? 0 }, (_, offer) => {
      const driver = this.drivers[offer + 1] as DriverJson;
      return {
        id: `offer-${seed.code}-${offer + 1}`,
        status: 'PENDING',
        priceTiyin: 2_400_000 + offer * 200_000,
        currency: 'UZS',
        etaSeconds: offer === 0 ? 61 : null,
        distanceM: offer === 0 ? 1200 : null,
        message: null,
        expiresAt: minutesAgo(-5),
        respondedAt: null,
        createdAt: minutesAgo(2),
        driver,
      };
    });
    const trip: TripJson = {
      id: `trip-${seed.code.toLowerCase()}`,
      code: seed.code,
      status: seed.status,
      source: 'DISPATCHER',
      dispatchMode: 'BROADCAST',
      vehicleClass: index % 2 === 0 ? 'ECONOMY' : 'COMFORT',
      passengerCount: seed.passengers,
      route: {
        pickup: point(from, null),
        dropoff: to ? point(to, "Kirish yo'lagi yonida") : null,
        distanceM,
        durationS: Math.round(distanceM / 8),
      },
      fare: {
        baseTiyin: 800_000,
        distanceTiyin: 1_450_000,
        timeTiyin: 300_000,
        surchargeTiyin: index === 1 ? 200_000 : 0,
        quotedTiyin: 2_550_000,
        finalTiyin: seed.status === 'COMPLETED' ? 2_700_000 : null,
        cancellationFeeTiyin: 0,
        currency: 'UZS',
        paymentMethod: index % 2 === 0 ? 'CASH' : 'CARD',
      },
      deposit: { amountTiyin: null, capturedTiyin: null, status: index % 2 === 0 ? null : 'HELD' },
      customer: {
        id: 'u-sardor',
        displayName: 'Sardor Rashidov',
        username: null,
        phone: '998935554433',
        contactPhone: index === 1 ? '998901234567' : null,
        avatarUrl: null,
      },
      createdByDispatcher: index % 2 === 0 ? DISPATCHER : null,
      driver: null,
      offerSummary: {
        active: offers.length,
        total: offers.length,
        lowestTiyin: offers[0]?.priceTiyin ?? null,
      },
      cancellation: { by: null, reasonId: null, note: null },
      issueSummary: summaryOf(issues),
      timeline: {
        scheduledAt: null,
        expiresAt: null,
        assignedAt: null,
        arrivedAt: null,
        startedAt: null,
        completedAt: null,
        cancelledAt: null,
      },
      actions: [],
      createdAt: minutesAgo(seed.minutes),
      updatedAt: minutesAgo(1),
      offers,
      events: [event('SEARCHING', 'DISPATCHER', seed.minutes)],
      reviews: [],
      issues,
    };
    if (seed.driverId) {
      const driver = this.drivers.find((each) => each.id === seed.driverId);
      if (driver) {
        driver.isAvailable = false;
        driver.activeTrip = { id: trip.id, code: trip.code, status: seed.status };
        trip.driver = driver;
      }
    }
    trip.actions = taxiActions(trip);
    return trip;
  }

  /** Takes in the records the dispatcher desk created since the last look. */
  adopt(dispatch: DispatchBook): void {
    for (const created of dispatch.orders) {
      if (this.adopted.has(created.id)) continue;
      this.adopted.add(created.id);
      const order = structuredClone(created.json) as OrderJson;
      order.actions = deliveryActions(order);
      this.orders.unshift(order);
    }
    for (const created of dispatch.trips) {
      if (this.adopted.has(created.id)) continue;
      this.adopted.add(created.id);
      const trip = structuredClone(created.json) as TripJson;
      trip.actions = taxiActions(trip);
      this.trips.unshift(trip);
    }
  }

  /** `count` more vehicles across Tashkent, each carrying an order or a trip. */
  grow(count: number, kinds: 'both' | 'delivery' | 'taxi' = 'both'): void {
    for (let index = 0; index < count; index += 1) {
      const courier = kinds === 'both' ? index % 2 === 0 : kinds === 'delivery';
      const at = place(index);
      const spot = {
        lat: at.lat + ((index * 37) % 200) / 10_000 - 0.01,
        lng: at.lng + ((index * 53) % 200) / 10_000 - 0.01,
      };
      const id = this.nextId(courier ? 'courier-fleet' : 'driver-fleet');
      const seed: CourierSeed = {
        id,
        name: `Kuryer ${index + 1}`,
        phone: `99890${String(1_000_000 + index).slice(-7)}`,
        plate: `01F${String(100 + (index % 900))}KA`,
        vehicleClass: 'ECONOMY',
        make: 'Chevrolet',
        model: 'Spark',
        at: spot,
        available: false,
        rating: 4.5,
      };
      if (courier) {
        const order = this.seedOrder(
          {
            code: `DL-${9000 + index}`,
            status: 'ASSIGNED',
            from: index,
            to: index + 3,
            minutes: 20,
          },
          index,
        );
        const courier = courierJson(seed);
        courier.activeOrder = { id: order.id, code: order.code, status: 'ASSIGNED' };
        order.courier = courier;
        order.actions = deliveryActions(order);
        this.couriers.push(courier);
        this.orders.push(order);
      } else {
        const trip = this.seedTrip(
          {
            code: `TX-${9000 + index}`,
            status: 'ASSIGNED',
            from: index,
            to: index + 2,
            passengers: 1,
            minutes: 20,
          },
          index,
        );
        const driver = driverJson({ ...seed, name: `Haydovchi ${index + 1}` }, 50);
        driver.activeTrip = { id: trip.id, code: trip.code, status: 'ASSIGNED' };
        trip.driver = driver;
        trip.actions = taxiActions(trip);
        this.drivers.push(driver);
        this.trips.push(trip);
      }
    }
  }

  /** Moves every vehicle with a position a few metres on. */
  moveAll(): void {
    const stamp = Date.now();
    for (const vehicle of [...this.couriers, ...this.drivers]) {
      const location = vehicle.location;
      if (!location) continue;
      vehicle.location = {
        ...location,
        lat: location.lat + 0.00005,
        lng: location.lng + 0.00003,
        at: stamp,
      };
    }
  }
}
