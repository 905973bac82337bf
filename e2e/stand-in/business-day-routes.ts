// The business day's routes over BusinessDay (business-day.ts): appointments, slots, the queue
// and the restaurant's menu and orders, and the control hooks the tests steer the day with.

import { failure, ok, type Reply } from './reply';
import type { ApiContext, Route } from './route';
import { now } from './world';
import type { BusinessBook } from './business';
import { dayOf, type Business } from './business-day';
import {
  ORDER_ACTIONS,
  ORDER_RESULTS,
  menuItem,
  type MediaJson,
  type Venue,
} from './business-day-venue';

const NOT_FOUND = failure(404, 'Topilmadi', 'NOT_FOUND');
const CONFLICT = failure(409, 'Bu amal hozir mumkin emas', 'CONFLICT');
const INVALID = failure(422, "Ma'lumotlar noto'g'ri", 'VALIDATION_FAILED');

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
      item.updatedAt = now();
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
        entry.updatedAt = now();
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
