// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  DELIVERY_DASHBOARD_POLLING,
  DELIVERY_ORDER_POLLING,
  dashboardRequest,
  nextPageCursor,
  TAXI_DASHBOARD_POLLING,
  TAXI_TRIP_POLLING,
} from './console-queries';
import { candidateLabel, keptChoice, nearestCandidates } from './dispatch-candidates';
import { routeMinutes } from '../dispatch/dispatcher-format';
import { haversineMeters } from '../maps/haversine';
import { formatDistance } from '../maps/maps-bootstrap';
import {
  canCancelWith,
  offerEta,
  passengersOf,
  progressActionsOf,
  TRIP_PROGRESS_ACTIONS,
  waitingText,
} from '../taxi/taxi-labels';
import { provisionalAddress } from '../dispatch/use-dispatch-draft';

const CHORSU = { lat: 41.3262, lng: 69.2348 };
const METRES_PER_DEGREE = (6_371_000 * Math.PI) / 180;
const north = (metres: number) => ({
  lat: CHORSU.lat + metres / METRES_PER_DEGREE,
  lng: CHORSU.lng,
});

describe('haversineMeters', () => {
  it.each([
    ['the same point', CHORSU, CHORSU, 0],
    ['850 m north', CHORSU, north(850), 850],
    ['one degree of longitude on the equator', { lat: 0, lng: 0 }, { lat: 0, lng: 1 }, 111_195],
    ['across the antimeridian', { lat: 0, lng: 179.5 }, { lat: 0, lng: -179.5 }, 111_195],
    ['antipodes, half the circumference', { lat: 0, lng: 0 }, { lat: 0, lng: 180 }, 20_015_087],
    ['pole to pole', { lat: 90, lng: 0 }, { lat: -90, lng: 0 }, 20_015_087],
  ])('%s', (_name, a, b, metres) => {
    expect(haversineMeters(a, b)).toBe(metres);
    expect(haversineMeters(b, a)).toBe(metres);
  });
});

interface Vehicle {
  id: string;
  isAvailable: boolean;
  location: { lat: number; lng: number } | null;
}

const vehicle = (id: string, metres: number | null, isAvailable = true): Vehicle => ({
  id,
  isAvailable,
  location: metres === null ? null : north(metres),
});

describe('the candidate choice', () => {
  const fleet = [
    vehicle('far', 2400),
    vehicle('busy', 100, false),
    vehicle('ali', 850),
    vehicle('unplaced', null),
    vehicle('bekzod', 1400),
  ];

  it('takes available vehicles with a position, nearest first', () => {
    expect(
      nearestCandidates(fleet, CHORSU).map(({ vehicle: each, distanceM }) => [each.id, distanceM]),
    ).toEqual([
      ['ali', 850],
      ['bekzod', 1400],
      ['far', 2400],
    ]);
  });

  it.each([
    ['no choice yet: the nearest', fleet, null, 'ali'],
    ['a chosen candidate is kept', fleet, 'bekzod', 'bekzod'],
    [
      'the chosen one turned busy: the nearest remaining',
      fleet.map((each) => (each.id === 'bekzod' ? { ...each, isAvailable: false } : each)),
      'bekzod',
      'ali',
    ],
    [
      'the nearest turned busy: the next nearest',
      fleet.map((each) => (each.id === 'ali' ? { ...each, isAvailable: false } : each)),
      'ali',
      'bekzod',
    ],
    ['a choice that was never a candidate', fleet, 'busy', 'ali'],
    ['no candidates: none', [vehicle('busy', 100, false), vehicle('unplaced', null)], 'busy', null],
  ])('%s', (_name, vehicles, chosen, expected) => {
    expect(keptChoice(nearestCandidates(vehicles, CHORSU), chosen)?.vehicle.id ?? null).toBe(
      expected,
    );
  });

  it.each([
    ['with a plate', '01A123BC', 850, '\u2068Ali\u2069 · 850 m · 01A123BC'],
    [
      'without a plate: the vehicle class',
      null,
      1400,
      `\u2068Ali\u2069 · ${formatDistance(1400)} · MOTORBIKE`,
    ],
    ['an empty plate: the vehicle class', '', 20, '\u2068Ali\u2069 · 20 m · MOTORBIKE'],
  ])('reads an option %s', (_name, plateNumber, metres, text) => {
    const label = candidateLabel(
      { displayName: 'Ali', vehicleClass: 'MOTORBIKE', vehicle: { plateNumber } },
      metres,
      formatDistance,
    );
    expect(label).toBe(text);
  });
});

