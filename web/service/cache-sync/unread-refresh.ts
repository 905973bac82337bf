// One request for the unread counters however many events ask for it within a short while: a
// burst of messages or read changes costs the service one call. Framework-free.
import { getUnreadCounts } from '../endpoints';
import { accountEpoch, isCurrentAccount } from '../query-client';
import { sessionStore } from '../session-store';
import type { UnreadCounts } from '../types';

export const UNREAD_REFRESH_DELAY_MS = 120;

export interface MergedUnreadRefresh {
  /** Starts the timer unless one is pending; a pending one is not restarted. */
  request(): void;
  /** Cancels a pending timer; later requests do nothing and a late answer is dropped. */
  cancel(): void;
}

export interface UnreadRefreshOptions {
  readonly fetchCounts?: () => Promise<UnreadCounts>;
  readonly storeCounts?: (counts: UnreadCounts) => void;
  readonly delayMs?: number;
}

export function createMergedUnreadRefresh(options: UnreadRefreshOptions = {}): MergedUnreadRefresh {
  const fetchCounts = options.fetchCounts ?? getUnreadCounts;
  const storeCounts =
    options.storeCounts ??
    ((counts: UnreadCounts) => {
      sessionStore.getState().setUnread(counts);
    });
  const delayMs = options.delayMs ?? UNREAD_REFRESH_DELAY_MS;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let cancelled = false;
  // The number of the latest fetch: an earlier one answering after it holds older counters.
  let latestFetch = 0;

  const refresh = async () => {
    // An answer for an account that signed out meanwhile must not land on the next one.
    const epoch = accountEpoch();
    latestFetch += 1;
    const fetch = latestFetch;
    try {
      const counts = await fetchCounts();
      if (!cancelled && fetch === latestFetch && isCurrentAccount(epoch)) storeCounts(counts);
    } catch {
      // The next event or connection asks again; nothing to show.
    }
  };

  return {
    request() {
      if (cancelled || timer !== null) return;
      timer = setTimeout(() => {
        timer = null;
        void refresh();
      }, delayMs);
    },
    cancel() {
      cancelled = true;
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
}
