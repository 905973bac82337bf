// The business workspace's query and mutation keys, and the shared fetchers of its records.
import type { QueryClient } from '@tanstack/react-query';
import { getManagedBusiness, listAppointments, listMyBusinesses } from '../../service/endpoints';
import type { Appointment, Business, ManagedBusiness, Page } from '../../service/types';

export const APPOINTMENTS_REFETCH_MS = 45_000;

export const businessKeys = {
  mine: ['businesses', 'mine'] as const,
  detail: (businessId: string) => ['business', businessId] as const,
  categories: ['business-categories'] as const,
  /** Shared with the appointments console: one fetcher, one data shape (the first page). */
  appointments: (businessId: string, date: string) => ['appointments', businessId, date] as const,
  settingsDraft: (viewerId: string, businessId: string) =>
    ['business-settings-draft', viewerId, businessId] as const,
} as const;

// The members' keys differ in the order of their parameters; each is kept as it is.
export const businessMutationKeys = {
  availability: (businessId: string, viewerId: string) =>
    ['business-availability', businessId, viewerId] as const,
  settingsSave: (viewerId: string, businessId: string) =>
    ['business-settings-save', viewerId, businessId] as const,
  catalogue: (businessId: string, viewerId: string) =>
    ['business-catalog', businessId, viewerId] as const,
  catalogueEdit: (businessId: string, viewerId: string, kind: string, recordId: string) =>
    ['business-catalog-edit', businessId, viewerId, kind, recordId] as const,
} as const;

export const myBusinessesQuery = {
  queryKey: businessKeys.mine,
  queryFn: (): Promise<Business[]> => listMyBusinesses(),
};

export function managedBusinessQuery(businessId: string) {
  return {
    queryKey: businessKeys.detail(businessId),
    queryFn: (): Promise<ManagedBusiness> => getManagedBusiness(businessId),
  };
}

export function todayAppointmentsQuery(businessId: string, date: string) {
  return {
    queryKey: businessKeys.appointments(businessId, date),
    queryFn: (): Promise<Page<Appointment>> => listAppointments({ businessId, date }),
  };
}

/** Writes fields of the answer into the open business and its entry of the viewer's list. */
export function patchBusinessCaches(
  client: QueryClient,
  businessId: string,
  fields: Partial<Business>,
  options: { readonly mine: boolean } = { mine: true },
): void {
  client.setQueryData<ManagedBusiness>(businessKeys.detail(businessId), (current) =>
    current === undefined ? current : { ...current, ...fields },
  );
  if (!options.mine) return;
  client.setQueryData<Business[]>(businessKeys.mine, (current) =>
    current?.map((entry) => (entry.id === businessId ? { ...entry, ...fields } : entry)),
  );
}

/** Puts a saved service or team member into the open business: in its place, or last if new. */
export function storeCatalogueRecord<List extends 'services' | 'staff'>(
  client: QueryClient,
  businessId: string,
  list: List,
  saved: ManagedBusiness[List][number],
): void {
  client.setQueryData<ManagedBusiness>(businessKeys.detail(businessId), (current) => {
    if (current === undefined) return current;
    const records: readonly ManagedBusiness[List][number][] = current[list];
    const known = records.some((entry) => entry.id === saved.id);
    return {
      ...current,
      [list]: known
        ? records.map((entry) => (entry.id === saved.id ? saved : entry))
        : [...records, saved],
    };
  });
}
