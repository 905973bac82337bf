// The delivery and taxi consoles' routes over the ConsoleBook (consoles.ts): dashboards, details,
// the dispatchers' actions and the control knobs.

import { failure, ok, type Reply } from './reply';
import type { Route } from './route';
import type { ControlContext } from './control-context';

import {
  event,
  ConsoleBook,
  ENDED,
  ISSUE_STATUSES,
  LIVE,
  PAGE_SIZE,
  deliveryActions,
  issue,
  position,
  summaryOf,
  taxiActions,
  type CourierJson,
  type DriverJson,
  type IssueJson,
  type IssueStatus,
  type OrderJson,
  type Status,
  type TripJson,
} from './consoles';

// Dashboards.

function searchText(parts: readonly (string | null | undefined)[]): string {
  return parts
    .filter((part) => typeof part === 'string')
    .join(' ')
    .toLocaleLowerCase('uz');
}

function orderMatches(order: OrderJson, filter: string): boolean {
  switch (filter) {
    case 'LIVE':
      return LIVE.includes(order.status);
    case 'UNASSIGNED':
      return order.status === 'SEARCHING' && order.courier === null;
    case 'ISSUES':
      return order.issueSummary.open > 0;
    case 'MINE':
      return order.createdByDispatcher != null;
    case 'SCHEDULED':
      return false;
    default:
      return true;
  }
}

function tripMatches(trip: TripJson, filter: string): boolean {
  if (filter === 'SCHEDULED') return trip.timeline.scheduledAt !== null;
  if (filter === 'UNASSIGNED') return trip.status === 'SEARCHING' && trip.driver === null;
  return orderMatches({ ...(trip as unknown as OrderJson), courier: trip.driver as never }, filter);
}

const DELIVERY_FILTERS = ['LIVE', 'TODAY', 'UNASSIGNED', 'ISSUES', 'MINE', 'ALL'];
const TAXI_FILTERS = ['LIVE', 'TODAY', 'UNASSIGNED', 'SCHEDULED', 'ISSUES', 'MINE', 'ALL'];

function pageOf<T>(items: readonly T[], query: URLSearchParams) {
  const offset = Number(query.get('cursor') ?? '0') || 0;
  const limit = Math.min(PAGE_SIZE, Number(query.get('limit') ?? PAGE_SIZE) || PAGE_SIZE);
  const hasMore = offset + limit < items.length;
  return {
    items: items.slice(offset, offset + limit),
    nextCursor: hasMore ? String(offset + limit) : null,
    hasMore,
  };
}

const BAD_FILTER = failure(400, "Filtr noto'g'ri", 'VALIDATION_FAILED');
const NOT_FOUND = failure(404, 'Topilmadi', 'NOT_FOUND');
const CONFLICT = failure(409, "Bu amalni hozir bajarib bo'lmaydi", 'INVALID_STATE');

/** The list entry of a detail record. */
function listed(record: object, detailFields: readonly string[]): Record<string, unknown> {
  return Object.fromEntries(Object.entries(record).filter(([key]) => !detailFields.includes(key)));
}

function withCourier(order: OrderJson, book: ConsoleBook): OrderJson {
  const id = order.courier?.id;
  const fresh = id === undefined ? undefined : book.couriers.find((each) => each.id === id);
  return fresh ? { ...order, courier: fresh } : order;
}

function withDriver(trip: TripJson, book: ConsoleBook): TripJson {
  const id = trip.driver?.id;
  const fresh = id === undefined ? undefined : book.drivers.find((each) => each.id === id);
  return fresh ? { ...trip, driver: fresh } : trip;
}

