// Past 500 lines as a test fixture: the seeded day's records sit beside the routes over them.
// The stand-in's business day: each business's appointments and queue tickets by date, their
// actions by a status machine, free slots from hours, staff and bookings, the walk-in queue, and
// the restaurant's venue, menu and orders. Dates always come from the request (or a control knob
// for the queue's own day), never from the stand-in's clock, so a test's clock decides the day.

import type { z } from 'zod';
import { failure, ok, type Reply } from './reply';
import type { ApiContext, Route } from './route';
import type { BusinessBook } from './business';
import type {
  AppointmentSchema,
  FoodOrderSchema,
  FoodVenueSchema,
  MediaAssetSchema,
  MenuItemSchema,
} from '../../web/service/types';

type AppointmentJson = z.input<typeof AppointmentSchema>;
type FoodOrderJson = z.input<typeof FoodOrderSchema>;
type FoodVenueJson = z.input<typeof FoodVenueSchema>;
type MenuItemJson = z.input<typeof MenuItemSchema>;
type MediaJson = z.input<typeof MediaAssetSchema>;
type Business = NonNullable<ReturnType<BusinessBook['find']>>;

const SEED_TIME = '2025-01-10T08:00:00.000Z';
const TASHKENT_OFFSET = '+05:00';
const TASHKENT_OFFSET_MS = 5 * 3_600_000;
const SLOT_STEP_MIN = 30;

const NOT_FOUND = failure(404, 'Topilmadi', 'NOT_FOUND');
const CONFLICT = failure(409, 'Bu amal hozir mumkin emas', 'CONFLICT');
const INVALID = failure(422, "Ma'lumotlar noto'g'ri", 'VALIDATION_FAILED');

// The barber shop's seeded day: name, phone, status, service, staff, minutes after midnight.
const SEED_DAY = [
  ['Sherzod Mahmudov', '998901234001', 'CONFIRMED', 's-haircut', 'st-javlon', 600],
  ['Farruh Nazarov', '998901234002', 'PENDING', 's-beard', 'st-bobur', 690],
  ['Akmal Tojiyev', '998901234003', 'COMPLETED', 's-haircut', 'st-sardor', 540],
  ['Rustam Saidov', '998901234004', 'EXPIRED', 's-kids', 'st-sardor', 570],
  ['Ulug‘bek Karimov', '998901234005', 'CONFIRMED', 's-haircut', 'st-sardor', 840],
] as const;

const CROWD_NAMES = [
  'Bekzod Yusupov',
  'Otabek Rahimov',
  'Jasur Xolmatov',
  'Islom Nurmatov',
  'Sanjar Abdullayev',
  'Temur Hasanov',
] as const;

/** The actions a business may take on a record of each status, in the order to show them. */
const APPOINTMENT_ACTIONS: Readonly<Record<string, readonly string[]>> = {
  PENDING: ['confirm', 'no_show', 'cancel'],
  CONFIRMED: ['start', 'no_show', 'cancel'],
  WAITING: ['call', 'no_show', 'cancel'],
  CALLED: ['start', 'no_show'],
  IN_SERVICE: ['complete'],
};
const APPOINTMENT_RESULTS: Readonly<Record<string, string>> = {
  confirm: 'CONFIRMED',
  call: 'CALLED',
  start: 'IN_SERVICE',
  complete: 'COMPLETED',
  no_show: 'NO_SHOW',
  cancel: 'CANCELLED',
};
const FINISHED = new Set(['COMPLETED', 'CANCELLED', 'NO_SHOW', 'EXPIRED']);

const ORDER_ACTIONS: Readonly<Record<string, readonly string[]>> = {
  PENDING: ['accept', 'reject', 'contact'],
  ACCEPTED: ['start', 'cancel'],
  PREPARING: ['ready', 'cancel'],
  READY: ['complete'],
};
const ORDER_RESULTS: Readonly<Record<string, string>> = {
  accept: 'ACCEPTED',
  preparing: 'PREPARING',
  ready: 'READY',
  complete: 'COMPLETED',
  reject: 'REJECTED',
  cancel: 'CANCELLED',
};

interface DayRecord {
  id: string;
  businessId: string;
  date: string;
  status: string;
  name: string;
  phone: string;
  note: string | null;
  serviceId: string | null;
  staffId: string | null;
  startsAt: string | null;
  endsAt: string | null;
  number: number | null;
  createdAt: string;
}

