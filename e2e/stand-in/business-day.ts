// Past 500 lines as a test fixture: the seeded day sits beside the book that keeps it.
// The stand-in's business day: each business's appointments and queue tickets by date, their
// actions by a status machine, free slots from hours, staff and bookings, the walk-in queue, and
// the restaurant's venue (business-day-venue.ts); its routes are in business-day-routes.ts. Dates
// always come from the request (or a control knob for the queue's own day), never from the
// stand-in's clock, so a test's clock decides the day.

import type { z } from 'zod';
import type { BusinessBook } from './business';
import { SEED_TIME, seedVenue, type Venue } from './business-day-venue';
import type { AppointmentSchema, FoodVenueSchema } from '../../web/service/types';

type AppointmentJson = z.input<typeof AppointmentSchema>;
type FoodVenueJson = z.input<typeof FoodVenueSchema>;
export type Business = NonNullable<ReturnType<BusinessBook['find']>>;

const TASHKENT_OFFSET = '+05:00';
const TASHKENT_OFFSET_MS = 5 * 3_600_000;
const SLOT_STEP_MIN = 30;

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