function deliveryDashboard(book: ConsoleBook, query: URLSearchParams): Reply {
  const filter = query.get('filter') ?? 'LIVE';
  if (!DELIVERY_FILTERS.includes(filter)) return BAD_FILTER;
  const status = query.get('status');
  const search = (query.get('search') ?? '').trim().toLocaleLowerCase('uz');
  if (book.drift) book.moveAll();
  const shown = book.orders.filter(
    (order) =>
      orderMatches(order, filter) &&
      (status === null || order.status === status) &&
      (search === '' ||
        searchText([
          order.code,
          order.orderer.phone,
          order.courier?.displayName,
          order.restaurant?.name,
          order.route.pickup.address,
          order.route.dropoff?.address,
        ]).includes(search)),
  );
  const page = pageOf(shown, query);
  const live = book.orders.filter((order) => LIVE.includes(order.status));
  const online = book.couriers.filter((courier) => courier.isOnline);
  return ok({
    orders: page.items.map((order) =>
      listed(withCourier(order, book), ['food', 'events', 'reviews', 'issues']),
    ),
    couriers: book.couriers,
    metrics: {
      live: live.length,
      searching: live.filter((order) => order.status === 'SEARCHING').length,
      completedToday: book.orders.filter((order) => order.status === 'COMPLETED').length,
      openIssues: book.orders.reduce((sum, order) => sum + order.issueSummary.open, 0),
      couriersOnline: online.length,
      couriersAvailable: online.filter((courier) => courier.isAvailable).length,
    },
    nextCursor: page.nextCursor,
    hasMore: page.hasMore,
    refreshedAt: new Date().toISOString(),
  });
}

function taxiDashboard(book: ConsoleBook, query: URLSearchParams): Reply {
  const filter = query.get('filter') ?? 'LIVE';
  if (!TAXI_FILTERS.includes(filter)) return BAD_FILTER;
  const status = query.get('status');
  const search = (query.get('search') ?? '').trim().toLocaleLowerCase('uz');
  if (book.drift) book.moveAll();
  const shown = book.trips.filter(
    (trip) =>
      tripMatches(trip, filter) &&
      (status === null || trip.status === status) &&
      (search === '' ||
        searchText([
          trip.code,
          trip.customer.phone,
          trip.driver?.displayName,
          trip.driver?.vehicle.plateNumber,
          trip.route.pickup.address,
          trip.route.dropoff?.address,
        ]).includes(search)),
  );
  const page = pageOf(shown, query);
  const count = (wanted: Status) => book.trips.filter((trip) => trip.status === wanted).length;
  const online = book.drivers.filter((driver) => driver.isOnline);
  return ok({
    trips: page.items.map((trip) =>
      listed(withDriver(trip, book), ['offers', 'events', 'reviews', 'issues']),
    ),
    drivers: book.drivers,
    metrics: {
      live: book.trips.filter((trip) => LIVE.includes(trip.status)).length,
      searching: count('SEARCHING'),
      assigned: count('ASSIGNED'),
      inProgress: count('IN_PROGRESS'),
      completedToday: count('COMPLETED'),
      cancelledToday: count('CANCELLED'),
      openIssues: book.trips.reduce((sum, trip) => sum + trip.issueSummary.open, 0),
      driversOnline: online.length,
      driversAvailable: online.filter((driver) => driver.isAvailable).length,
    },
    nextCursor: page.nextCursor,
    hasMore: page.hasMore,
    refreshedAt: new Date().toISOString(),
  });
}

// Actions.

function field(body: unknown, name: string): unknown {
  return typeof body === 'object' && body !== null
    ? (body as Record<string, unknown>)[name]
    : undefined;
}

function changeIssue(issues: IssueJson[], issueId: string, body: unknown): IssueJson | null {
  const target = issues.find((each) => each.id === issueId);
  const status = field(body, 'status');
  if (!target || !ISSUE_STATUSES.includes(status as IssueStatus)) return null;
  target.status = status as IssueStatus;
  const notes = field(body, 'notes');
  if (typeof notes === 'string' && notes.trim() !== '') target.reviewerNotes = notes.trim();
  target.updatedAt = new Date().toISOString();
  return target;
}