interface QueueDay {
  isOpen: boolean;
  nowServing: number | null;
  lastNumber: number;
  capacity: number | null;
}

interface Venue {
  accepting: boolean;
  delivery: boolean;
  pickup: boolean;
  menu: MenuItemJson[];
  orders: FoodOrderJson[];
}

/** The day's state of one stand-in world. */
export class BusinessDay {
  private readonly records: DayRecord[] = [];
  private readonly seeded = new Set<string>();
  private readonly queues = new Map<string, QueueDay>();
  readonly venues = new Map<string, Venue>();
  /** The queue's own day; the Tashkent date of the real clock unless a test sets it. */
  queueToday: string | null = null;
  private nextId = 1;

  constructor(private readonly book: BusinessBook) {
    this.venues.set('b-lavash', seedVenue());
  }

  private newId(prefix: string): string {
    return `${prefix}-day-${String(this.nextId++)}`;
  }

  today(): string {
    return this.queueToday ?? new Date(Date.now() + TASHKENT_OFFSET_MS).toISOString().slice(0, 10);
  }

  /** The records of a business's day, seeded on first sight of the date. */
  day(business: Business, date: string): DayRecord[] {
    const key = `${business.id}/${date}`;
    if (!this.seeded.has(key)) {
      this.seeded.add(key);
      if (business.id === 'b-barber') this.seedBarber(date);
    }
    return this.records.filter(
      (record) => record.businessId === business.id && record.date === date,
    );
  }

  private seedBarber(date: string): void {
    for (const [index, [name, phone, status, serviceId, staffId, minutes]] of SEED_DAY.entries()) {
      const service = this.book.find('b-barber')?.services.find((entry) => entry.id === serviceId);
      this.records.push({
        id: `ap-${date}-${String(index)}`,
        businessId: 'b-barber',
        date,
        status,
        name,
        phone,
        note: index === 1 ? 'Soqolni qisqa qilishni so‘radi' : null,
        serviceId,
        staffId,
        startsAt: localTime(date, minutes),
        endsAt: localTime(date, minutes + (service?.durationMin ?? 30)),
        number: null,
        createdAt: SEED_TIME,
      });
    }
    this.records.push({
      id: `ap-${date}-queue`,
      businessId: 'b-barber',
      date,
      status: 'WAITING',
      name: 'Doniyor Ismoilov',
      phone: '998901234009',
      note: null,
      serviceId: 's-haircut',
      staffId: null,
      startsAt: null,
      endsAt: null,
      number: 7,
      createdAt: SEED_TIME,
    });
    this.queues.set(`b-barber/${date}`, {
      isOpen: true,
      nowServing: 5,
      lastNumber: 7,
      capacity: null,
    });
  }

  /** Adds `count` confirmed bookings to a day, one every 10 minutes from 09:00. */
  crowd(business: Business, date: string, count: number): void {
    this.day(business, date);
    for (let index = 0; index < count; index += 1) {
      const minutes = 540 + index * 10;
      this.records.push({
        id: this.newId('ap'),
        businessId: business.id,
        date,
        status: 'CONFIRMED',
        name: `${CROWD_NAMES[index % CROWD_NAMES.length] ?? 'Mijoz'} ${String(index + 1)}`,
        phone: `99890${String(7_000_000 + index)}`,
        note: null,
        serviceId: business.services[0]?.id ?? null,
        staffId: null,
        startsAt: localTime(date, minutes),
        endsAt: localTime(date, minutes + 10),
        number: null,
        createdAt: SEED_TIME,
      });
    }
  }

  queue(business: Business, date: string): QueueDay {
    this.day(business, date);
    const key = `${business.id}/${date}`;
    let state = this.queues.get(key);
    if (!state) {
      state = { isOpen: true, nowServing: null, lastNumber: 0, capacity: null };
      this.queues.set(key, state);
    }
    return state;
  }

  private waiting(business: Business, date: string): DayRecord[] {
    return this.day(business, date)
      .filter((record) => record.number !== null && record.status === 'WAITING')
      .sort((left, right) => (left.number ?? 0) - (right.number ?? 0));
  }

