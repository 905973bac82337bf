// The window's one cache of service data. Screens read through it by query key and change data
// through its mutations; sign-out empties it.
import { focusManager, QueryClient } from '@tanstack/react-query';
import { ApiError } from './api-error';
import { failedSlowly, QUICK_FAILURE_RETRY_DELAYS_MS, ranOutOfTime } from './time-limit';

export const QUERY_FRESH_MS = 20_000;
/** How long an entry no screen uses is kept. */
export const QUERY_UNUSED_KEPT_MS = 30 * 60_000;
/** Retries after the first failed attempt (1 s, then 2 s after the failure before). */
export const QUERY_MAX_RETRIES = QUICK_FAILURE_RETRY_DELAYS_MS.length;

/**
 * A client error (400-499) will fail the same way again, and a request that ran out of time, or
 * failed only after a while, has already kept the screen waiting: the user's own retry decides.
 * A quick failure gets two more tries.
 */
export function shouldRetryQuery(failureCount: number, error: unknown): boolean {
  if (error instanceof ApiError && error.status >= 400 && error.status <= 499) return false;
  if (ranOutOfTime(error) || failedSlowly(error)) return false;
  return failureCount < QUERY_MAX_RETRIES;
}

function queryRetryDelay(failureCount: number): number {
  return QUICK_FAILURE_RETRY_DELAYS_MS[failureCount] ?? 0;
}

export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: QUERY_FRESH_MS,
        gcTime: QUERY_UNUSED_KEPT_MS,
        retry: shouldRetryQuery,
        retryDelay: queryRetryDelay,
        refetchOnWindowFocus: true,
      },
      // A change may have reached the service before its answer was lost: never send it twice.
      mutations: { retry: false },
    },
  });
}

// The library only watches the page's visibility, which does not change when the user comes back
// from another window that merely covered this one; the window's focus event covers that.
focusManager.setEventListener((handleFocus) => {
  if (typeof window === 'undefined') return undefined;
  const listener = () => {
    handleFocus();
  };
  window.addEventListener('visibilitychange', listener, false);
  window.addEventListener('focus', listener, false);
  return () => {
    window.removeEventListener('visibilitychange', listener);
    window.removeEventListener('focus', listener);
  };
});

/** The window's one query cache, created when the web client loads. */
export const queryClient = createQueryClient();

// Counts the sign-outs of this window: work that began under an earlier count belongs to an
// account that is gone.
let epoch = 0;

/** The current account epoch; note it before awaiting anything that later writes to the cache. */
export function accountEpoch(): number {
  return epoch;
}

/** False once the account of `noted` (an earlier `accountEpoch()`) has signed out. */
export function isCurrentAccount(noted: number): boolean {
  return noted === epoch;
}

/**
 * Empties the cache for the next account. Requests still running cannot write into it: a dropped
 * query entry cancels its fetch (aborting the request where the fetcher passed the signal on),
 * and mutations still waiting for their answer lose their callbacks, so a late answer (or a
 * rollback) of the old account patches nothing.
 */
export function resetQueryCache(client: QueryClient = queryClient): void {
  epoch += 1;
  for (const mutation of client.getMutationCache().getAll()) {
    if (mutation.state.status !== 'pending') continue;
    mutation.setOptions({
      ...mutation.options,
      onMutate: undefined,
      onSuccess: undefined,
      onError: undefined,
      onSettled: undefined,
    });
  }
  client.clear();
}
