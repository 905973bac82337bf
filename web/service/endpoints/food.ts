// Food venues: a venue's identifier is that of the business it belongs to.

import { z } from 'zod';
import { apiRequest } from '../http';
import {
  FoodOrderSchema,
  FoodVenueSchema,
  MenuItemSchema,
  MenuSchema,
  pageOf,
  type FoodOrder,
  type FoodVenue,
  type Menu,
  type MenuItem,
  type Page,
} from '../types';
import { apiPath, presentText } from './path';

export const FOOD_ORDER_PAGE_SIZE = 60;
export const DEFAULT_PREP_TIME_MINUTES = 25;

export async function listMyFoodVenues(): Promise<FoodVenue[]> {
  return apiRequest('/food/venues/mine', { schema: z.array(FoodVenueSchema) });
}

export async function setFoodVenueAccepting(
  venueId: string,
  change: { readonly isAcceptingOrders: boolean },
): Promise<FoodVenue> {
  return apiRequest(apiPath`/food/venues/${venueId}/accepting`, {
    method: 'PUT',
    body: { isAcceptingOrders: change.isAcceptingOrders },
    schema: FoodVenueSchema,
  });
}

export interface FoodVenueSettings {
  readonly isListed: boolean;
  readonly acceptsDelivery: boolean;
  readonly acceptsPickup: boolean;
}

export async function updateFoodVenue(
  businessId: string,
  settings: FoodVenueSettings,
): Promise<FoodVenue> {
  return apiRequest(apiPath`/food/venues/${businessId}`, {
    method: 'PUT',
    body: {
      isListed: settings.isListed,
      acceptsDelivery: settings.acceptsDelivery,
      acceptsPickup: settings.acceptsPickup,
    },
    schema: FoodVenueSchema,
  });
}

export async function getFoodVenueMenu(venueId: string): Promise<Menu> {
  return apiRequest(apiPath`/food/venues/${venueId}/menu`, {
    query: { includeUnavailable: true },
    schema: MenuSchema,
  });
}

export interface NewMenuItem {
  readonly name: string;
  readonly description?: string | null;
  readonly section?: string | null;
  /** The price as entered, in som. */
  readonly priceSom: number;
}

export async function createFoodMenuItem(venueId: string, item: NewMenuItem): Promise<MenuItem> {
  return apiRequest(apiPath`/food/venues/${venueId}/menu`, {
    method: 'POST',
    body: {
      name: item.name,
      description: presentText(item.description),
      section: presentText(item.section),
      priceTiyin: Math.round(item.priceSom * 100),
      isAvailable: true,
    },
    schema: MenuItemSchema,
  });
}

export async function setFoodMenuItemStock(
  venueId: string,
  itemId: string,
  change: { readonly inStock: boolean },
): Promise<MenuItem> {
  return apiRequest(apiPath`/food/venues/${venueId}/menu/${itemId}/stock`, {
    method: 'PUT',
    body: { inStock: change.inStock },
    schema: MenuItemSchema,
  });
}

export async function listFoodVenueOrders(
  venueId: string,
  statuses: readonly string[],
  cursor?: string | null,
): Promise<Page<FoodOrder>> {
  return apiRequest(apiPath`/food/venues/${venueId}/orders`, {
    query: { status: statuses, cursor, limit: FOOD_ORDER_PAGE_SIZE },
    schema: pageOf(FoodOrderSchema),
  });
}

export interface FoodOrderActionDetails {
  /** For "accept"; the default is 25 minutes. */
  readonly prepTimeMinutes?: number;
  readonly reasonId?: string | null;
  readonly note?: string | null;
}

// The orders name this action "start"; its endpoint calls it "preparing".
const FOOD_ORDER_ACTION_PATHS: Readonly<Record<string, string>> = { start: 'preparing' };

function foodOrderActionBody(action: string, details: FoodOrderActionDetails) {
  if (action === 'accept') {
    return { prepTimeMinutes: details.prepTimeMinutes ?? DEFAULT_PREP_TIME_MINUTES };
  }
  const reasonId = presentText(details.reasonId);
  if (reasonId !== undefined) return { reasonId, note: details.note ?? null };
  return {};
}

/** Sends one of the words of the order's `viewer.actions`. */
export async function sendFoodOrderAction(
  orderId: string,
  action: string,
  details: FoodOrderActionDetails = {},
): Promise<FoodOrder> {
  // Own keys only: an action named like a built-in ("constructor") is sent as it stands.
  const word =
    (Object.hasOwn(FOOD_ORDER_ACTION_PATHS, action)
      ? FOOD_ORDER_ACTION_PATHS[action]
      : undefined) ?? action;
  return apiRequest(apiPath`/food/orders/${orderId}/${word}`, {
    method: 'POST',
    body: foodOrderActionBody(action, details),
    schema: FoodOrderSchema,
  });
}