  queueJson(business: Business, date: string) {
    const state = this.queue(business, date);
    return {
      date,
      isOpen: state.isOpen,
      nowServing: state.nowServing,
      lastNumber: state.lastNumber,
      waitingCount: this.waiting(business, date).length,
      capacity: state.capacity,
      myTicket: null,
      tickets: null,
    };
  }

  /** A ticket for the queue's own day, as a walk-in gets at the counter. */
  ticket(
    business: Business,
    input: {
      name: string;
      phone: string;
      serviceId?: string | null;
      staffId?: string | null;
      note?: string | null;
    },
  ): DayRecord {
    const date = this.today();
    const state = this.queue(business, date);
    state.lastNumber += 1;
    const record: DayRecord = {
      id: this.newId('ap'),
      businessId: business.id,
      date,
      status: 'WAITING',
      name: input.name,
      phone: input.phone,
      note: input.note ?? null,
      serviceId: input.serviceId ?? null,
      staffId: input.staffId ?? null,
      startsAt: null,
      endsAt: null,
      number: state.lastNumber,
      createdAt: new Date().toISOString(),
    };
    this.records.push(record);
    return record;
  }

  callNext(business: Business, date: string): DayRecord | null {
    const next = this.waiting(business, date)[0];
    if (!next) return null;
    next.status = 'CALLED';
    this.queue(business, date).nowServing = next.number;
    return next;
  }

  find(id: string): DayRecord | undefined {
    return this.records.find((record) => record.id === id);
  }

  act(record: DayRecord, action: string): boolean {
    const allowed = APPOINTMENT_ACTIONS[record.status] ?? [];
    const result = APPOINTMENT_RESULTS[action];
    if (!allowed.includes(action) || result === undefined) return false;
    record.status = result;
    if (action === 'call' && record.number !== null) {
      const business = this.book.find(record.businessId);
      if (business) this.queue(business, record.date).nowServing = record.number;
    }
    return true;
  }

  /** Free start times of a day: within the hours, for a staff member who is free then. */
  availability(business: Business, date: string, serviceId: string | null, staffId: string | null) {
    const weekday = (new Date(`${date}T12:00:00${TASHKENT_OFFSET}`).getUTCDay() + 6) % 7;
    const hours = business.hours.find((entry) => entry.dayOfWeek === weekday);
    const service = business.services.find((entry) => entry.id === serviceId);
    const duration = service?.durationMin ?? SLOT_STEP_MIN;
    const candidates = business.staff.filter(
      (member) =>
        member.isActive &&
        member.isBookable &&
        (staffId === null || member.id === staffId) &&
        (serviceId === null ||
          member.serviceIds.length === 0 ||
          member.serviceIds.includes(serviceId)),
    );
    const opens = hours?.opensAtMinutes ?? null;
    const closes = hours?.closesAtMinutes ?? null;
    if (!hours || hours.isClosed || opens === null || closes === null || closes <= opens) {
      return { date, isClosed: true, slots: [] };
    }
    const booked = this.day(business, date).filter(
      (record) => record.startsAt !== null && !FINISHED.has(record.status),
    );
    const slots = [];
    for (let start = opens; start + duration <= closes; start += SLOT_STEP_MIN) {
      const startsAt = localTime(date, start);
      const endsAt = localTime(date, start + duration);
      const free = candidates
        .filter(
          (member) =>
            !booked.some(
              (record) =>
                record.staffId === member.id &&
                (record.startsAt ?? '') < endsAt &&
                (record.endsAt ?? '') > startsAt,
            ),
        )
        .map((member) => member.id);
      if (free.length > 0) slots.push({ startsAt, endsAt, staffIds: free });
    }
    return { date, isClosed: false, slots };
  }

  book_(business: Business, body: Record<string, unknown>): DayRecord | null {
    const startsAt = typeof body.startsAt === 'string' ? body.startsAt : '';
    const date = new Date(Date.parse(startsAt) + TASHKENT_OFFSET_MS).toISOString().slice(0, 10);
    const serviceId = typeof body.serviceId === 'string' ? body.serviceId : null;
    const staffId = typeof body.staffId === 'string' ? body.staffId : null;
    const slot = this.availability(business, date, serviceId, staffId).slots.find(
      (entry) => Date.parse(entry.startsAt) === Date.parse(startsAt),
    );
    if (!slot) return null;
    const record: DayRecord = {
      id: this.newId('ap'),
      businessId: business.id,
      date,
      status: 'CONFIRMED',
      name: String(body.customerName),
      phone: String(body.customerPhone),
      note: typeof body.note === 'string' ? body.note : null,
      serviceId,
      staffId: staffId ?? slot.staffIds[0] ?? null,
      startsAt: slot.startsAt,
      endsAt: slot.endsAt,
      number: null,
      createdAt: new Date().toISOString(),
    };
    this.records.push(record);
    return record;
  }