function orderRoute(book: ConsoleBook, orderId: string | undefined): OrderJson | undefined {
  return book.orders.find((order) => order.id === orderId);
}

function tripRoute(book: ConsoleBook, tripId: string | undefined): TripJson | undefined {
  return book.trips.find((trip) => trip.id === tripId);
}

function settleOrder(order: OrderJson, status: Status, actor: string): void {
  order.status = status;
  order.events.push(event(status, actor, 0));
  order.updatedAt = new Date().toISOString();
  order.actions = deliveryActions(order);
}

function settleTrip(trip: TripJson, status: Status, actor: string): void {
  trip.status = status;
  trip.events.push(event(status, actor, 0));
  trip.updatedAt = new Date().toISOString();
  trip.actions = taxiActions(trip);
}

function freeDriver(book: ConsoleBook, trip: TripJson): void {
  const driver = book.drivers.find((each) => each.id === trip.driver?.id);
  if (driver) {
    driver.isAvailable = driver.isOnline;
    driver.activeTrip = null;
  }
}

const ADVANCES: Readonly<Record<string, Status>> = {
  ARRIVED: 'ASSIGNED',
  IN_PROGRESS: 'ARRIVED',
  COMPLETED: 'IN_PROGRESS',
  NO_SHOW: 'ARRIVED',
};

