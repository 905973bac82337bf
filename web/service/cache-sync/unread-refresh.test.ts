// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { queryClient, resetQueryCache } from '../query-client';
import type { UnreadCounts } from '../types';
import { createMergedUnreadRefresh } from './unread-refresh';

const COUNTS: UnreadCounts = { conversations: 1, messages: 4, mentions: 0, requests: 0 };

let fetchCounts: ReturnType<typeof vi.fn<() => Promise<UnreadCounts>>>;
let stored: UnreadCounts[];

function refresh() {
  return createMergedUnreadRefresh({
    fetchCounts,
    storeCounts: (counts) => {
      stored.push(counts);
    },
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  fetchCounts = vi.fn(() => Promise.resolve(COUNTS));
  stored = [];
});

afterEach(() => {
  vi.useRealTimers();
});

describe('merged unread refresh', () => {
  it('makes one request for ten asks within 120 ms, and a second timer for an ask 130 ms in', async () => {
    const merged = refresh();
    for (let ask = 0; ask < 10; ask += 1) {
      merged.request();
      await vi.advanceTimersByTimeAsync(10);
    }
    await vi.advanceTimersByTimeAsync(20);
    expect(fetchCounts).toHaveBeenCalledTimes(1);
    expect(stored).toEqual([COUNTS]);

    await vi.advanceTimersByTimeAsync(10);
    merged.request();
    await vi.advanceTimersByTimeAsync(119);
    expect(fetchCounts).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fetchCounts).toHaveBeenCalledTimes(2);
  });

  it('does not restart a pending timer', async () => {
    const merged = refresh();
    merged.request();
    await vi.advanceTimersByTimeAsync(100);
    merged.request();
    await vi.advanceTimersByTimeAsync(20);
    expect(fetchCounts).toHaveBeenCalledTimes(1);
  });

  it('ignores a failed request and asks again at the next request', async () => {
    fetchCounts.mockRejectedValueOnce(new Error('offline'));
    const merged = refresh();
    merged.request();
    await vi.advanceTimersByTimeAsync(120);
    expect(stored).toEqual([]);

    merged.request();
    await vi.advanceTimersByTimeAsync(120);
    expect(stored).toEqual([COUNTS]);
  });

  it("keeps the latest request's counters when an earlier answer arrives after it", async () => {
    const answers: ((counts: UnreadCounts) => void)[] = [];
    fetchCounts.mockImplementation(
      () =>
        new Promise((resolve) => {
          answers.push(resolve);
        }),
    );
    const earlier: UnreadCounts = { conversations: 2, messages: 5, mentions: 1, requests: 0 };
    const later: UnreadCounts = { conversations: 0, messages: 0, mentions: 0, requests: 0 };
    const merged = refresh();
    merged.request();
    await vi.advanceTimersByTimeAsync(120);
    merged.request();
    await vi.advanceTimersByTimeAsync(120);
    expect(answers).toHaveLength(2);

    answers[1]?.(later);
    await vi.advanceTimersByTimeAsync(0);
    answers[0]?.(earlier);
    await vi.advanceTimersByTimeAsync(0);

    expect(stored).toEqual([later]);
  });

  it('sends nothing once cancelled, and drops an answer that arrives after', async () => {
    let answer: (counts: UnreadCounts) => void = () => undefined;
    fetchCounts.mockImplementationOnce(
      () =>
        new Promise((resolve) => {
          answer = resolve;
        }),
    );
    const merged = refresh();
    merged.request();
    await vi.advanceTimersByTimeAsync(120);
    merged.cancel();
    answer(COUNTS);
    merged.request();
    await vi.advanceTimersByTimeAsync(500);

    expect(fetchCounts).toHaveBeenCalledTimes(1);
    expect(stored).toEqual([]);
  });

  it('drops the counters of an account that signed out while they were fetched', async () => {
    let answer: (counts: UnreadCounts) => void = () => undefined;
    fetchCounts.mockImplementationOnce(
      () =>
        new Promise((resolve) => {
          answer = resolve;
        }),
    );
    const merged = refresh();
    merged.request();
    await vi.advanceTimersByTimeAsync(120);
    resetQueryCache(queryClient);
    answer(COUNTS);
    await vi.advanceTimersByTimeAsync(0);

    expect(stored).toEqual([]);
  });
});
