import { z } from 'zod';
import {
  closedObject,
  integer,
  nonNegativeInteger,
  openObject,
  positiveInteger,
  timeText,
} from '../schema/notation';
import { AuthorSummarySchema } from './users';

/** A booking or a queue ticket. */
export const AppointmentSchema = openObject({
  id: z.string(),
  code: z.string(),
  kind: z.string(),
  status: z.string(),
  business: openObject({
    id: z.string(),
    name: z.string(),
    slug: z.string(),
    phone: z.string().nullable(),
    address: z.string().nullable(),
    coverUrl: z.string().nullable(),
  }),
  service: closedObject({
    id: z.string(),
    name: z.string(),
    durationMin: z.number(),
  }).nullable(),
  staff: openObject({
    id: z.string(),
    displayName: z.string(),
    title: z.string().nullable(),
    avatarUrl: z.string().nullable(),
  }).nullable(),
  schedule: closedObject({ startsAt: timeText, endsAt: timeText }).nullable(),
  queue: closedObject({
    date: z.string(),
    number: integer,
    ahead: integer.nullable(),
    nowServing: integer.nullable(),
  }).nullable(),
  price: closedObject({ tiyin: z.number().nullable(), currency: z.string() }),
  customer: closedObject({
    user: AuthorSummarySchema.nullable(),
    name: z.string(),
    phone: z.string(),
    note: z.string().nullable(),
    isCounterEntry: z.boolean(),
  }),
  serviceName: z.string().nullable(),
  viewer: closedObject({
    isCustomer: z.boolean(),
    isBusiness: z.boolean(),
    hasReview: z.boolean(),
    /** The actions the viewer may take; the action endpoint sends one of them. */
    actions: z.array(z.string()),
    cancellationFeeTiyin: z.number(),
  }),
  createdAt: timeText,
  updatedAt: timeText,
});
export type Appointment = z.infer<typeof AppointmentSchema>;

export const AvailabilitySlotSchema = closedObject({
  startsAt: timeText,
  endsAt: timeText,
  staffIds: z.array(z.string()),
});
export type AvailabilitySlot = z.infer<typeof AvailabilitySlotSchema>;

export const AvailabilitySchema = closedObject({
  date: z.string(),
  isClosed: z.boolean(),
  slots: z.array(AvailabilitySlotSchema),
});
export type Availability = z.infer<typeof AvailabilitySchema>;

/** A business's queue of one day. */
export const QueueStateSchema = closedObject({
  date: z.string(),
  isOpen: z.boolean(),
  nowServing: integer.nullable(),
  lastNumber: nonNegativeInteger,
  waitingCount: nonNegativeInteger,
  capacity: positiveInteger.nullable(),
  myTicket: AppointmentSchema.nullable(),
  tickets: z.array(AppointmentSchema).nullable(),
});
export type QueueState = z.infer<typeof QueueStateSchema>;
