// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { settleWithin } from './call-window';

afterEach(() => {
  vi.useRealTimers();
});

describe('settleWithin', () => {
  it.each([
    ['a promise that resolves first', () => Promise.resolve('ok')],
    ['a promise that rejects first', () => Promise.reject(new Error('offline'))],
  ])('settles with %s and clears its timer', async (_, promise) => {
    vi.useFakeTimers();
    await settleWithin(promise());
    expect(vi.getTimerCount()).toBe(0);
  });

  it('gives up on a promise that never settles when the limit passes', async () => {
    vi.useFakeTimers();
    let settled = false;
    void settleWithin(new Promise(() => undefined), 1800).then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(1799);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(true);
  });
});