export const CONSOLE_ROUTES: readonly Route[] = [
  {
    method: 'GET',
    pattern: '/operations/delivery/dashboard',
    handle: ({ world, query }) => {
      world.consoles.adopt(world.dispatch);
      return deliveryDashboard(world.consoles, query);
    },
  },
  {
    method: 'GET',
    pattern: '/operations/delivery/orders/:orderId',
    handle: ({ world, params }) => {
      world.consoles.adopt(world.dispatch);
      const order = orderRoute(world.consoles, params.orderId);
      return order ? ok(withCourier(order, world.consoles)) : NOT_FOUND;
    },
  },
  {
    method: 'POST',
    pattern: '/operations/delivery/orders/:orderId/assign',
    handle: ({ world, params, body }) => {
      const book = world.consoles;
      const order = orderRoute(book, params.orderId);
      if (!order) return NOT_FOUND;
      const courier = book.couriers.find((each) => each.id === field(body, 'driverId'));
      if (!courier) return NOT_FOUND;
      if (!order.actions.includes('ASSIGN') || !courier.isAvailable) return CONFLICT;
      courier.isAvailable = false;
      courier.activeOrder = { id: order.id, code: order.code, status: 'ASSIGNED' };
      order.courier = courier;
      order.timeline.assignedAt = new Date().toISOString();
      settleOrder(order, 'ASSIGNED', 'DISPATCHER');
      return ok(order);
    },
  },
  {
    method: 'POST',
    pattern: '/operations/delivery/orders/:orderId/release',
    handle: ({ world, params }) => {
      const book = world.consoles;
      const order = orderRoute(book, params.orderId);
      if (!order) return NOT_FOUND;
      if (!order.actions.includes('RELEASE')) return CONFLICT;
      const courier = book.couriers.find((each) => each.id === order.courier?.id);
      if (courier) {
        courier.isAvailable = courier.isOnline;
        courier.activeOrder = null;
      }
      order.courier = null;
      order.timeline.assignedAt = null;
      settleOrder(order, 'SEARCHING', 'DISPATCHER');
      return ok(order);
    },
  },
  {
    method: 'POST',
    pattern: '/operations/delivery/orders/:orderId/redispatch',
    handle: ({ world, params }) => {
      const book = world.consoles;
      const order = orderRoute(book, params.orderId);
      if (!order) return NOT_FOUND;
      if (!order.actions.includes('REDISPATCH')) return CONFLICT;
      const notified = book.couriers.filter((each) => each.isAvailable && each.location).length;
      order.events.push(event('SEARCHING', 'DISPATCHER', 0));
      return ok({ notified, order });
    },
  },
  {
    method: 'PATCH',
    pattern: '/operations/delivery/orders/:orderId/issues/:issueId',
    handle: ({ world, params, body }) => {
      const order = orderRoute(world.consoles, params.orderId);
      if (!order) return NOT_FOUND;
      if (!changeIssue(order.issues, params.issueId ?? '', body)) return NOT_FOUND;
      order.issueSummary = summaryOf(order.issues);
      return ok(order);
    },
  },
  {
    method: 'GET',
    pattern: '/operations/taxi/dashboard',
    handle: ({ world, query }) => {
      world.consoles.adopt(world.dispatch);
      return taxiDashboard(world.consoles, query);
    },
  },
  {
    method: 'GET',
    pattern: '/operations/taxi/trips/:tripId',
    handle: ({ world, params }) => {
      world.consoles.adopt(world.dispatch);
      const trip = tripRoute(world.consoles, params.tripId);
      return trip ? ok(withDriver(trip, world.consoles)) : NOT_FOUND;
    },
  },
  {
    method: 'POST',
    pattern: '/operations/taxi/trips/:tripId/assign',
    handle: ({ world, params, body }) => {
      const book = world.consoles;
      const trip = tripRoute(book, params.tripId);
      if (!trip) return NOT_FOUND;
      const driver = book.drivers.find((each) => each.id === field(body, 'driverId'));
      if (!driver) return NOT_FOUND;
      if (!trip.actions.includes('ASSIGN') || !driver.isAvailable) return CONFLICT;
      driver.isAvailable = false;
      driver.activeTrip = { id: trip.id, code: trip.code, status: 'ASSIGNED' };
      trip.driver = driver;
      trip.offerSummary = { ...trip.offerSummary, active: 0 };
      trip.timeline.assignedAt = new Date().toISOString();
      settleTrip(trip, 'ASSIGNED', 'DISPATCHER');
      return ok(trip);
    },
  },
  {
    method: 'POST',
    pattern: '/operations/taxi/trips/:tripId/release',
    handle: ({ world, params }) => {
      const book = world.consoles;
      const trip = tripRoute(book, params.tripId);
      if (!trip) return NOT_FOUND;
      if (!trip.actions.includes('RELEASE')) return CONFLICT;
      freeDriver(book, trip);
      trip.driver = null;
      settleTrip(trip, 'SEARCHING', 'DISPATCHER');
      return ok(trip);
    },
  },
  {
    method: 'POST',
    pattern: '/operations/taxi/trips/:tripId/redispatch',
    handle: ({ world, params }) => {
      const book = world.consoles;
      const trip = tripRoute(book, params.tripId);
      if (!trip) return NOT_FOUND;
      if (!trip.actions.includes('REDISPATCH')) return CONFLICT;
      const notified = book.drivers.filter((each) => each.isAvailable && each.location).length;
      trip.events.push(event('SEARCHING', 'DISPATCHER', 0));
      return ok({ notified, trip });
    },
  },
  {
    method: 'POST',
    pattern: '/operations/taxi/trips/:tripId/advance',
    handle: ({ world, params, body }) => {
      const book = world.consoles;
      const trip = tripRoute(book, params.tripId);
      if (!trip) return NOT_FOUND;
      const status = field(body, 'status');
      const from = typeof status === 'string' ? ADVANCES[status] : undefined;
      if (from === undefined) return failure(400, "Holat noto'g'ri", 'VALIDATION_FAILED');
      if (trip.status !== from) return CONFLICT;
      const next = status as Status;
      if (ENDED.includes(next)) freeDriver(book, trip);
      settleTrip(trip, next, 'DISPATCHER');
      return ok(trip);
    },
  },
  {
    method: 'POST',
    pattern: '/operations/taxi/trips/:tripId/cancel',
    handle: ({ world, params, body }) => {
      const book = world.consoles;
      const trip = tripRoute(book, params.tripId);
      if (!trip) return NOT_FOUND;
      const note = field(body, 'note');
      if (typeof note !== 'string' || note.trim().length < 3) {
        return failure(400, 'Bekor qilish sababi kerak', 'VALIDATION_FAILED');
      }
      if (!trip.actions.includes('CANCEL')) return CONFLICT;
      freeDriver(book, trip);
      trip.cancellation = { by: 'DISPATCHER', reasonId: null, note: note.trim() };
      trip.timeline.cancelledAt = new Date().toISOString();
      settleTrip(trip, 'CANCELLED', 'DISPATCHER');
      return ok(trip);
    },
  },
  {
    method: 'PATCH',
    pattern: '/operations/taxi/trips/:tripId/issues/:issueId',
    handle: ({ world, params, body }) => {
      const trip = tripRoute(world.consoles, params.tripId);
      if (!trip) return NOT_FOUND;
      if (!changeIssue(trip.issues, params.issueId ?? '', body)) return NOT_FOUND;
      trip.issueSummary = summaryOf(trip.issues);
      return ok(trip);
    },
  },
  {
    method: 'POST',
    pattern: '/operations/taxi/drivers/:driverId/offline',
    handle: ({ world, params }) => {
      const driver = world.consoles.drivers.find((each) => each.id === params.driverId);
      if (!driver) return NOT_FOUND;
      driver.isOnline = false;
      driver.isAvailable = false;
      return ok({ driverId: driver.id, isOnline: false, isAvailable: false });
    },
  },
];

