// A dish takes no key: after an unknown outcome the venue's menu is read for it before it is sent
// again, so pressing again never puts it on the menu twice.
import { CreationAttempts } from '../../service/create-once';
import { createFoodMenuItem, getFoodVenueMenu, type NewMenuItem } from '../../service/endpoints';
import type { MenuItem } from '../../service/types';

const dishAttempts = new Map<string, CreationAttempts<MenuItem>>();

function attemptsOf(venueId: string): CreationAttempts<MenuItem> {
  let attempts = dishAttempts.get(venueId);
  if (attempts === undefined) {
    attempts = new CreationAttempts<MenuItem>({
      // The menu comes whole, its dishes both listed and in their sections.
      read: async () => {
        const menu = await getFoodVenueMenu(venueId);
        return { items: [...menu.items, ...menu.sections.flatMap((one) => one.items)], next: null };
      },
      markOf: (dish) => ({ id: dish.id, at: dish.createdAt }),
    });
    dishAttempts.set(venueId, attempts);
  }
  return attempts;
}

/** Puts the dish on the menu once, however often it is asked for. */
export function createDishOnce(venueId: string, dish: NewMenuItem): Promise<MenuItem> {
  const priceTiyin = Math.round(dish.priceSom * 100);
  return attemptsOf(venueId).create({
    content: dish,
    matches: (made) =>
      made.name === dish.name &&
      made.priceTiyin === priceTiyin &&
      (made.section ?? '') === (dish.section ?? ''),
    send: () => createFoodMenuItem(venueId, dish),
  });
}