  json(record: DayRecord): AppointmentJson {
    const business = this.book.find(record.businessId);
    const service = business?.services.find((entry) => entry.id === record.serviceId) ?? null;
    const staff = business?.staff.find((entry) => entry.id === record.staffId) ?? null;
    const waiting =
      record.number === null || !business
        ? []
        : this.waiting(business, record.date).filter(
            (other) => (other.number ?? 0) < (record.number ?? 0),
          );
    return {
      id: record.id,
      code: record.id
        .toUpperCase()
        .replace(/[^A-Z0-9]/g, '')
        .slice(-6),
      kind: record.number === null ? 'APPOINTMENT' : 'QUEUE',
      status: record.status,
      business: {
        id: record.businessId,
        name: business?.name ?? '',
        slug: business?.slug ?? '',
        phone: business?.phone ?? null,
        address: business?.address ?? null,
        coverUrl: null,
      },
      service: service
        ? { id: service.id, name: service.name, durationMin: service.durationMin }
        : null,
      staff: staff
        ? { id: staff.id, displayName: staff.displayName, title: staff.title, avatarUrl: null }
        : null,
      schedule:
        record.startsAt === null || record.endsAt === null
          ? null
          : { startsAt: record.startsAt, endsAt: record.endsAt },
      queue:
        record.number === null
          ? null
          : {
              date: record.date,
              number: record.number,
              ahead: record.status === 'WAITING' ? waiting.length : null,
              nowServing: business ? this.queue(business, record.date).nowServing : null,
            },
      price: { tiyin: service?.price.tiyin ?? null, currency: 'UZS' },
      customer: {
        user: null,
        name: record.name,
        phone: record.phone,
        note: record.note,
        isCounterEntry: record.number !== null,
      },
      serviceName: service?.name ?? null,
      viewer: {
        isCustomer: false,
        isBusiness: true,
        hasReview: false,
        actions: [...(APPOINTMENT_ACTIONS[record.status] ?? [])],
        cancellationFeeTiyin: 0,
      },
      createdAt: record.createdAt,
      updatedAt: record.createdAt,
    };
  }

  venueJson(business: Business, venue: Venue, isStaff: boolean): FoodVenueJson {
    return {
      id: business.id,
      businessId: business.id,
      name: business.name,
      availability: {
        isAcceptingOrders: venue.accepting,
        closedReason: null,
        reopensAt: null,
        pauseReason: venue.accepting ? null : 'MANUAL',
      },
      fulfilment: { delivery: venue.delivery, pickup: venue.pickup },
      terms: {
        minOrderTiyin: 3_000_000,
        prepTimeMinutes: 20,
        deliveryRadiusM: 5000,
        freeDeliveryOverTiyin: 15_000_000,
        currency: 'UZS',
      },
      orderCount: venue.orders.length,
      viewer: { isStaff },
    };
  }
}

function localTime(date: string, minutes: number): string {
  return new Date(
    Date.parse(`${date}T00:00:00${TASHKENT_OFFSET}`) + minutes * 60_000,
  ).toISOString();
}

// A small picture of a dish, inside the data itself: the desktop shell refuses http images.
function dishPicture(id: string, colour: string): MediaJson {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96"><rect width="96" height="96" rx="16" fill="${colour}"/><circle cx="48" cy="48" r="26" fill="#fff3" /></svg>`;
  const url = `data:image/svg+xml,${encodeURIComponent(svg)}`;
  return {
    id,
    kind: 'IMAGE',
    url,
    thumbUrl: url,
    mimeType: 'image/svg+xml',
    width: 96,
    height: 96,
    durationMs: null,
  };
}

export function menuItem(
  id: string,
  name: string,
  description: string | null,
  som: number,
  section: string | null,
  order: number,
  photo: MediaJson | null = null,
): MenuItemJson {
  return {
    id,
    name,
    description,
    priceTiyin: som * 100,
    currency: 'UZS',
    section,
    order,
    isAvailable: true,
    outOfStockUntil: null,
    isOrderable: true,
    photo,
    createdAt: SEED_TIME,
    updatedAt: SEED_TIME,
  };
}