// Control knobs.

function vehicleOf(book: ConsoleBook, id: unknown): CourierJson | DriverJson | undefined {
  return [...book.couriers, ...book.drivers].find((each) => each.id === id);
}

export const CONSOLE_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/consoles/move',
    handle: ({ stand, input }: ControlContext): Reply => {
      const vehicle = vehicleOf(stand.world.consoles, input.id);
      if (!vehicle || typeof input.lat !== 'number' || typeof input.lng !== 'number')
        return NOT_FOUND;
      vehicle.location = position({ lat: input.lat, lng: input.lng });
      return ok(vehicle);
    },
  },
  {
    method: 'POST',
    path: '/consoles/availability',
    handle: ({ stand, input }: ControlContext): Reply => {
      const vehicle = vehicleOf(stand.world.consoles, input.id);
      if (!vehicle || typeof input.isAvailable !== 'boolean') return NOT_FOUND;
      vehicle.isAvailable = input.isAvailable;
      return ok(vehicle);
    },
  },
  {
    method: 'POST',
    path: '/consoles/issue',
    handle: ({ stand, input }: ControlContext): Reply => {
      const book = stand.world.consoles;
      const reason = typeof input.reason === 'string' ? input.reason : 'Muammo';
      const order = book.orders.find((each) => each.id === input.id || each.code === input.id);
      const trip = book.trips.find((each) => each.id === input.id || each.code === input.id);
      const target = order ?? trip;
      if (!target) return NOT_FOUND;
      const opened = issue(book.nextId('issue'), order ? 'FOOD_ORDER' : 'TRIP', reason, null);
      target.issues.push(opened);
      target.issueSummary = summaryOf(target.issues);
      return ok(opened);
    },
  },
  {
    method: 'POST',
    path: '/consoles/grow',
    handle: ({ stand, input }: ControlContext): Reply => {
      const vehicles = typeof input.vehicles === 'number' ? input.vehicles : 1000;
      const kinds = input.kinds === 'delivery' || input.kinds === 'taxi' ? input.kinds : 'both';
      stand.world.consoles.grow(vehicles, kinds);
      stand.world.consoles.drift = input.drift === true;
      return ok({
        couriers: stand.world.consoles.couriers.length,
        drivers: stand.world.consoles.drivers.length,
      });
    },
  },
];
