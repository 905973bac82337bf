// @vitest-environment node
// How long ago an unknown outcome was is told by this page's own steady clock: a wall clock set
// back or forward since the failure neither keeps the creation unsure nor lets it go out again
// while a late write may still land.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { networkUnavailable } from './api-error';
import { CreationAttempts, CreationUnsure, type CreationList } from './create-once';
import { LATE_WRITE_SETTLE_MS } from './write-outcome';

interface Item {
  readonly id: string;
  readonly createdAt: string;
  readonly name: string;
}

const NOW = Date.parse('2026-12-17T12:00:00Z');
const HOUR_MS = 3_600_000;
const MADE: Item = { id: 'i2', createdAt: '2026-12-17T12:00:05Z', name: 'Soqol olish' };
const BEFORE: Item = { id: 'i1', createdAt: '2026-12-17T11:00:00Z', name: 'Soch olish' };

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});

afterEach(() => {
  vi.useRealTimers();
});

// The list holds only what was there before: the first attempt did not land.
const LISTS: [string, CreationList<Item>][] = [
  [
    'placed by the service’s marks',
    {
      read: () => Promise.resolve({ items: [BEFORE], next: null }),
      markOf: (item) => ({ id: item.id, at: item.createdAt }),
    },
  ],
  ['read whole', { readAll: () => Promise.resolve([BEFORE]), idOf: (item) => item.id }],
];

const CLOCKS: [string, number, number, boolean][] = [
  // The wall clock an hour back: by it the failure is still to come, yet the time limit passed.
  ['set back an hour, once the time limit has passed', -HOUR_MS, LATE_WRITE_SETTLE_MS, true],
  // An hour forward: by it the failure is long past, yet a late write may still land.
  ['set forward an hour, at once', HOUR_MS, 0, false],
];

describe.each(LISTS)('a creation on a list %s, the wall clock', (_list, list) => {
  it.each(CLOCKS)('%s', async (_clock, wallChange, elapsed, sentAgain) => {
    const attempts = new CreationAttempts(list);
    const send = vi
      .fn<() => Promise<Item>>()
      .mockRejectedValueOnce(networkUnavailable())
      .mockResolvedValueOnce(MADE);
    const creation = { content: { name: MADE.name }, matches: () => true, send };
    await expect(attempts.create(creation)).rejects.toThrow();
    vi.setSystemTime(NOW + wallChange);
    await vi.advanceTimersByTimeAsync(elapsed);
    const again = attempts.create(creation);
    if (sentAgain) {
      await expect(again).resolves.toEqual(MADE);
      expect(send).toHaveBeenCalledTimes(2);
    } else {
      await expect(again).rejects.toBeInstanceOf(CreationUnsure);
      expect(send).toHaveBeenCalledTimes(1);
    }
  });
});
