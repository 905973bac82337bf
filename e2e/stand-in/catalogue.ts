// The discover catalogue of the stand-in: Tashkent businesses, goods and rentals, searchable by
// "q" and paged by offset cursors. Pictures are data: URLs because the shell refuses http images.

import type { z } from 'zod';
import type {
  BusinessSchema,
  MarketListingSchema,
  RentalListingSchema,
} from '../../web/service/types';
import type { ApiContext } from './route';
import type { Reply } from './reply';

type BusinessJson = z.input<typeof BusinessSchema>;
type MarketListingJson = z.input<typeof MarketListingSchema>;
type RentalListingJson = z.input<typeof RentalListingSchema>;

const SEED_TIME = '2025-01-10T08:00:00.000Z';

/** A small flat picture of one colour, as a data: URL. */
export function pictureUrl(colour: string): string {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="160" height="100"><rect width="160" height="100" fill="${colour}"/></svg>`;
  return `data:image/svg+xml,${encodeURIComponent(svg)}`;
}

function picture(id: string, colour: string) {
  const url = pictureUrl(colour);
  return {
    id,
    kind: 'IMAGE',
    status: 'READY',
    url,
    thumbUrl: url,
    mimeType: 'image/svg+xml',
    width: 160,
    height: 100,
    durationMs: null,
  };
}

const WEEK = Array.from({ length: 7 }, (_, day) => ({
  dayOfWeek: day,
  opensAtMinutes: 540,
  closesAtMinutes: 1260,
  isClosed: false,
}));

interface BusinessSeed {
  readonly id: string;
  readonly name: string;
  readonly category: [slug: string, nameUz: string];
  readonly address: string | null;
  readonly open: boolean;
  readonly verified: boolean;
  readonly rating: number | null;
  readonly colour: string | null;
}

const BUSINESS_SEEDS: readonly BusinessSeed[] = [
  {
    id: 'b-non-uyi',
    name: 'Non uyi',
    category: ['cafe', 'Kafe'],
    address: "Toshkent, Amir Temur ko'chasi, 15",
    open: true,
    verified: true,
    rating: 4.7,
    colour: '#c0843b',
  },
  {
    id: 'b-chorsu-somsa',
    name: 'Chorsu somsaxonasi',
    category: ['cafe', 'Kafe'],
    address: 'Toshkent, Chorsu bozori yonida',
    open: true,
    verified: false,
    rating: 4.3,
    colour: '#b5542d',
  },
  {
    id: 'b-gulnora-salon',
    name: "Gulnora go'zallik saloni",
    category: ['salon', "Go'zallik saloni"],
    address: 'Toshkent, Yunusobod, 4-kvartal',
    open: false,
    verified: true,
    rating: 4.9,
    colour: '#b04e8c',
  },
  {
    id: 'b-milliy-taomlar',
    name: 'Milliy taomlar',
    category: ['restaurant', 'Restoran'],
    address: "Toshkent, Mirobod tumani, Nukus ko'chasi, 7",
    open: true,
    verified: false,
    rating: 4.1,
    colour: '#7a9a3a',
  },
  {
    id: 'b-sartarosh-bek',
    name: 'Bek sartaroshxonasi',
    category: ['barber', 'Sartaroshxona'],
    address: null,
    open: true,
    verified: false,
    rating: 3.8,
    colour: null,
  },
  {
    id: 'b-chaqmoq-choyxona',
    name: 'Chaqmoq choyxonasi',
    category: ['cafe', 'Kafe'],
    address: 'Toshkent, Chilonzor, 9-mavze',
    open: false,
    verified: false,
    rating: null,
    colour: '#3b7ac0',
  },
  {
    id: 'b-shifo-dorixona',
    name: 'Shifo dorixonasi',
    category: ['pharmacy', 'Dorixona'],
    address: "Toshkent, Olmazor, Qorasaroy ko'chasi, 22",
    open: true,
    verified: true,
    rating: 4.5,
    colour: '#2f9c8a',
  },
];

function businessJson(seed: BusinessSeed, index: number): BusinessJson {
  return {
    id: seed.id,
    name: seed.name,
    slug: seed.id.slice(2),
    description: null,
    category: {
      id: `cat-${seed.category[0]}`,
      slug: seed.category[0],
      nameUz: seed.category[1],
      parentId: null,
      defaultBookingMode: 'SCHEDULED',
      vertical:
        seed.category[0] === 'cafe' || seed.category[0] === 'restaurant' ? 'FOOD' : 'GENERAL',
    },
    status: 'ACTIVE',
    isVerified: seed.verified,
    contact: { phone: '+998 71 200 00 0' + String(index), website: null, socialLinks: null },
    location:
      seed.address === null
        ? null
        : {
            address: seed.address,
            lat: 41.31 + index / 100,
            lng: 69.24 + index / 100,
            cityId: 'tashkent',
            distanceM: null,
          },
    hours: WEEK,
    isOpenNow: seed.open,
    closedUntil: null,
    booking: {
      mode: 'SCHEDULED',
      slotStepMinutes: 30,
      leadMinutes: 60,
      horizonDays: 30,
      cancellationWindowMinutes: 120,
      autoConfirm: true,
      queueCapacity: null,
      noShowFeeTiyin: 0,
    },
    aiCalls: { enabled: false },
    rating: seed.rating,
    reviewCount: seed.rating === null ? 0 : 12 + index * 7,
    stats: { views: 300 + index * 41 },
    media: seed.colour === null ? [] : [picture(`m-${seed.id}`, seed.colour)],
    viewer: { isStaff: false, staffRole: null, isOwner: false },
    createdAt: SEED_TIME,
    updatedAt: SEED_TIME,
  };
}

const SELLER = {
  id: 'u-dilnoza',
  username: 'dilnoza',
  displayName: 'Dilnoza Karimova',
  avatarUrl: null,
};

const MARKET_SEEDS = [
  ['l-atlas', "Xonatlas ko'ylak", 'NEW', 'Kiyim', 45_000_000, '#c03b6e'],
  ['l-choynak', "Rishton choynak to'plami", 'NEW', 'Idish-tovoq', 32_000_000, '#3b6ec0'],
  ['l-velosiped', 'Bolalar velosipedi', 'USED', 'Sport', 60_000_000, '#4a9a4a'],
  ['l-telefon', 'Samarqand smartfoni, 128 GB', 'USED', 'Elektronika', 250_000_000, null],
  ['l-gilam', "Qo'lda to'qilgan gilam", 'NEW', 'Uy jihozlari', 900_000_000, '#9a3a3a'],
] as const;

function marketJson([
  id,
  title,
  condition,
  category,
  tiyin,
  colour,
]: (typeof MARKET_SEEDS)[number]): MarketListingJson {
  return {
    id,
    title,
    description: null,
    condition,
    status: 'ACTIVE',
    price: { tiyin, previousTiyin: null, currency: 'UZS', isNegotiable: false },
    category: { id: `lc-${category}`, nameUz: category },
    seller: SELLER,
    media: colour === null ? [] : [picture(`m-${id}`, colour)],
    stock: { available: 1, total: 1 },
    stats: { views: 120, saves: 4 },
    viewer: { isSaved: false, isSeller: false },
    publishedAt: SEED_TIME,
  };
}

const RENTAL_SEEDS = [
  [
    'r-kvartira',
    'Yunusobodda 2 xonali kvartira',
    'HOUSING',
    'Kvartira',
    'MONTH',
    450_000_000,
    4.6,
    '#6e6ec0',
  ],
  [
    'r-cobalt',
    'Chevrolet Cobalt, avtomat',
    'TRANSPORT',
    'Avtomobil',
    'DAY',
    35_000_000,
    4.2,
    '#c0c03b',
  ],
  ['r-hovli', 'Qibrayda hovli uy', 'HOUSING', 'Hovli', 'MONTH', 800_000_000, null, null],
  [
    'r-generator',
    'Benzin generator, 5 kVt',
    'EQUIPMENT',
    'Jihoz',
    'DAY',
    15_000_000,
    4.0,
    '#5a5a5a',
  ],
] as const;

function rentalJson([
  id,
  title,
  family,
  category,
  unit,
  tiyin,
  rating,
  colour,
]: (typeof RENTAL_SEEDS)[number]): RentalListingJson {
  return {
    id,
    title,
    description: null,
    family,
    status: 'ACTIVE',
    price: { unit, tiyin, currency: 'UZS' },
    category: { id: `rc-${category}`, nameUz: category },
    owner: SELLER,
    media: colour === null ? [] : [picture(`m-${id}`, colour)],
    stats: { rating, reviewCount: rating === null ? 0 : 9 },
    viewer: { isSaved: false, isOwner: false },
    publishedAt: SEED_TIME,
  };
}

export const CATALOGUE = {
  businesses: BUSINESS_SEEDS.map(businessJson),
  marketplace: MARKET_SEEDS.map(marketJson),
  rental: RENTAL_SEEDS.map(rentalJson),
};

function matches(query: URLSearchParams, ...texts: string[]): boolean {
  const q = query.get('q')?.trim().toLocaleLowerCase('uz') ?? '';
  return q === '' || texts.some((text) => text.toLocaleLowerCase('uz').includes(q));
}

/** Offset cursors: the index of the first item, as text. */
function catalogueReply(
  items: readonly unknown[],
  query: URLSearchParams,
  defaultLimit: number,
): Reply {
  const offset = Number(query.get('cursor') ?? '0') || 0;
  const limit = Number(query.get('limit') ?? String(defaultLimit)) || defaultLimit;
  const hasMore = offset + limit < items.length;
  return {
    status: 200,
    body: {
      data: {
        items: items.slice(offset, offset + limit),
        nextCursor: hasMore ? String(offset + limit) : null,
        hasMore,
      },
    },
  };
}

export const CATALOGUE_ROUTES = [
  {
    method: 'GET',
    pattern: '/businesses',
    handle: ({ query }: ApiContext) =>
      catalogueReply(
        CATALOGUE.businesses.filter((item) => matches(query, item.name, item.category.nameUz)),
        query,
        24,
      ),
  },
  {
    method: 'GET',
    pattern: '/marketplace/listings',
    handle: ({ query }: ApiContext) =>
      catalogueReply(
        CATALOGUE.marketplace.filter((item) => matches(query, item.title, item.category.nameUz)),
        query,
        30,
      ),
  },
  {
    method: 'GET',
    pattern: '/rental/listings',
    handle: ({ query }: ApiContext) =>
      catalogueReply(
        CATALOGUE.rental.filter((item) => matches(query, item.title, item.category.nameUz)),
        query,
        30,
      ),
  },
] as const;
