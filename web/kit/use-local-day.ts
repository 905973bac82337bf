import { useSyncExternalStore } from 'react';
import { todayDateKey } from './today-date-key';

// Looked at again at least once a minute, not only at midnight: a machine waking from sleep or
// moved to another time zone reaches a new day without the midnight timer firing on time.
const LONGEST_WAIT_MS = 60_000;

function untilNextLocalMidnight(now: Date): number {
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  return Math.max(midnight.getTime() - now.getTime(), 1);
}

// One clock for every screen that labels by day: the same Date stands for the whole day, so a
// memoised row that takes it renders again only when the day changes.
let today = new Date(0);
const listeners = new Set<() => void>();
let timer: ReturnType<typeof setTimeout> | undefined;

function readToday(): Date {
  const now = new Date();
  const start = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  if (start.getTime() !== today.getTime()) today = start;
  return today;
}

function schedule() {
  timer = setTimeout(tick, Math.min(untilNextLocalMidnight(new Date()), LONGEST_WAIT_MS));
}

function tick() {
  // Each listener reads the day again and renders only if it changed.
  for (const listener of listeners) listener();
  schedule();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  if (listeners.size === 1) schedule();
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0) {
      clearTimeout(timer);
      timer = undefined;
    }
  };
}

/** The start of the local calendar day, following the clock past midnight. */
export function useLocalDay(): Date {
  return useSyncExternalStore(subscribe, readToday);
}

/** The local calendar date as "YYYY-MM-DD", following the clock past midnight. */
export function useTodayDateKey(): string {
  return todayDateKey(useLocalDay());
}