function order(
  id: string,
  status: string,
  customer: string,
  phone: string,
  courier: boolean,
  lines: readonly (readonly [string, number, number])[],
  minutesAgo: number,
): FoodOrderJson {
  const items = lines.map(([name, quantity, som], index) => ({
    id: `${id}-${String(index)}`,
    name,
    quantity,
    lineTiyin: quantity * som * 100,
    note: null,
  }));
  const created = new Date(
    Date.parse('2025-01-10T12:00:00.000Z') - minutesAgo * 60_000,
  ).toISOString();
  return {
    id,
    code: id.replace('fo-', '').toUpperCase(),
    status,
    fulfilment: courier ? 'COURIER' : 'PICKUP',
    customer: { id: `u-${id}`, displayName: customer, avatarUrl: null },
    contact: {
      customerName: customer,
      customerPhone: phone,
      venueName: 'Lavash Markaz',
      venuePhone: '998712005050',
    },
    items,
    price: { totalTiyin: items.reduce((sum, item) => sum + item.lineTiyin, 0), currency: 'UZS' },
    viewer: {
      role: 'VENUE',
      isCustomer: false,
      isVenue: true,
      actions: [...(ORDER_ACTIONS[status] ?? [])],
    },
    createdAt: created,
    updatedAt: created,
  };
}

function seedVenue(): Venue {
  const hot = 'Issiq taomlar';
  const drinks = 'Ichimliklar';
  const menu = [
    menuItem(
      'dish-lavash',
      'Tandir lavash',
      "Mol go'shti, pomidor, bodring va maxsus sous",
      32_000,
      hot,
      0,
      dishPicture('ph-lavash', '#c2410c'),
    ),
    menuItem(
      'dish-shaurma',
      'Tovuqli shaurma',
      'Tovuq filesi, karam, sous',
      28_000,
      hot,
      1,
      dishPicture('ph-shaurma', '#b45309'),
    ),
    menuItem('dish-somsa', 'Tandir somsa', null, 9_000, hot, 2),
    menuItem('dish-choy', "Ko'k choy", 'Choynakda', 6_000, drinks, 3),
    menuItem('dish-ayron', 'Ayron', 'Uy usulida', 8_000, drinks, 4),
  ];
  const somsa = menu[2];
  if (somsa) {
    somsa.isOrderable = false;
    somsa.outOfStockUntil = '2025-01-10T15:00:00.000Z';
  }
  const ayron = menu[4];
  if (ayron) {
    ayron.isAvailable = false;
    ayron.isOrderable = false;
  }
  return {
    accepting: true,
    delivery: true,
    pickup: true,
    menu,
    orders: [
      order(
        'fo-a101',
        'PENDING',
        'Madina Yusupova',
        '998901112201',
        true,
        [
          ['Tandir lavash', 2, 32_000],
          ["Ko'k choy", 1, 6_000],
        ],
        4,
      ),
      order(
        'fo-a102',
        'PENDING',
        'Jamshid Olimov',
        '998901112202',
        false,
        [['Tovuqli shaurma', 1, 28_000]],
        6,
      ),
      order(
        'fo-a098',
        'ACCEPTED',
        'Nilufar Karimova',
        '998901112203',
        true,
        [['Tandir lavash', 1, 32_000]],
        12,
      ),
      order(
        'fo-a097',
        'PREPARING',
        'Sardor Aliyev',
        '998901112204',
        false,
        [['Tandir somsa', 4, 9_000]],
        18,
      ),
      order(
        'fo-a095',
        'READY',
        'Dilnoza Rahimova',
        '998901112205',
        true,
        [
          ['Tovuqli shaurma', 2, 28_000],
          ['Ayron', 2, 8_000],
        ],
        25,
      ),
      order(
        'fo-a090',
        'COMPLETED',
        'Bobur Toshmatov',
        '998901112206',
        false,
        [['Tandir lavash', 1, 32_000]],
        90,
      ),
      order(
        'fo-a088',
        'CANCELLED',
        'Kamola Ergasheva',
        '998901112207',
        true,
        [["Ko'k choy", 2, 6_000]],
        120,
      ),
    ],
  };
}

