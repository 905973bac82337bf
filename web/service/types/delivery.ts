import { z } from 'zod';
import {
  closedObject,
  nonNegativeInteger,
  nullByDefault,
  openObject,
  positiveInteger,
  timeText,
  url,
} from '../schema/notation';
import {
  DeliveryOrderActionSchema,
  DispatchEventSchema,
  DispatchIssueSchema,
  DispatchReviewSchema,
  DispatchRouteSchema,
  ReportedDispatchStatusSchema,
  DispatcherRefSchema,
  IssueSummarySchema,
  ParcelContactSchema,
  VehiclePositionSchema,
} from './operations';

/** A delivery courier. */
export const CourierSchema = openObject({
  id: z.string(),
  userId: z.string(),
  displayName: z.string(),
  username: z.string().nullable(),
  phone: z.string().nullable(),
  avatarUrl: url().nullable(),
  vehicleClass: z.string(),
  vehicle: closedObject({
    make: z.string().nullable(),
    model: z.string().nullable(),
    color: z.string().nullable(),
    plateNumber: z.string().nullable(),
  }),
  rating: z.number().nullable(),
  isOnline: z.boolean(),
  isAvailable: z.boolean(),
  lastPingAt: timeText.nullable(),
  location: VehiclePositionSchema.nullable(),
  activeOrder: closedObject({ id: z.string(), code: z.string(), status: z.string() }).nullable(),
  distanceToNearestOrderM: nonNegativeInteger.nullable(),
});
export type Courier = z.infer<typeof CourierSchema>;

export const DeliveryOrderSchema = openObject({
  id: z.string(),
  code: z.string(),
  status: ReportedDispatchStatusSchema,
  source: z.string(),
  origin: closedObject({
    type: z.string(),
    id: z.string().nullable(),
    label: z.string().nullable(),
  }),
  route: DispatchRouteSchema,
  parcel: closedObject({
    size: z.string().nullable(),
    description: z.string().nullable(),
    weightG: nonNegativeInteger.nullable(),
    declaredValueTiyin: nonNegativeInteger.nullable(),
    sender: ParcelContactSchema,
    recipient: ParcelContactSchema,
  }),
  fare: closedObject({
    quotedTiyin: nonNegativeInteger,
    finalTiyin: nonNegativeInteger.nullable(),
    currency: z.string(),
    paymentMethod: z.string(),
  }),
  orderer: closedObject({
    id: z.string(),
    displayName: z.string(),
    username: z.string().nullable(),
    phone: z.string(),
    avatarUrl: url().nullable(),
  }),
  createdByDispatcher: nullByDefault(DispatcherRefSchema),
  courier: CourierSchema.nullable(),
  restaurant: closedObject({
    orderId: z.string(),
    code: z.string(),
    name: z.string(),
    phone: z.string().nullable(),
    address: z.string().nullable(),
    status: z.string(),
  }).nullable(),
  issueSummary: IssueSummarySchema,
  timeline: closedObject({
    assignedAt: timeText.nullable(),
    arrivedAt: timeText.nullable(),
    startedAt: timeText.nullable(),
    completedAt: timeText.nullable(),
    cancelledAt: timeText.nullable(),
  }),
  actions: z.array(DeliveryOrderActionSchema),
  createdAt: timeText,
  updatedAt: timeText,
});
export type DeliveryOrder = z.infer<typeof DeliveryOrderSchema>;

export const DeliveryOrderDetailSchema = DeliveryOrderSchema.extend({
  food: closedObject({
    note: z.string().nullable(),
    totalTiyin: nonNegativeInteger,
    items: z.array(
      closedObject({
        id: z.string(),
        name: z.string(),
        quantity: positiveInteger,
        note: z.string().nullable(),
      }),
    ),
  }).nullable(),
  events: z.array(DispatchEventSchema),
  reviews: z.array(DispatchReviewSchema),
  issues: z.array(DispatchIssueSchema),
});
export type DeliveryOrderDetail = z.infer<typeof DeliveryOrderDetailSchema>;

export const DeliveryDashboardSchema = closedObject({
  orders: z.array(DeliveryOrderSchema),
  couriers: z.array(CourierSchema),
  metrics: closedObject({
    live: nonNegativeInteger,
    searching: nonNegativeInteger,
    completedToday: nonNegativeInteger,
    openIssues: nonNegativeInteger,
    couriersOnline: nonNegativeInteger,
    couriersAvailable: nonNegativeInteger,
  }),
  nextCursor: z.string().nullable(),
  hasMore: z.boolean(),
  refreshedAt: timeText,
});
export type DeliveryDashboard = z.infer<typeof DeliveryDashboardSchema>;
