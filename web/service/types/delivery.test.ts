// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { describeSchemaFailure } from '../schema/notation';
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

  it('refuses the whole dashboard when one order has an unknown status', () => {
    const bad = { ...deliveryOrderJson(), status: 'LOST' };
    const result = DeliveryDashboardSchema.safeParse(dashboard([deliveryOrderJson(), bad]));
    expect(result.success).toBe(false);
    if (!result.success)
      expect(describeSchemaFailure(result.error)).toMatch(/^orders\[1\]\.status: /);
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
