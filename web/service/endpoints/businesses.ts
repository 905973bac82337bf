// Businesses, their services and staff, appointments and the queue.

import { z } from 'zod';
import { apiRequest } from '../http';
import { settleDelete } from '../write-outcome';
import { checkRequest } from '../schema/notation';
import {
  AppointmentSchema,
  AvailabilitySchema,
  browsablePageOf,
  BusinessCategorySchema,
  BusinessHoursInputSchema,
  BusinessSchema,
  BusinessServiceSchema,
  DeleteResultSchema,
  ManagedBusinessSchema,
  pageOf,
  QueueStateSchema,
  StaffMemberSchema,
  type Appointment,
  type Availability,
  type Business,
  type BusinessCategory,
  type BusinessHoursInput,
  type BusinessProfileInput,
  type BusinessService,
  type DeleteResult,
  type ManagedBusiness,
  type Page,
  type QueueState,
  type StaffMember,
} from '../types';
import { apiPath, presentText } from './path';

export const BUSINESS_PAGE_SIZE = 24;
export const APPOINTMENT_PAGE_SIZE = 50;

export async function listMyBusinesses(): Promise<Business[]> {
  return apiRequest('/businesses/mine', { schema: z.array(BusinessSchema) });
}

export async function listBusinessCategories(): Promise<BusinessCategory[]> {
  return apiRequest('/businesses/categories', { schema: z.array(BusinessCategorySchema) });
}

export interface BusinessSearch {
  readonly q?: string | null;
  readonly categoryId?: string | null;
  readonly cursor?: string | null;
  readonly openNow?: boolean | null;
}

export async function listBusinesses(search: BusinessSearch = {}): Promise<Page<Business>> {
  return apiRequest('/businesses', {
    query: {
      q: search.q,
      categoryId: search.categoryId,
      cursor: search.cursor,
      openNow: search.openNow,
      sort: 'popular',
      limit: BUSINESS_PAGE_SIZE,
    },
    schema: browsablePageOf(BusinessSchema),
  });
}

export async function getManagedBusiness(businessId: string): Promise<ManagedBusiness> {
  return apiRequest(apiPath`/businesses/${businessId}/manage`, { schema: ManagedBusinessSchema });
}

export interface NewBusiness {
  readonly name: string;
  readonly categoryId: string;
  readonly description?: string | null;
  readonly address?: string | null;
  readonly phone?: string | null;
}

export async function createBusiness(business: NewBusiness): Promise<ManagedBusiness> {
  return apiRequest('/businesses', {
    method: 'POST',
    body: {
      name: business.name.trim(),
      categoryId: business.categoryId,
      description: presentText(business.description),
      address: presentText(business.address),
      phone: presentText(business.phone?.replace(/\D/g, '')),
    },
    schema: ManagedBusinessSchema,
  });
}

/** The cover's media identifiers, the new cover first. */
export interface BusinessCoverChange {
  readonly mediaIds: readonly string[];
}

export async function updateBusiness(
  businessId: string,
  change: BusinessProfileInput | BusinessCoverChange,
  signal?: AbortSignal,
): Promise<ManagedBusiness> {
  return apiRequest(apiPath`/businesses/${businessId}`, {
    method: 'PATCH',
    body: change,
    signal,
    schema: ManagedBusinessSchema,
  });
}

export async function setBusinessOpen(businessId: string, isOpen: boolean): Promise<Business> {
  return apiRequest(apiPath`/businesses/${businessId}/open`, {
    method: 'PUT',
    body: { isOpen },
    schema: BusinessSchema,
  });
}

/** Fails with a validation error, sending nothing, when the week breaks its rules. */
export async function setBusinessHours(
  businessId: string,
  hours: BusinessHoursInput,
): Promise<Business> {
  const checked = checkRequest(BusinessHoursInputSchema, hours);
  return apiRequest(apiPath`/businesses/${businessId}/hours`, {
    method: 'PUT',
    body: { hours: checked },
    schema: BusinessSchema,
  });
}

export interface BusinessServiceInput {
  readonly name: string;
  readonly description: string;
  readonly durationMin: number;
  /** A fixed price in tiyin; null when the price is agreed on request. */
  readonly priceTiyin: number | null;
}

function priceType(priceTiyin: number | null): 'FIXED' | 'ON_REQUEST' {
  return priceTiyin === null ? 'ON_REQUEST' : 'FIXED';
}

export async function createBusinessService(
  businessId: string,
  service: BusinessServiceInput,
): Promise<BusinessService> {
  return apiRequest(apiPath`/businesses/${businessId}/services`, {
    method: 'POST',
    body: {
      name: service.name,
      description: service.description,
      durationMin: service.durationMin,
      priceType: priceType(service.priceTiyin),
      priceTiyin: service.priceTiyin ?? undefined,
    },
    schema: BusinessServiceSchema,
  });
}

/** An edit of every field (the price sent as null when there is none), or a switch of isActive. */
export async function updateBusinessService(
  businessId: string,
  serviceId: string,
  change: BusinessServiceInput | { readonly isActive: boolean },
): Promise<BusinessService> {
  const body =
    'isActive' in change
      ? { isActive: change.isActive }
      : {
          name: change.name,
          description: change.description,
          durationMin: change.durationMin,
          priceType: priceType(change.priceTiyin),
          priceTiyin: change.priceTiyin,
        };
  return apiRequest(apiPath`/businesses/${businessId}/services/${serviceId}`, {
    method: 'PATCH',
    body,
    schema: BusinessServiceSchema,
  });
}

