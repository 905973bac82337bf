// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DeliveryDashboardSchema, DeliveryOrderSchema } from './delivery';
import { deliveryOrderJson } from './fixtures.test-support';

const metrics = {
  live: 1,
  searching: 1,
  completedToday: 0,
  openIssues: 0,
  couriersOnline: 0,
  couriersAvailable: 0,
};

function dashboard(orders: unknown[]) {
  return { orders, couriers: [], metrics, nextCursor: null, hasMore: false, refreshedAt: 'now' };
}

describe('DeliveryOrder', () => {
  it('reads an absent dispatcher as null', () => {
    expect(DeliveryOrderSchema.parse(deliveryOrderJson()).createdByDispatcher).toBeNull();
  });

  it('keeps the whole dashboard when one order has a status the client does not know', () => {
    const unknown = { ...deliveryOrderJson(), id: 'o-2', status: 'RETURNING' };
    const parsed = DeliveryDashboardSchema.parse(dashboard([deliveryOrderJson(), unknown]));
    expect(parsed.orders.map((order) => order.status)).toEqual(['SEARCHING', 'RETURNING']);
  });

  it.each([
    ['an unknown action', { actions: ['TELEPORT'] }],
    [
      'a negative quoted fare',
      { fare: { quotedTiyin: -1, finalTiyin: null, currency: 'UZS', paymentMethod: 'CASH' } },
    ],
  ])('is refused for %s', (_, change) => {
    expect(DeliveryOrderSchema.safeParse({ ...deliveryOrderJson(), ...change }).success).toBe(
      false,
    );
  });
});
