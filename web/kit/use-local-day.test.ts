import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useLocalDay, useTodayDateKey } from './use-local-day';

// A minute and a half before local midnight, whatever zone the tests run in.
const LATE_EVENING = new Date(2026, 2, 2, 23, 58, 30);

beforeEach(() => {
  vi.useFakeTimers({ now: LATE_EVENING });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function advance(ms: number) {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}

describe('the local day', () => {
  it('moves to the next local date past midnight', () => {
    const { result } = renderHook(useTodayDateKey);
    expect(result.current).toBe('2026-03-02');
    advance(120_000);
    expect(result.current).toBe('2026-03-03');
  });

  it('catches up with a clock that jumped ahead while the machine slept', () => {
    const { result } = renderHook(useTodayDateKey);
    act(() => {
      vi.setSystemTime(new Date(2026, 2, 5, 9, 0));
      vi.advanceTimersByTime(60_000);
    });
    expect(result.current).toBe('2026-03-05');
  });

  it('stays one value through the day, so memoised rows render again only at midnight', () => {
    const { result } = renderHook(useLocalDay);
    const evening = result.current;
    expect(evening).toEqual(new Date(2026, 2, 2));
    advance(60_000);
    expect(result.current).toBe(evening);
    advance(60_000);
    expect(result.current).toEqual(new Date(2026, 2, 3));
  });

  it('moves every screen that shows it, not only the first', () => {
    const first = renderHook(useTodayDateKey);
    const second = renderHook(useTodayDateKey);
    first.unmount();
    const third = renderHook(useTodayDateKey);
    advance(120_000);
    expect([second.result.current, third.result.current]).toEqual(['2026-03-03', '2026-03-03']);
  });
});
