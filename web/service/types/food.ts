import { z } from 'zod';
import {
  closedObject,
  integer,
  nonNegativeInteger,
  openObject,
  timeText,
} from '../schema/notation';
import { MediaAssetSchema } from './media';

/** A food business's ordering settings; `businessId` is the business it belongs to. */
export const FoodVenueSchema = openObject({
  id: z.string(),
  businessId: z.string(),
  name: z.string(),
  availability: closedObject({
    isAcceptingOrders: z.boolean(),
    closedReason: z.string().nullable(),
    reopensAt: timeText.nullable(),
    pauseReason: z.string().nullable(),
  }),
  fulfilment: closedObject({ delivery: z.boolean(), pickup: z.boolean() }),
  terms: closedObject({
    minOrderTiyin: z.number(),
    prepTimeMinutes: integer,
    deliveryRadiusM: integer,
    freeDeliveryOverTiyin: z.number().nullable(),
    currency: z.string(),
  }),
  orderCount: nonNegativeInteger,
  viewer: closedObject({ isStaff: z.boolean() }),
});
export type FoodVenue = z.infer<typeof FoodVenueSchema>;

export const MenuItemSchema = openObject({
  id: z.string(),
  name: z.string(),
  description: z.string().nullable(),
  priceTiyin: z.number().nullable(),
  currency: z.string(),
  section: z.string().nullable(),
  order: integer,
  isAvailable: z.boolean(),
  outOfStockUntil: timeText.nullable(),
  isOrderable: z.boolean(),
  photo: MediaAssetSchema.nullable(),
  createdAt: timeText,
  updatedAt: timeText,
});
export type MenuItem = z.infer<typeof MenuItemSchema>;

export const MenuSectionSchema = closedObject({
  title: z.string().nullable(),
  items: z.array(MenuItemSchema),
});
export type MenuSection = z.infer<typeof MenuSectionSchema>;

export const MenuSchema = closedObject({
  sections: z.array(MenuSectionSchema),
  items: z.array(MenuItemSchema),
});
export type Menu = z.infer<typeof MenuSchema>;

export const FoodOrderItemSchema = closedObject({
  id: z.string(),
  name: z.string(),
  quantity: integer,
  lineTiyin: z.number(),
  note: z.string().nullable(),
});
export type FoodOrderItem = z.infer<typeof FoodOrderItemSchema>;

/** An order as the venue sees it. */
export const FoodOrderSchema = openObject({
  id: z.string(),
  code: z.string(),
  status: z.string(),
  fulfilment: z.string(),
  customer: closedObject({
    id: z.string(),
    displayName: z.string(),
    avatarUrl: z.string().nullable(),
  }),
  contact: closedObject({
    customerName: z.string(),
    customerPhone: z.string(),
    venueName: z.string(),
    venuePhone: z.string().nullable(),
  }),
  items: z.array(FoodOrderItemSchema),
  price: openObject({ totalTiyin: z.number(), currency: z.string() }),
  viewer: closedObject({
    role: z.string(),
    isCustomer: z.boolean(),
    isVenue: z.boolean(),
    actions: z.array(z.string()),
  }),
  createdAt: timeText,
  updatedAt: timeText,
});
export type FoodOrder = z.infer<typeof FoodOrderSchema>;
