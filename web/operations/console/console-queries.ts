// The consoles' query keys, polling and dashboard requests. The consoles stay live by polling:
// the dashboards also while the window is hidden, the inspectors only while it is shown.
export interface Polling {
  readonly refetchInterval: number;
  readonly refetchIntervalInBackground: boolean;
}

export const DELIVERY_DASHBOARD_POLLING: Polling = {
  refetchInterval: 12_000,
  refetchIntervalInBackground: true,
};
export const DELIVERY_ORDER_POLLING: Polling = {
  refetchInterval: 8_000,
  refetchIntervalInBackground: false,
};
export const TAXI_DASHBOARD_POLLING: Polling = {
  refetchInterval: 8_000,
  refetchIntervalInBackground: true,
};
export const TAXI_TRIP_POLLING: Polling = {
  refetchInterval: 6_000,
  refetchIntervalInBackground: false,
};

export const DELIVERY_DASHBOARD_ROOT = 'delivery-operations';
export const DELIVERY_ORDER_ROOT = 'delivery-order';
export const TAXI_DASHBOARD_ROOT = 'taxi-operations';
export const TAXI_TRIP_ROOT = 'taxi-trip';

export interface DashboardFilters<F extends string> {
  readonly filter: F;
  /** Empty for every status. */
  readonly status: string;
  /** As typed; sent trimmed. */
  readonly search: string;
}

export interface DashboardRequest<F extends string> {
  readonly filter: F;
  readonly status?: string;
  readonly search?: string;
  readonly cursor?: string;
}

/** The request of one page: status and search only when set, the cursor only after the first. */
export function dashboardRequest<F extends string>(
  filters: DashboardFilters<F>,
  cursor: string | null,
): DashboardRequest<F> {
  const search = filters.search.trim();
  return {
    filter: filters.filter,
    ...(filters.status !== '' ? { status: filters.status } : {}),
    ...(search !== '' ? { search } : {}),
    ...(cursor !== null ? { cursor } : {}),
  };
}

export interface Paged {
  readonly nextCursor: string | null;
  readonly hasMore: boolean;
}

export function nextPageCursor(last: Paged): string | null {
  return last.hasMore && last.nextCursor !== null ? last.nextCursor : null;
}
