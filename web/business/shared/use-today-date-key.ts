import { useEffect, useState } from 'react';
import { todayDateKey } from './today-date-key';

// Looked at again at least once a minute, not only at midnight: a machine waking from sleep or
// moved to another time zone reaches a new day without the midnight timer firing on time.
const LONGEST_WAIT_MS = 60_000;

function untilNextLocalMidnight(now: Date): number {
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  return Math.max(midnight.getTime() - now.getTime(), 1);
}

/** The local calendar date as "YYYY-MM-DD", following the clock past midnight. */
export function useTodayDateKey(): string {
  const [today, setToday] = useState(todayDateKey);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const check = () => {
      const now = new Date();
      setToday(todayDateKey(now));
      timer = setTimeout(check, Math.min(untilNextLocalMidnight(now), LONGEST_WAIT_MS));
    };
    check();
    return () => {
      clearTimeout(timer);
    };
  }, []);
  return today;
}
