// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { planOperationsRoute, routeKey, type RoutePlan } from './route-plan';

describe('planOperationsRoute', () => {
  const pickup = { lat: 41.31, lng: 69.27 };
  const dropoff = { lat: 41.33, lng: 69.29 };
  const vehicle = { lat: 41.3, lng: 69.25, headingDeg: 90, at: 1 };
  const truck = { lat: 41.3, lng: 69.25 };
  it.each([
    [
      'ASSIGNED',
      vehicle,
      dropoff,
      { origin: truck, destination: dropoff, waypoints: [pickup], isLive: true },
    ],
    [
      'ASSIGNED',
      vehicle,
      null,
      { origin: truck, destination: pickup, waypoints: [], isLive: true },
    ],
    [
      'ARRIVED',
      vehicle,
      dropoff,
      { origin: truck, destination: dropoff, waypoints: [], isLive: true },
    ],
    [
      'IN_PROGRESS',
      vehicle,
      dropoff,
      { origin: truck, destination: dropoff, waypoints: [], isLive: true },
    ],
    ['ARRIVED', vehicle, null, null],
    ['IN_PROGRESS', vehicle, null, null],
    [
      'ASSIGNED',
      null,
      dropoff,
      { origin: pickup, destination: dropoff, waypoints: [], isLive: false },
    ],
    [
      'SEARCHING',
      vehicle,
      dropoff,
      { origin: pickup, destination: dropoff, waypoints: [], isLive: false },
    ],
    ['COMPLETED', null, null, null],
  ] as const)('%s, vehicle %j, dropoff %j: %j', (status, car, to, plan) => {
    expect(planOperationsRoute({ status, pickup, dropoff: to, vehicle: car })).toEqual(plan);
  });
});

describe('routeKey', () => {
  const plan = (lat: number): RoutePlan => ({
    origin: { lat, lng: 69.25 },
    destination: { lat: 41.33, lng: 69.29 },
    waypoints: [],
    isLive: true,
  });
  it.each([
    [0.0001, true],
    [0.0002, true],
    [0.001, false],
  ])('a move of %d° keeps the key: %s', (move, same) => {
    expect(routeKey('a', plan(41.3 + move)) === routeKey('a', plan(41.3))).toBe(same);
  });

  it('has no key without a subject or a plan', () => {
    expect(routeKey(null, plan(41.3))).toBeNull();
    expect(routeKey('a', null)).toBeNull();
  });
});