/** The day of a world's business book, made on first use. */
const days = new WeakMap<BusinessBook, BusinessDay>();
export function dayOf(book: BusinessBook): BusinessDay {
  let day = days.get(book);
  if (!day) {
    day = new BusinessDay(book);
    days.set(book, day);
  }
  return day;
}

/** The business's gallery after a cover change: uploaded pictures become data: URLs. */
export function galleryOf(
  business: Business,
  ids: readonly unknown[],
  uploads: ReadonlyMap<string, { asset: Record<string, unknown>; bytes: Uint8Array }>,
): MediaJson[] | null {
  const media: MediaJson[] = [];
  for (const id of ids) {
    const known = business.media.find((entry) => entry.id === id);
    if (known) {
      media.push(known);
      continue;
    }
    const upload = uploads.get(String(id));
    if (!upload || upload.asset.kind !== 'IMAGE') return null;
    const type = String(upload.asset.mimeType);
    const url = `data:${type};base64,${Buffer.from(upload.bytes).toString('base64')}`;
    media.push({
      id: String(id),
      kind: 'IMAGE',
      url,
      thumbUrl: url,
      mimeType: type,
      width: null,
      height: null,
      durationMs: null,
    });
  }
  return media;
}

// Routes

function bodyOf(context: ApiContext): Record<string, unknown> {
  return typeof context.body === 'object' && context.body !== null
    ? (context.body as Record<string, unknown>)
    : {};
}

function member(context: ApiContext, id: string | undefined): Business | undefined {
  return context.world.business.ofMember(id ?? '', context.viewerId);
}

function venueOf(context: ApiContext): { business: Business; venue: Venue } | Reply {
  const business = member(context, context.params.venueId);
  const venue = business ? dayOf(context.world.business).venues.get(business.id) : undefined;
  return business && venue ? { business, venue } : NOT_FOUND;
}

const isReply = (value: object): value is Reply => 'status' in value;

function bookingInput(body: Record<string, unknown>) {
  const name = typeof body.customerName === 'string' ? body.customerName.trim() : '';
  const phone = typeof body.customerPhone === 'string' ? body.customerPhone : '';
  if (name.length < 2 || !/^\d{9,15}$/.test(phone)) return null;
  return {
    name,
    phone,
    serviceId: typeof body.serviceId === 'string' ? body.serviceId : null,
    staffId: typeof body.staffId === 'string' ? body.staffId : null,
    note: typeof body.note === 'string' ? body.note : null,
  };
}

