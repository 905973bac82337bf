// Delivery and taxi operations, and the dispatcher's callers and saved places.

import { z } from 'zod';
import { apiRequest, type Transport } from '../http';
import { settleDelete } from '../write-outcome';
import { nonNegativeInteger } from '../schema/notation';
import {
  CallerSchema,
  DeliveryDashboardSchema,
  DeliveryOrderDetailSchema,
  DispatcherPlaceSchema,
  DriverOfflineResultSchema,
  TaxiDashboardSchema,
  TaxiTripDetailSchema,
  type Caller,
  type DeliveryDashboard,
  type DeliveryDashboardFilter,
  type DeliveryOrderDetail,
  type DispatcherPlace,
  type DispatchPoint,
  type DriverOfflineResult,
  type IssueStatus,
  type NewDeliveryOrder,
  type NewTaxiTrip,
  type TaxiDashboard,
  type TaxiDashboardFilter,
  type TaxiTripDetail,
} from '../types';
import { apiPath, presentText } from './path';

export const DASHBOARD_PAGE_SIZE = 50;

export interface DashboardQuery<F> {
  readonly filter: F;
  readonly search?: string | null;
  readonly status?: string | null;
  readonly cursor?: string | null;
}

function dashboardQuery<F extends string>(query: DashboardQuery<F>) {
  return {
    filter: query.filter,
    search: query.search,
    status: query.status,
    cursor: query.cursor,
    limit: DASHBOARD_PAGE_SIZE,
  };
}

export interface IssueUpdate {
  readonly status: IssueStatus;
  readonly notes?: string | null;
}

function issueBody(update: IssueUpdate) {
  return { status: update.status, notes: presentText(update.notes) };
}

export async function getDeliveryDashboard(
  query: DashboardQuery<DeliveryDashboardFilter>,
  transport?: Transport,
): Promise<DeliveryDashboard> {
  return apiRequest('/operations/delivery/dashboard', {
    query: dashboardQuery(query),
    schema: DeliveryDashboardSchema,
    transport,
  });
}

export async function getDeliveryOrder(orderId: string): Promise<DeliveryOrderDetail> {
  return apiRequest(apiPath`/operations/delivery/orders/${orderId}`, {
    schema: DeliveryOrderDetailSchema,
  });
}

export async function createDeliveryOrder(order: NewDeliveryOrder): Promise<DeliveryOrderDetail> {
  return apiRequest('/operations/delivery/orders', {
    method: 'POST',
    body: order,
    schema: DeliveryOrderDetailSchema,
  });
}

/** `driverId` names the courier. */
export async function assignDeliveryOrder(
  orderId: string,
  driverId: string,
): Promise<DeliveryOrderDetail> {
  return apiRequest(apiPath`/operations/delivery/orders/${orderId}/assign`, {
    method: 'POST',
    body: { driverId },
    schema: DeliveryOrderDetailSchema,
  });
}

export async function releaseDeliveryOrder(orderId: string): Promise<DeliveryOrderDetail> {
  return apiRequest(apiPath`/operations/delivery/orders/${orderId}/release`, {
    method: 'POST',
    body: {},
    schema: DeliveryOrderDetailSchema,
  });
}

export const DeliveryRedispatchSchema = z.object({
  notified: nonNegativeInteger,
  order: DeliveryOrderDetailSchema,
});
export type DeliveryRedispatch = z.infer<typeof DeliveryRedispatchSchema>;

export async function redispatchDeliveryOrder(orderId: string): Promise<DeliveryRedispatch> {
  return apiRequest(apiPath`/operations/delivery/orders/${orderId}/redispatch`, {
    method: 'POST',
    body: {},
    schema: DeliveryRedispatchSchema,
  });
}

export async function updateDeliveryOrderIssue(
  orderId: string,
  issueId: string,
  update: IssueUpdate,
): Promise<DeliveryOrderDetail> {
  return apiRequest(apiPath`/operations/delivery/orders/${orderId}/issues/${issueId}`, {
    method: 'PATCH',
    body: issueBody(update),
    schema: DeliveryOrderDetailSchema,
  });
}

export async function getTaxiDashboard(
  query: DashboardQuery<TaxiDashboardFilter>,
  transport?: Transport,
): Promise<TaxiDashboard> {
  return apiRequest('/operations/taxi/dashboard', {
    query: dashboardQuery(query),
    schema: TaxiDashboardSchema,
    transport,
  });
}