export async function deleteBusinessService(
  businessId: string,
  serviceId: string,
): Promise<DeleteResult> {
  // A record already gone was deleted by an attempt whose answer was lost.
  return settleDelete(
    () =>
      apiRequest(apiPath`/businesses/${businessId}/services/${serviceId}`, {
        method: 'DELETE',
        schema: DeleteResultSchema,
      }),
    { deleted: true },
  );
}

export interface StaffMemberInput {
  readonly displayName: string;
  readonly title: string;
  readonly isBookable: boolean;
  readonly serviceIds: readonly string[];
}

export async function createBusinessStaffMember(
  businessId: string,
  member: StaffMemberInput,
): Promise<StaffMember> {
  return apiRequest(apiPath`/businesses/${businessId}/staff`, {
    method: 'POST',
    body: {
      displayName: member.displayName,
      title: member.title,
      isBookable: member.isBookable,
      serviceIds: member.serviceIds,
    },
    schema: StaffMemberSchema,
  });
}

/** An edit, the bookable switch, or a restore (active again, not bookable). */
export type StaffMemberChange =
  | StaffMemberInput
  | { readonly isBookable: boolean }
  | { readonly isActive: true; readonly isBookable: false };

export async function updateBusinessStaffMember(
  businessId: string,
  staffId: string,
  change: StaffMemberChange,
): Promise<StaffMember> {
  return apiRequest(apiPath`/businesses/${businessId}/staff/${staffId}`, {
    method: 'PATCH',
    body: change,
    schema: StaffMemberSchema,
  });
}

export async function deleteBusinessStaffMember(
  businessId: string,
  staffId: string,
): Promise<DeleteResult> {
  return settleDelete(
    () =>
      apiRequest(apiPath`/businesses/${businessId}/staff/${staffId}`, {
        method: 'DELETE',
        schema: DeleteResultSchema,
      }),
    { deleted: true },
  );
}

export interface AppointmentListQuery {
  readonly businessId: string;
  readonly date?: string | null;
  readonly status?: string | null;
  readonly cursor?: string | null;
}

export async function listAppointments(query: AppointmentListQuery): Promise<Page<Appointment>> {
  return apiRequest('/appointments', {
    query: {
      role: 'business',
      businessId: query.businessId,
      date: query.date,
      status: query.status,
      cursor: query.cursor,
      limit: APPOINTMENT_PAGE_SIZE,
    },
    schema: pageOf(AppointmentSchema),
  });
}

// The records name this action "no_show"; its endpoint spells it with a hyphen.
const APPOINTMENT_ACTION_PATHS: Readonly<Record<string, string>> = { no_show: 'no-show' };

/** Sends one of the words of the appointment's `viewer.actions`. */
export async function sendAppointmentAction(
  appointmentId: string,
  action: string,
): Promise<Appointment> {
  // Own keys only: an action named like a built-in ("constructor") is sent as it stands.
  const word =
    (Object.hasOwn(APPOINTMENT_ACTION_PATHS, action)
      ? APPOINTMENT_ACTION_PATHS[action]
      : undefined) ?? action;
  return apiRequest(apiPath`/appointments/${appointmentId}/${word}`, {
    method: 'POST',
    body: {},
    schema: AppointmentSchema,
  });
}

export interface AvailabilityQuery {
  readonly date: string;
  readonly serviceId?: string | null;
  readonly staffId?: string | null;
}

export async function getBusinessAvailability(
  businessId: string,
  query: AvailabilityQuery,
): Promise<Availability> {
  return apiRequest(apiPath`/businesses/${businessId}/availability`, {
    query: {
      date: query.date,
      serviceId: presentText(query.serviceId),
      staffId: presentText(query.staffId),
    },
    schema: AvailabilitySchema,
  });
}

export interface BookingInput {
  readonly customerName: string;
  readonly customerPhone: string;
  readonly serviceId?: string | null;
  readonly staffId?: string | null;
  readonly note?: string | null;
}

function bookingBody(booking: BookingInput) {
  return {
    customerName: booking.customerName,
    customerPhone: booking.customerPhone,
    serviceId: presentText(booking.serviceId),
    staffId: presentText(booking.staffId),
    note: presentText(booking.note),
  };
}

export async function createAppointment(
  businessId: string,
  booking: BookingInput & { readonly startsAt: string },
): Promise<Appointment> {
  return apiRequest(apiPath`/businesses/${businessId}/appointments`, {
    method: 'POST',
    body: { ...bookingBody(booking), startsAt: booking.startsAt },
    schema: AppointmentSchema,
  });
}

export async function getBusinessQueue(businessId: string, date: string): Promise<QueueState> {
  return apiRequest(apiPath`/businesses/${businessId}/queue`, {
    query: { date },
    schema: QueueStateSchema,
  });
}

export async function createQueueTicket(
  businessId: string,
  booking: BookingInput,
): Promise<Appointment> {
  return apiRequest(apiPath`/businesses/${businessId}/queue`, {
    method: 'POST',
    body: bookingBody(booking),
    schema: AppointmentSchema,
  });
}

/** The called ticket, or null when nobody waits. */
export async function callNextInQueue(
  businessId: string,
  date: string,
): Promise<Appointment | null> {
  return apiRequest(apiPath`/businesses/${businessId}/queue/next`, {
    method: 'POST',
    query: { date },
    schema: AppointmentSchema.nullable(),
  });
}

export async function setBusinessQueueOpen(
  businessId: string,
  isOpen: boolean,
  date?: string | null,
): Promise<QueueState> {
  return apiRequest(apiPath`/businesses/${businessId}/queue/open`, {
    method: 'PUT',
    body: { isOpen, date: presentText(date) },
    schema: QueueStateSchema,
  });
}