export const BUSINESS_DAY_ROUTES: readonly Route[] = [
  {
    method: 'GET',
    pattern: '/appointments',
    handle: (context) => {
      const business = member(context, context.query.get('businessId') ?? '');
      const date = context.query.get('date');
      if (!business || date === null) return ok({ items: [], nextCursor: null, hasMore: false });
      const day = dayOf(context.world.business);
      const limit = Number(context.query.get('limit') ?? '50');
      // Bookings by start time, then tickets by number (a code-point order, not a collation).
      const order = (record: { startsAt: string | null; number: number | null }) =>
        record.startsAt ?? `~${String(record.number ?? 0).padStart(6, '0')}`;
      const records = day
        .day(business, date)
        .sort((left, right) =>
          order(left) < order(right) ? -1 : order(left) > order(right) ? 1 : 0,
        );
      const page = records.slice(0, limit);
      const hasMore = records.length > limit;
      return ok({
        items: page.map((record) => day.json(record)),
        nextCursor: hasMore ? `after-${String(limit)}` : null,
        hasMore,
      });
    },
  },
  {
    method: 'POST',
    pattern: '/appointments/:appointmentId/:action',
    handle: (context) => {
      const day = dayOf(context.world.business);
      const record = day.find(context.params.appointmentId ?? '');
      if (!record || !member(context, record.businessId)) return NOT_FOUND;
      const action = (context.params.action ?? '').replace('-', '_');
      return day.act(record, action) ? ok(day.json(record)) : CONFLICT;
    },
  },
  {
    method: 'GET',
    pattern: '/businesses/:businessId/availability',
    handle: (context) => {
      const business = member(context, context.params.businessId);
      const date = context.query.get('date');
      if (!business || date === null) return NOT_FOUND;
      return ok(
        dayOf(context.world.business).availability(
          business,
          date,
          context.query.get('serviceId'),
          context.query.get('staffId'),
        ),
      );
    },
  },
  {
    method: 'POST',
    pattern: '/businesses/:businessId/appointments',
    handle: (context) => {
      const business = member(context, context.params.businessId);
      if (!business) return NOT_FOUND;
      const body = bodyOf(context);
      if (!bookingInput(body)) return INVALID;
      const day = dayOf(context.world.business);
      const record = day.book_(business, body);
      return record ? ok(day.json(record), 201) : failure(409, 'Bu vaqt band', 'SLOT_TAKEN');
    },
  },
  {
    method: 'GET',
    pattern: '/businesses/:businessId/queue',
    handle: (context) => {
      const business = member(context, context.params.businessId);
      const date = context.query.get('date');
      if (!business) return NOT_FOUND;
      const day = dayOf(context.world.business);
      return ok(day.queueJson(business, date ?? day.today()));
    },
  },
  {
    method: 'POST',
    pattern: '/businesses/:businessId/queue',
    handle: (context) => {
      const business = member(context, context.params.businessId);
      if (!business) return NOT_FOUND;
      const input = bookingInput(bodyOf(context));
      if (!input) return INVALID;
      const day = dayOf(context.world.business);
      if (!day.queue(business, day.today()).isOpen)
        return failure(409, 'Navbat yopiq', 'QUEUE_CLOSED');
      return ok(day.json(day.ticket(business, input)), 201);
    },
  },
  {
    method: 'POST',
    pattern: '/businesses/:businessId/queue/next',
    handle: (context) => {
      const business = member(context, context.params.businessId);
      if (!business) return NOT_FOUND;
      const day = dayOf(context.world.business);
      const called = day.callNext(business, context.query.get('date') ?? day.today());
      return ok(called ? day.json(called) : null);
    },
  },
  {
    method: 'PUT',
    pattern: '/businesses/:businessId/queue/open',
    handle: (context) => {
      const business = member(context, context.params.businessId);
      if (!business) return NOT_FOUND;
      const body = bodyOf(context);
      const day = dayOf(context.world.business);
      const date = typeof body.date === 'string' ? body.date : day.today();
      day.queue(business, date).isOpen = body.isOpen === true;
      return ok(day.queueJson(business, date));
    },
  },
  // Restaurant
  {
    method: 'GET',
    pattern: '/food/venues/mine',
    handle: (context) => {
      const book = context.world.business;
      const day = dayOf(book);
      return ok(
        book.mine(context.viewerId).flatMap((business) => {
          const venue = day.venues.get(business.id);
          return venue ? [day.venueJson(business, venue, true)] : [];
        }),
      );
    },
  },
  {
    method: 'PUT',
    pattern: '/food/venues/:venueId',
    handle: (context) => {
      const business = member(context, context.params.venueId);
      if (!business) return NOT_FOUND;
      const day = dayOf(context.world.business);
      const body = bodyOf(context);
      const venue = day.venues.get(business.id) ?? {
        accepting: true,
        delivery: true,
        pickup: true,
        menu: [],
        orders: [],
      };
      venue.delivery = body.acceptsDelivery === true;
      venue.pickup = body.acceptsPickup === true;
      day.venues.set(business.id, venue);
      return ok(day.venueJson(business, venue, true));
    },
  },
  {
    method: 'PUT',
    pattern: '/food/venues/:venueId/accepting',
    handle: (context) => {
      const found = venueOf(context);
      if (isReply(found)) return found;
      found.venue.accepting = bodyOf(context).isAcceptingOrders === true;
      return ok(dayOf(context.world.business).venueJson(found.business, found.venue, true));
    },
  },
  {
    method: 'GET',
    pattern: '/food/venues/:venueId/menu',
    handle: (context) => {
      const found = venueOf(context);
      if (isReply(found)) return found;
      const items = found.venue.menu;
      const titles = [...new Set(items.map((item) => item.section ?? null))];
      return ok({
        sections: titles.map((title) => ({
          title,
          items: items.filter((item) => (item.section ?? null) === title),
        })),
        items,
      });
    },
  },
  {
    method: 'POST',
    pattern: '/food/venues/:venueId/menu',
    handle: (context) => {
      const found = venueOf(context);
      if (isReply(found)) return found;
      const body = bodyOf(context);
      const name = typeof body.name === 'string' ? body.name.trim() : '';
      if (name === '' || typeof body.priceTiyin !== 'number' || body.priceTiyin <= 0)
        return INVALID;
      const item = menuItem(
        `dish-day-${String(found.venue.menu.length + 1)}`,
        name,
        typeof body.description === 'string' ? body.description : null,
        body.priceTiyin / 100,
        typeof body.section === 'string' ? body.section : null,
        found.venue.menu.length,
      );
      found.venue.menu.push(item);
      return ok(item, 201);
    },
  },
  {
    method: 'PUT',
    pattern: '/food/venues/:venueId/menu/:itemId/stock',
    handle: (context) => {
      const found = venueOf(context);
      if (isReply(found)) return found;
      const item = found.venue.menu.find((entry) => entry.id === context.params.itemId);
      if (!item) return NOT_FOUND;
      const inStock = bodyOf(context).inStock === true;
      item.isOrderable = inStock && item.isAvailable;
      item.outOfStockUntil = null;
      item.updatedAt = new Date().toISOString();
      return ok(item);
    },
  },
  {
    method: 'GET',
    pattern: '/food/venues/:venueId/orders',
    handle: (context) => {
      const found = venueOf(context);
      if (isReply(found)) return found;
      const wanted = new Set((context.query.get('status') ?? '').split(',').filter(Boolean));
      const limit = Number(context.query.get('limit') ?? '60');
      const matching = found.venue.orders.filter(
        (entry) => wanted.size === 0 || wanted.has(entry.status),
      );
      return ok({
        items: matching.slice(0, limit),
        nextCursor: matching.length > limit ? `after-${String(limit)}` : null,
        hasMore: matching.length > limit,
      });
    },
  },
  {
    method: 'POST',
    pattern: '/food/orders/:orderId/:action',
    handle: (context) => {
      const book = context.world.business;
      for (const business of book.mine(context.viewerId)) {
        const entry = dayOf(book)
          .venues.get(business.id)
          ?.orders.find((candidate) => candidate.id === context.params.orderId);
        if (!entry) continue;
        const word = context.params.action ?? '';
        const allowed = ORDER_ACTIONS[entry.status] ?? [];
        const result = ORDER_RESULTS[word];
        if (!allowed.includes(word === 'preparing' ? 'start' : word) || result === undefined)
          return CONFLICT;
        entry.status = result;
        entry.viewer = { ...entry.viewer, actions: [...(ORDER_ACTIONS[result] ?? [])] };
        entry.updatedAt = new Date().toISOString();
        return ok(entry);
      }
      return NOT_FOUND;
    },
  },
];

