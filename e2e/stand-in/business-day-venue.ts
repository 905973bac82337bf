// The restaurant of the stand-in's business day: the venue with its menu and seeded orders, and
// an order's actions by its status.

import type { z } from 'zod';
import type { FoodOrderSchema, MediaAssetSchema, MenuItemSchema } from '../../web/service/types';

type FoodOrderJson = z.input<typeof FoodOrderSchema>;
type MenuItemJson = z.input<typeof MenuItemSchema>;
export type MediaJson = z.input<typeof MediaAssetSchema>;

export const SEED_TIME = '2025-01-10T08:00:00.000Z';

export const ORDER_ACTIONS: Readonly<Record<string, readonly string[]>> = {
  PENDING: ['accept', 'reject', 'contact'],
  ACCEPTED: ['start', 'cancel'],
  PREPARING: ['ready', 'cancel'],
  READY: ['complete'],
};
export const ORDER_RESULTS: Readonly<Record<string, string>> = {
  accept: 'ACCEPTED',
  preparing: 'PREPARING',
  ready: 'READY',
  complete: 'COMPLETED',
  reject: 'REJECTED',
  cancel: 'CANCELLED',
};

export interface Venue {
  accepting: boolean;
  delivery: boolean;
  pickup: boolean;
  menu: MenuItemJson[];
  orders: FoodOrderJson[];
}

// A small picture of a dish, inside the data itself: the desktop shell refuses http images.
function dishPicture(id: string, colour: string): MediaJson {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96"><rect width="96" height="96" rx="16" fill="${colour}"/><circle cx="48" cy="48" r="26" fill="#fff3" /></svg>`;
  const url = `data:image/svg+xml,${encodeURIComponent(svg)}`;
  return {
    id,
    kind: 'IMAGE',
    url,
    thumbUrl: url,
    mimeType: 'image/svg+xml',
    width: 96,
    height: 96,
    durationMs: null,
  };
}

export function menuItem(
  id: string,
  name: string,
  description: string | null,
  som: number,
  section: string | null,
  order: number,
  photo: MediaJson | null = null,
): MenuItemJson {
  return {
    id,
    name,
    description,
    priceTiyin: som * 100,
    currency: 'UZS',
    section,
    order,
    isAvailable: true,
    outOfStockUntil: null,
    isOrderable: true,
    photo,
    createdAt: SEED_TIME,
    updatedAt: SEED_TIME,
  };
}

function order(
  id: string,
  status: string,
  customer: string,
  phone: string,
  courier: boolean,
  lines: readonly (readonly [string, number, number])[],
  minutesAgo: number,
): FoodOrderJson {
  const items = lines.map(([name, quantity, som], index) => ({
    id: `${id}-${String(index)}`,
    name,
    quantity,
    lineTiyin: quantity * som * 100,
    note: null,
  }));
  const created = new Date(
    Date.parse('2025-01-10T12:00:00.000Z') - minutesAgo * 60_000,
  ).toISOString();
  return {
    id,
    code: id.replace('fo-', '').toUpperCase(),
    status,
    fulfilment: courier ? 'COURIER' : 'PICKUP',
    customer: { id: `u-${id}`, displayName: customer, avatarUrl: null },
    contact: {
      customerName: customer,
      customerPhone: phone,
      venueName: 'Lavash Markaz',
      venuePhone: '998712005050',
    },
    items,
    price: { totalTiyin: items.reduce((sum, item) => sum + item.lineTiyin, 0), currency: 'UZS' },
    viewer: {
      role: 'VENUE',
      isCustomer: false,
      isVenue: true,
      actions: [...(ORDER_ACTIONS[status] ?? [])],
    },
    createdAt: created,
    updatedAt: created,
  };
}

export function seedVenue(): Venue {
  const hot = 'Issiq taomlar';
  const drinks = 'Ichimliklar';
  const menu = [
    menuItem(
      'dish-lavash',
      'Tandir lavash',
      "Mol go'shti, pomidor, bodring va maxsus sous",
      32_000,
      hot,
      0,
      dishPicture('ph-lavash', '#c2410c'),
    ),
    menuItem(
      'dish-shaurma',
      'Tovuqli shaurma',
      'Tovuq filesi, karam, sous',
      28_000,
      hot,
      1,
      dishPicture('ph-shaurma', '#b45309'),
    ),
    menuItem('dish-somsa', 'Tandir somsa', null, 9_000, hot, 2),
    menuItem('dish-choy', "Ko'k choy", 'Choynakda', 6_000, drinks, 3),
    menuItem('dish-ayron', 'Ayron', 'Uy usulida', 8_000, drinks, 4),
  ];
  const somsa = menu[2];
  if (somsa) {
    somsa.isOrderable = false;
    somsa.outOfStockUntil = '2025-01-10T15:00:00.000Z';
  }
  const ayron = menu[4];
  if (ayron) {
    ayron.isAvailable = false;
    ayron.isOrderable = false;
  }
  return {
    accepting: true,
    delivery: true,
    pickup: true,
    menu,
    orders: [
      order(
        'fo-a101',
        'PENDING',
        'Madina Yusupova',
        '998901112201',
        true,
        [
          ['Tandir lavash', 2, 32_000],
          ["Ko'k choy", 1, 6_000],
        ],
        4,
      ),
      order(
        'fo-a102',
        'PENDING',
        'Jamshid Olimov',
        '998901112202',
        false,
        [['Tovuqli shaurma', 1, 28_000]],
        6,
      ),
      order(
        'fo-a098',
        'ACCEPTED',
        'Nilufar Karimova',
        '998901112203',
        true,
        [['Tandir lavash', 1, 32_000]],
        12,
      ),
      order(
        'fo-a097',
        'PREPARING',
        'Sardor Aliyev',
        '998901112204',
        false,
        [['Tandir somsa', 4, 9_000]],
        18,
      ),
      order(
        'fo-a095',
        'READY',
        'Dilnoza Rahimova',
        '998901112205',
        true,
        [
          ['Tovuqli shaurma', 2, 28_000],
          ['Ayron', 2, 8_000],
        ],
        25,
      ),
      order(
        'fo-a090',
        'COMPLETED',
        'Bobur Toshmatov',
        '998901112206',
        false,
        [['Tandir lavash', 1, 32_000]],
        90,
      ),
      order(
        'fo-a088',
        'CANCELLED',
        'Kamola Ergasheva',
        '998901112207',
        true,
        [["Ko'k choy", 2, 6_000]],
        120,
      ),
    ],
  };
}
