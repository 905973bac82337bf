// The records the delivery and taxi consoles share: enumerations, the dispatcher's inputs and
// the parts that orders and trips are made of.
import { z } from 'zod';
import {
  anyValue,
  closedObject,
  integerInRange,
  latitude,
  longitude,
  nonNegativeInteger,
  positiveInteger,
  timeText,
  url,
} from '../schema/notation';

export const DispatchStatusSchema = z.enum([
  'SEARCHING',
  'ASSIGNED',
  'ARRIVED',
  'IN_PROGRESS',
  'COMPLETED',
  'CANCELLED',
  'EXPIRED',
  'NO_SHOW',
]);
export type DispatchStatus = z.infer<typeof DispatchStatusSchema>;

/**
 * The status of an order, a trip or one of their events as the client reads it. The client
 * knows the `DispatchStatus` values; any other is kept as its text and shown so, rather than
 * failing a whole dashboard over one record. Records built for the service's side (the test
 * stand-in) still use the known values, hence the narrower input type.
 */
export const ReportedDispatchStatusSchema = z.string() as unknown as z.ZodType<
  string,
  DispatchStatus
>;

/** The `filter` query values of the delivery dashboard, offered as the console's quick filters. */
export const DeliveryDashboardFilterSchema = z.enum([
  'LIVE',
  'TODAY',
  'UNASSIGNED',
  'ISSUES',
  'MINE',
  'ALL',
]);
export type DeliveryDashboardFilter = z.infer<typeof DeliveryDashboardFilterSchema>;

export const TaxiDashboardFilterSchema = z.enum([
  'LIVE',
  'TODAY',
  'UNASSIGNED',
  'SCHEDULED',
  'ISSUES',
  'MINE',
  'ALL',
]);
export type TaxiDashboardFilter = z.infer<typeof TaxiDashboardFilterSchema>;

export const DeliveryOrderActionSchema = z.enum(['ASSIGN', 'RELEASE', 'REDISPATCH']);
export type DeliveryOrderAction = z.infer<typeof DeliveryOrderActionSchema>;

export const TaxiTripActionSchema = z.enum([
  'ASSIGN',
  'RELEASE',
  'REDISPATCH',
  'ARRIVE',
  'START',
  'COMPLETE',
  'NO_SHOW',
  'CANCEL',
]);
export type TaxiTripAction = z.infer<typeof TaxiTripActionSchema>;

export const IssueStatusSchema = z.enum(['PENDING', 'UNDER_REVIEW', 'RESOLVED', 'DISMISSED']);
export type IssueStatus = z.infer<typeof IssueStatusSchema>;

export const TaxiVehicleClassSchema = z.enum(['ECONOMY', 'COMFORT', 'MINIVAN']);
export type TaxiVehicleClass = z.infer<typeof TaxiVehicleClassSchema>;

export const DeliveryVehicleClassSchema = z.enum([
  'ECONOMY',
  'COMFORT',
  'MINIVAN',
  'CARGO',
  'MOTORBIKE',
  'BICYCLE',
  'FOOT',
]);
export type DeliveryVehicleClass = z.infer<typeof DeliveryVehicleClassSchema>;

export const ParcelSizeSchema = z.enum(['DOCUMENT', 'SMALL', 'MEDIUM', 'LARGE', 'BULKY']);
export type ParcelSize = z.infer<typeof ParcelSizeSchema>;

// Dispatcher inputs.

/** A pickup or drop-off point as a dispatcher enters it. */
export const DispatchPointSchema = closedObject({
  lat: latitude,
  lng: longitude,
  address: z.string().min(3).max(300),
  note: z.string().max(500).optional(),
  placeId: z.string().max(300).optional(),
  savedPlaceId: z.string().max(64).optional(),
});
export type DispatchPoint = z.infer<typeof DispatchPointSchema>;

const phoneText = z.string().min(5).max(32);
const nonceText = z.string().max(64);

/**
 * A dispatcher-created taxi trip. Built by the order composer and sent without a check on the
 * client; the schema records the request's fields and bounds. Absent fields mean: vehicleClass
 * "ECONOMY", passengerCount 1, allowOffers true.
 */
export const NewTaxiTripSchema = closedObject({
  callerPhone: phoneText,
  pickup: DispatchPointSchema,
  dropoff: DispatchPointSchema.optional(),
  vehicleClass: TaxiVehicleClassSchema.optional(),
  passengerCount: integerInRange(1, 12).optional(),
  contactPhone: phoneText.optional(),
  allowOffers: z.boolean().optional(),
  targetDriverId: z.string().max(64).optional(),
  clientNonce: nonceText.optional(),
});
export type NewTaxiTrip = z.infer<typeof NewTaxiTripSchema>;

/**
 * A dispatcher-created delivery order, built and sent like a taxi trip. Absent fields mean:
 * parcelSize "SMALL", allowOffers true.
 */