describe('the dashboard requests', () => {
  it.each([
    ['the filter alone', { filter: 'LIVE', status: '', search: '' }, null, { filter: 'LIVE' }],
    [
      'status and trimmed search when set',
      { filter: 'ALL', status: 'ASSIGNED', search: '  Ali ' },
      null,
      { filter: 'ALL', status: 'ASSIGNED', search: 'Ali' },
    ],
    [
      'blank search is not sent',
      { filter: 'ISSUES', status: '', search: '   ' },
      null,
      { filter: 'ISSUES' },
    ],
    [
      'a later page with its cursor',
      { filter: 'LIVE', status: '', search: '' },
      '50',
      { filter: 'LIVE', cursor: '50' },
    ],
  ])('%s', (_name, filters, cursor, request) => {
    expect(dashboardRequest(filters, cursor)).toEqual(request);
  });

  it.each([
    [{ nextCursor: '50', hasMore: true }, '50'],
    [{ nextCursor: null, hasMore: false }, null],
    [{ nextCursor: '50', hasMore: false }, null],
    [{ nextCursor: null, hasMore: true }, null],
  ])('the next page of %o', (last, cursor) => {
    expect(nextPageCursor(last)).toBe(cursor);
  });

  it.each([
    ['delivery dashboard', DELIVERY_DASHBOARD_POLLING, 12_000, true],
    ['delivery order', DELIVERY_ORDER_POLLING, 8_000, false],
    ['taxi dashboard', TAXI_DASHBOARD_POLLING, 8_000, true],
    ['taxi trip', TAXI_TRIP_POLLING, 6_000, false],
  ])('polls the %s every %i ms, in the background: %s', (_name, polling, interval, background) => {
    expect(polling).toEqual({
      refetchInterval: interval,
      refetchIntervalInBackground: background,
    });
  });
});

describe('card and inspector texts', () => {
  it.each([
    [null, 1],
    [1, 1],
    [4, 4],
  ])('passengers %o show %i', (count, shown) => {
    expect(passengersOf(count)).toBe(shown);
  });

  it.each([
    [0, 'Haydovchi kutilmoqda'],
    [1, '1 taklif faol'],
    [2, '2 taklif faol'],
  ])('a trip waiting with %i active offers', (offers, text) => {
    expect(waitingText(offers)).toBe(text);
  });

  it.each([
    [null, 'ETA —'],
    [0, 'ETA —'],
    [1, '1 daq'],
    [60, '1 daq'],
    [61, '2 daq'],
  ])('an offer arriving in %o s', (seconds, text) => {
    expect(offerEta(seconds)).toBe(text);
  });

  it.each([
    [20, 1],
    [0, 1],
    [89, 1],
    [90, 2],
    [1100, 18],
  ])('a route of %i s takes %i minutes', (seconds, minutes) => {
    expect(routeMinutes(seconds)).toBe(minutes);
  });

  it.each([
    [
      ['START', 'NO_SHOW'],
      ['Safarni boshlash', "Yo'lovchi chiqmadi"],
    ],
    [['NO_SHOW', 'COMPLETE', 'ARRIVE', 'START'], TRIP_PROGRESS_ACTIONS.map((each) => each.label)],
    [['ASSIGN', 'CANCEL'], []],
  ])('progress buttons of %o, in the table order', (actions, labels) => {
    expect(progressActionsOf(actions).map((each) => each.label)).toEqual(labels);
  });

  it.each([
    ['', false],
    ['ab', false],
    ['    ', false],
    [' ab ', false],
    ['abc', true],
    ['  Mijoz so‘radi ', true],
  ])('a cancel reason %o allows cancelling: %s', (reason, allowed) => {
    expect(canCancelWith(reason)).toBe(allowed);
  });

  it.each([
    [{ lat: 41.3262, lng: 69.2348 }, '41.326200, 69.234800'],
    [{ lat: -0.1234567, lng: 179.9999999 }, '-0.123457, 180.000000'],
  ])('a picked point %o is first named by its coordinates', (point, text) => {
    expect(provisionalAddress(point)).toBe(text);
  });
});