// Control hooks

export const BUSINESS_DAY_CONTROL_PATHS = [
  ['POST', '/business-day/walk-in'],
  ['POST', '/business-day/crowd'],
  ['PUT', '/business-day/today'],
  ['DELETE', '/business-day/venue'],
] as const;

/**
 * Answers the business day's control routes; undefined for any other route.
 *   POST /business-day/walk-in {businessId, name?} a ticket given "at another desk"
 *   POST /business-day/crowd {businessId, date, count} bookings added to a day
 *   PUT /business-day/today {date} the queue's own day
 *   DELETE /business-day/venue {businessId} the restaurant switched off
 */
export function businessDayControl(
  book: BusinessBook,
  route: string,
  input: Record<string, unknown>,
): unknown {
  const day = dayOf(book);
  const business = typeof input.businessId === 'string' ? book.find(input.businessId) : undefined;
  switch (route) {
    case 'POST /business-day/walk-in': {
      if (!business) throw new Error('unknown business');
      const name = typeof input.name === 'string' ? input.name : 'Abdulla Qodiriy';
      return day.json(day.ticket(business, { name, phone: '998935551020' }));
    }
    case 'POST /business-day/crowd': {
      if (!business || typeof input.date !== 'string')
        throw new Error('a crowd needs a business and a date');
      day.crowd(business, input.date, Number(input.count ?? 60));
      return { ok: true };
    }
    case 'PUT /business-day/today':
      day.queueToday = typeof input.date === 'string' ? input.date : null;
      return { today: day.today() };
    case 'DELETE /business-day/venue':
      return {
        removed: typeof input.businessId === 'string' && day.venues.delete(input.businessId),
      };
    default:
      return undefined;
  }
}