export const NewDeliveryOrderSchema = closedObject({
  callerPhone: phoneText,
  pickup: DispatchPointSchema,
  dropoff: DispatchPointSchema,
  vehicleClass: DeliveryVehicleClassSchema.optional(),
  parcelSize: ParcelSizeSchema.optional(),
  parcelDescription: z.string().max(500).optional(),
  senderName: z.string().min(2).max(80).optional(),
  senderPhone: phoneText.optional(),
  recipientName: z.string().min(2).max(80),
  recipientPhone: phoneText,
  allowOffers: z.boolean().optional(),
  clientNonce: nonceText.optional(),
});
export type NewDeliveryOrder = z.infer<typeof NewDeliveryOrderSchema>;

/** A place saved by dispatchers. */
export const DispatcherPlaceSchema = closedObject({
  id: z.string(),
  name: z.string(),
  address: z.string(),
  lat: z.number(),
  lng: z.number(),
  placeId: z.string().nullable(),
  useCount: nonNegativeInteger,
  lastUsedAt: timeText.nullable(),
  createdAt: timeText,
  updatedAt: timeText,
});
export type DispatcherPlace = z.infer<typeof DispatcherPlaceSchema>;

export const DispatchKindSchema = z.enum(['RIDE', 'DELIVERY']);
export type DispatchKind = z.infer<typeof DispatchKindSchema>;

/** An address known for a caller. */
export const CallerLocationSchema = closedObject({
  key: z.string(),
  label: z.string().nullable(),
  address: z.string(),
  lat: z.number(),
  lng: z.number(),
  placeId: z.string().nullable(),
  source: z.enum(['TRIP_HISTORY', 'SAVED_ADDRESS']),
  useCount: positiveInteger,
  lastUsedAt: timeText.nullable(),
  kinds: z.array(DispatchKindSchema),
});
export type CallerLocation = z.infer<typeof CallerLocationSchema>;

/** A customer found by phone number. */
export const CallerSchema = closedObject({
  id: z.string(),
  displayName: z.string(),
  username: z.string().nullable(),
  phone: z.string(),
  avatarUrl: url().nullable(),
  orderCount: nonNegativeInteger,
  recentOrders: z.array(
    closedObject({
      id: z.string(),
      code: z.string(),
      kind: DispatchKindSchema,
      status: ReportedDispatchStatusSchema,
      pickupAddress: z.string(),
      dropoffAddress: z.string().nullable(),
      createdAt: timeText,
    }),
  ),
  locations: z.array(CallerLocationSchema),
});
export type Caller = z.infer<typeof CallerSchema>;

// Parts of orders and trips.

export const RoutePointSchema = closedObject({
  lat: z.number(),
  lng: z.number(),
  address: z.string(),
  note: z.string().nullable(),
});
export type RoutePoint = z.infer<typeof RoutePointSchema>;

export const DispatchRouteSchema = closedObject({
  pickup: RoutePointSchema,
  dropoff: RoutePointSchema.nullable(),
  distanceM: nonNegativeInteger,
  durationS: nonNegativeInteger,
});
export type DispatchRoute = z.infer<typeof DispatchRouteSchema>;

export const VehiclePositionSchema = closedObject({
  lat: z.number(),
  lng: z.number(),
  headingDeg: z.number().nullable(),
  /** A time stamp. */
  at: z.number(),
});
export type VehiclePosition = z.infer<typeof VehiclePositionSchema>;

export const DispatcherRefSchema = closedObject({
  id: z.string(),
  displayName: z.string(),
  username: z.string().nullable(),
  phone: z.string(),
});
export type DispatcherRef = z.infer<typeof DispatcherRefSchema>;

export const IssueSummarySchema = closedObject({
  open: nonNegativeInteger,
  total: nonNegativeInteger,
  latestReason: z.string().nullable(),
});
export type IssueSummary = z.infer<typeof IssueSummarySchema>;

export const ParcelContactSchema = closedObject({
  name: z.string().nullable(),
  phone: z.string().nullable(),
});
export type ParcelContact = z.infer<typeof ParcelContactSchema>;

export const DispatchEventSchema = closedObject({
  id: z.string(),
  status: ReportedDispatchStatusSchema,
  actorRole: z.string(),
  lat: z.number().nullable(),
  lng: z.number().nullable(),
  meta: anyValue,
  createdAt: timeText,
});
export type DispatchEvent = z.infer<typeof DispatchEventSchema>;

export const DispatchReviewSchema = closedObject({
  id: z.string(),
  by: z.string(),
  stars: integerInRange(1, 5),
  comment: z.string().nullable(),
  tags: z.array(z.string()),
  createdAt: timeText,
});
export type DispatchReview = z.infer<typeof DispatchReviewSchema>;

/** A taxi trip's reviews carry whether they are hidden. */
export const TaxiDispatchReviewSchema = DispatchReviewSchema.extend({ hidden: z.boolean() });
export type TaxiDispatchReview = z.infer<typeof TaxiDispatchReviewSchema>;

export const DispatchIssueSchema = closedObject({
  id: z.string(),
  targetType: z.enum(['TRIP', 'FOOD_ORDER']),
  reason: z.string(),
  description: z.string().nullable(),
  status: IssueStatusSchema,
  reporter: closedObject({ id: z.string(), displayName: z.string(), phone: z.string() }),
  reviewerNotes: z.string().nullable(),
  createdAt: timeText,
  updatedAt: timeText,
});
export type DispatchIssue = z.infer<typeof DispatchIssueSchema>;