export async function getTaxiTrip(tripId: string): Promise<TaxiTripDetail> {
  return apiRequest(apiPath`/operations/taxi/trips/${tripId}`, { schema: TaxiTripDetailSchema });
}

export async function createTaxiTrip(trip: NewTaxiTrip): Promise<TaxiTripDetail> {
  return apiRequest('/operations/taxi/trips', {
    method: 'POST',
    body: trip,
    schema: TaxiTripDetailSchema,
  });
}

export async function listDispatcherCallers(
  phone: string,
  signal?: AbortSignal,
): Promise<Caller[]> {
  return apiRequest('/operations/dispatcher/callers', {
    query: { phone },
    signal,
    schema: z.array(CallerSchema),
  });
}

export async function listDispatcherPlaces(search?: string | null): Promise<DispatcherPlace[]> {
  return apiRequest('/operations/dispatcher/places', {
    query: { search },
    schema: z.array(DispatcherPlaceSchema),
  });
}

export interface NewDispatcherPlace {
  readonly name: string;
  readonly point: DispatchPoint;
  readonly placeId?: string | null;
}

export async function createDispatcherPlace(place: NewDispatcherPlace): Promise<DispatcherPlace> {
  return apiRequest('/operations/dispatcher/places', {
    method: 'POST',
    body: { name: place.name, point: place.point, placeId: presentText(place.placeId) },
    schema: DispatcherPlaceSchema,
  });
}

/** A place already gone was deleted by an attempt whose answer was lost. */
export async function deleteDispatcherPlace(placeId: string): Promise<{ id: string }> {
  return settleDelete(
    () =>
      apiRequest(apiPath`/operations/dispatcher/places/${placeId}`, {
        method: 'DELETE',
        schema: z.object({ id: z.string() }),
      }),
    { id: placeId },
  );
}

export async function assignTaxiTrip(tripId: string, driverId: string): Promise<TaxiTripDetail> {
  return apiRequest(apiPath`/operations/taxi/trips/${tripId}/assign`, {
    method: 'POST',
    body: { driverId },
    schema: TaxiTripDetailSchema,
  });
}

export async function releaseTaxiTrip(tripId: string): Promise<TaxiTripDetail> {
  return apiRequest(apiPath`/operations/taxi/trips/${tripId}/release`, {
    method: 'POST',
    body: {},
    schema: TaxiTripDetailSchema,
  });
}

export const TaxiRedispatchSchema = z.object({
  notified: nonNegativeInteger,
  trip: TaxiTripDetailSchema,
});
export type TaxiRedispatch = z.infer<typeof TaxiRedispatchSchema>;

export async function redispatchTaxiTrip(tripId: string): Promise<TaxiRedispatch> {
  return apiRequest(apiPath`/operations/taxi/trips/${tripId}/redispatch`, {
    method: 'POST',
    body: {},
    schema: TaxiRedispatchSchema,
  });
}

/** The statuses a dispatcher may move a trip on to. */
export type TaxiTripAdvance = 'ARRIVED' | 'IN_PROGRESS' | 'COMPLETED' | 'NO_SHOW';

export async function advanceTaxiTrip(
  tripId: string,
  status: TaxiTripAdvance,
): Promise<TaxiTripDetail> {
  return apiRequest(apiPath`/operations/taxi/trips/${tripId}/advance`, {
    method: 'POST',
    body: { status },
    schema: TaxiTripDetailSchema,
  });
}

export async function cancelTaxiTrip(
  tripId: string,
  note?: string | null,
): Promise<TaxiTripDetail> {
  return apiRequest(apiPath`/operations/taxi/trips/${tripId}/cancel`, {
    method: 'POST',
    body: { note: presentText(note) },
    schema: TaxiTripDetailSchema,
  });
}

export async function updateTaxiTripIssue(
  tripId: string,
  issueId: string,
  update: IssueUpdate,
): Promise<TaxiTripDetail> {
  return apiRequest(apiPath`/operations/taxi/trips/${tripId}/issues/${issueId}`, {
    method: 'PATCH',
    body: issueBody(update),
    schema: TaxiTripDetailSchema,
  });
}

export async function setTaxiDriverOffline(driverId: string): Promise<DriverOfflineResult> {
  return apiRequest(apiPath`/operations/taxi/drivers/${driverId}/offline`, {
    method: 'POST',
    body: {},
    schema: DriverOfflineResultSchema,
  });
}
