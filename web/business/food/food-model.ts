// The restaurant console's words and rules: order filters and lanes, the actions a card offers,
// and how an answered menu item is written into the cached menu.
import type { QueryClient } from '@tanstack/react-query';
import type { FoodOrder, Menu, MenuItem, Page } from '../../service/types';

export const ORDER_FILTERS: readonly { readonly label: string; readonly statuses: string }[] = [
  { label: 'Faol', statuses: 'PENDING,ACCEPTED,PREPARING,READY' },
  { label: 'Yakunlangan', statuses: 'COMPLETED' },
  { label: 'Bekor qilingan', statuses: 'CANCELLED,REJECTED,EXPIRED' },
];
export const ACTIVE_ORDERS = ORDER_FILTERS[0]?.statuses ?? '';

export const ORDER_LANES: readonly {
  readonly title: string;
  readonly statuses: readonly string[];
}[] = [
  { title: 'Yangi', statuses: ['PENDING'] },
  { title: 'Oshxonada', statuses: ['ACCEPTED', 'PREPARING'] },
  { title: 'Tayyor', statuses: ['READY'] },
];

// Talking to the customer, refusing and cancelling are not offered from the kitchen's card.
const CARD_HIDDEN_ACTIONS: ReadonlySet<string> = new Set(['contact', 'reject', 'cancel']);
export const CARD_MAX_ACTIONS = 2;

export function orderCardActions(actions: readonly string[]): string[] {
  return actions.filter((word) => !CARD_HIDDEN_ACTIONS.has(word)).slice(0, CARD_MAX_ACTIONS);
}

/** The orders of the answer whose status is in the chosen list. */
export function ordersOfFilter(orders: readonly FoodOrder[], statuses: string): FoodOrder[] {
  const wanted = new Set(statuses.split(','));
  return orders.filter((order) => wanted.has(order.status));
}

export const foodKeys = {
  venues: ['food-venues', 'mine'] as const,
  orders: (venueId: string) => ['food-orders', venueId] as const,
  ordersOf: (venueId: string, statuses: string) => ['food-orders', venueId, statuses] as const,
  menu: (venueId: string) => ['food-menu', venueId] as const,
  action: (venueId: string) => ['food-order-action', venueId] as const,
  switches: (venueId: string, viewerId: string) =>
    ['food-availability', venueId, viewerId] as const,
};

/** The answered item in place of its namesake, in the flat list and inside every section. */
export function replaceMenuItem(menu: Menu, item: MenuItem): Menu {
  const swap = (entry: MenuItem) => (entry.id === item.id ? item : entry);
  return {
    items: menu.items.map(swap),
    sections: menu.sections.map((section) => ({ ...section, items: section.items.map(swap) })),
  };
}

export function storeFoodOrder(client: QueryClient, venueId: string, answer: FoodOrder): void {
  client.setQueriesData<Page<FoodOrder>>({ queryKey: foodKeys.orders(venueId) }, (page) =>
    page === undefined
      ? page
      : { ...page, items: page.items.map((order) => (order.id === answer.id ? answer : order)) },
  );
}

export type Bezier = [number, number, number, number];

/** The lane move's timing from the stylesheet's tokens, in seconds and as a cubic curve. */
export function laneTransition(
  duration: string,
  easing: string,
  instant: boolean,
): { readonly duration: number; readonly ease: Bezier | 'easeInOut' } {
  const match = /cubic-bezier\(([^)]*)\)/.exec(easing);
  const numbers = match?.[1]?.split(',').map((part) => Number(part.trim())) ?? [];
  const [x1, y1, x2, y2] = numbers;
  const ease: Bezier | 'easeInOut' =
    numbers.length === 4 &&
    numbers.every(Number.isFinite) &&
    x1 !== undefined &&
    y1 !== undefined &&
    x2 !== undefined &&
    y2 !== undefined
      ? [x1, y1, x2, y2]
      : 'easeInOut';
  if (instant) return { duration: 0, ease };
  const text = duration.trim();
  const value = Number.parseFloat(text);
  const seconds = Number.isFinite(value) ? (text.endsWith('ms') ? value / 1000 : value) : 0;
  return { duration: seconds, ease };
}
