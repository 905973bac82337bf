import { z } from 'zod';
import {
  closedObject,
  integer,
  nonNegativeInteger,
  nullByDefault,
  openObject,
  positiveInteger,
  timeText,
  url,
} from '../schema/notation';
import {
  DispatchEventSchema,
  DispatchIssueSchema,
  DispatchRouteSchema,
  ReportedDispatchStatusSchema,
  DispatcherRefSchema,
  IssueSummarySchema,
  TaxiDispatchReviewSchema,
  TaxiTripActionSchema,
  VehiclePositionSchema,
} from './operations';

/** A taxi driver. */
export const DriverSchema = openObject({
  id: z.string(),
  userId: z.string(),
  displayName: z.string(),
  username: z.string().nullable(),
  phone: z.string().nullable(),
  avatarUrl: url().nullable(),
  verificationStatus: z.string(),
  vehicleClass: z.string(),
  vehicle: closedObject({
    make: z.string().nullable(),
    model: z.string().nullable(),
    color: z.string().nullable(),
    year: integer.nullable(),
    plateNumber: z.string().nullable(),
  }),
  rating: z.number().nullable(),
  tripCount: nonNegativeInteger,
  cancelCount: nonNegativeInteger,
  isOnline: z.boolean(),
  isAvailable: z.boolean(),
  onlineSince: timeText.nullable(),
  lastPingAt: timeText.nullable(),
  location: VehiclePositionSchema.nullable(),
  activeTrip: closedObject({ id: z.string(), code: z.string(), status: z.string() }).nullable(),
  distanceToNearestTripM: nonNegativeInteger.nullable(),
});
export type Driver = z.infer<typeof DriverSchema>;

export const TaxiTripSchema = openObject({
  id: z.string(),
  code: z.string(),
  status: ReportedDispatchStatusSchema,
  source: z.string(),
  dispatchMode: z.string(),
  vehicleClass: z.string(),
  passengerCount: positiveInteger.nullable(),
  route: DispatchRouteSchema,
  fare: closedObject({
    baseTiyin: nonNegativeInteger,
    distanceTiyin: nonNegativeInteger,
    timeTiyin: nonNegativeInteger,
    surchargeTiyin: nonNegativeInteger,
    quotedTiyin: nonNegativeInteger,
    finalTiyin: nonNegativeInteger.nullable(),
    cancellationFeeTiyin: nonNegativeInteger,
    currency: z.string(),
    paymentMethod: z.string(),
  }),
  deposit: closedObject({
    amountTiyin: nonNegativeInteger.nullable(),
    capturedTiyin: nonNegativeInteger.nullable(),
    status: z.string().nullable(),
  }),
  customer: closedObject({
    id: z.string(),
    displayName: z.string(),
    username: z.string().nullable(),
    phone: z.string(),
    contactPhone: z.string().nullable(),
    avatarUrl: url().nullable(),
  }),
  createdByDispatcher: nullByDefault(DispatcherRefSchema),
  driver: DriverSchema.nullable(),
  offerSummary: closedObject({
    active: nonNegativeInteger,
    total: nonNegativeInteger,
    lowestTiyin: nonNegativeInteger.nullable(),
  }),
  cancellation: closedObject({
    by: z.string().nullable(),
    reasonId: z.string().nullable(),
    note: z.string().nullable(),
  }),
  issueSummary: IssueSummarySchema,
  timeline: closedObject({
    scheduledAt: timeText.nullable(),
    expiresAt: timeText.nullable(),
    assignedAt: timeText.nullable(),
    arrivedAt: timeText.nullable(),
    startedAt: timeText.nullable(),
    completedAt: timeText.nullable(),
    cancelledAt: timeText.nullable(),
  }),
  actions: z.array(TaxiTripActionSchema),
  createdAt: timeText,
  updatedAt: timeText,
});
export type TaxiTrip = z.infer<typeof TaxiTripSchema>;

/** A driver's offer. */
export const TripOfferSchema = closedObject({
  id: z.string(),
  status: z.string(),
  priceTiyin: nonNegativeInteger,
  currency: z.string(),
  etaSeconds: nonNegativeInteger.nullable(),
  distanceM: nonNegativeInteger.nullable(),
  message: z.string().nullable(),
  expiresAt: timeText,
  respondedAt: timeText.nullable(),
  createdAt: timeText,
  driver: DriverSchema,
});
export type TripOffer = z.infer<typeof TripOfferSchema>;

export const TaxiTripDetailSchema = TaxiTripSchema.extend({
  offers: z.array(TripOfferSchema),
  events: z.array(DispatchEventSchema),
  reviews: z.array(TaxiDispatchReviewSchema),
  issues: z.array(DispatchIssueSchema),
});
export type TaxiTripDetail = z.infer<typeof TaxiTripDetailSchema>;

export const TaxiDashboardSchema = closedObject({
  trips: z.array(TaxiTripSchema),
  drivers: z.array(DriverSchema),
  metrics: closedObject({
    live: nonNegativeInteger,
    searching: nonNegativeInteger,
    assigned: nonNegativeInteger,
    inProgress: nonNegativeInteger,
    completedToday: nonNegativeInteger,
    cancelledToday: nonNegativeInteger,
    openIssues: nonNegativeInteger,
    driversOnline: nonNegativeInteger,
    driversAvailable: nonNegativeInteger,
  }),
  nextCursor: z.string().nullable(),
  hasMore: z.boolean(),
  refreshedAt: timeText,
});
export type TaxiDashboard = z.infer<typeof TaxiDashboardSchema>;

export const DriverOfflineResultSchema = closedObject({
  driverId: z.string(),
  isOnline: z.literal(false),
  isAvailable: z.literal(false),
});
export type DriverOfflineResult = z.infer<typeof DriverOfflineResultSchema>;
