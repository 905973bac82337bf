// The stand-in's businesses: categories and the viewer's businesses with their services and staff
// (their routes are in business-routes.ts). Seeded with a barber shop and a lavash café the
// viewer owns and a clinic where the viewer works.

import type { z } from 'zod';
import type {
  BusinessCategorySchema,
  BusinessServiceSchema,
  DayHours,
  MediaAssetSchema,
  StaffMemberSchema,
} from '../../web/service/types';

type CategoryJson = z.input<typeof BusinessCategorySchema>;
type ServiceJson = z.input<typeof BusinessServiceSchema>;
type StaffJson = z.input<typeof StaffMemberSchema>;
type MediaJson = z.input<typeof MediaAssetSchema>;

/** The viewer's place in a business: "owner", or staff with a role ("ADMIN" edits). */
export type BusinessRole = string;

export interface BusinessRecord {
  id: string;
  name: string;
  slug: string;
  description: string | null;
  categoryId: string;
  isVerified: boolean;
  phone: string | null;
  website: string | null;
  address: string | null;
  lat: number;
  lng: number;
  hours: DayHours[];
  isOpenNow: boolean;
  bookingMode: 'APPOINTMENT' | 'QUEUE' | 'BOTH';
  aiCalls: boolean;
  rating: number | null;
  reviewCount: number;
  views: number;
  media: MediaJson[];
  services: ServiceJson[];
  staff: StaffJson[];
  /** User id → role. */
  members: Map<string, BusinessRole>;
  /** Records that bookings depend on: removing them only deactivates them. */
  booked: Set<string>;
  createdAt: string;
  updatedAt: string;
}

const SEED_TIME = '2025-01-10T08:00:00.000Z';

// A small picture inside the data itself: the desktop shell's policy refuses http images.
const BARBER_COVER =
  'data:image/svg+xml;base64,' +
  Buffer.from(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 160 90"><rect width="160" height="90" fill="#1f3b57"/>' +
      '<rect x="70" y="10" width="20" height="70" rx="6" fill="#fff"/><path d="M70 20l20 10M70 35l20 10M70 50l20 10M70 65l20 10" stroke="#d6336c" stroke-width="5"/></svg>',
  ).toString('base64');

const CATEGORIES: readonly CategoryJson[] = [
  {
    id: 'cat-beauty',
    slug: 'gozallik',
    nameUz: "Go'zallik",
    parentId: null,
    defaultBookingMode: 'APPOINTMENT',
    vertical: 'GENERAL',
  },
  {
    id: 'cat-barber',
    slug: 'sartaroshxona',
    nameUz: 'Sartaroshxona',
    parentId: 'cat-beauty',
    defaultBookingMode: 'BOTH',
    vertical: 'GENERAL',
  },
  {
    id: 'cat-salon',
    slug: 'gozallik-saloni',
    nameUz: "Go'zallik saloni",
    parentId: 'cat-beauty',
    defaultBookingMode: 'APPOINTMENT',
    vertical: 'GENERAL',
  },
  {
    id: 'cat-health',
    slug: 'salomatlik',
    nameUz: 'Salomatlik',
    parentId: null,
    defaultBookingMode: 'APPOINTMENT',
    vertical: 'GENERAL',
  },
  {
    id: 'cat-clinic',
    slug: 'klinika',
    nameUz: 'Klinika',
    parentId: 'cat-health',
    defaultBookingMode: 'APPOINTMENT',
    vertical: 'GENERAL',
  },
  {
    id: 'cat-food',
    slug: 'ovqatlanish',
    nameUz: 'Ovqatlanish',
    parentId: null,
    defaultBookingMode: 'QUEUE',
    vertical: 'FOOD',
  },
  {
    id: 'cat-cafe',
    slug: 'kafe',
    nameUz: 'Kafe va fastfud',
    parentId: 'cat-food',
    defaultBookingMode: 'QUEUE',
    vertical: 'FOOD',
  },
];

function week(opens: number, closes: number, dayOff: number | null): DayHours[] {
  return [0, 1, 2, 3, 4, 5, 6].map((dayOfWeek) => ({
    dayOfWeek,
    opensAtMinutes: dayOfWeek === dayOff ? null : opens,
    closesAtMinutes: dayOfWeek === dayOff ? null : closes,
    isClosed: dayOfWeek === dayOff,
  }));
}

export function service(
  id: string,
  name: string,
  description: string | null,
  durationMin: number,
  tiyin: number | null,
  order: number,
): ServiceJson {
  return {
    id,
    name,
    description,
    durationMin,
    bufferMin: 5,
    price: { type: tiyin === null ? 'ON_REQUEST' : 'FIXED', tiyin, currency: 'UZS' },
    order,
    isActive: true,
  };
}

export function staffMember(
  id: string,
  displayName: string,
  title: string | null,
  hasAccount: boolean,
  serviceIds: string[],
  order: number,
): StaffJson {
  return {
    id,
    displayName,
    title,
    avatarUrl: null,
    isBookable: true,
    isActive: true,
    order,
    hasAccount,
    serviceIds,
  };
}

function seedBusinesses(viewerId: string): BusinessRecord[] {
  const base = {
    isVerified: false,
    website: null,
    lat: 41.2856,
    lng: 69.2034,
    aiCalls: false,
    rating: null,
    reviewCount: 0,
    views: 0,
    media: [],
    services: [],
    staff: [],
    booked: new Set<string>(),
    createdAt: SEED_TIME,
    updatedAt: SEED_TIME,
  };
  return [
    {
      ...base,
      id: 'b-barber',
      name: 'Chilonzor Barber',
      slug: 'chilonzor-barber',
      description: 'Erkaklar uchun zamonaviy soch turmaklari va soqol parvarishi.',
      categoryId: 'cat-barber',
      isVerified: true,
      phone: '998901112233',
      website: 'https://chilonzor-barber.uz',
      address: 'Toshkent, Chilonzor, 9-kvartal, 12-uy',
      hours: week(540, 1260, 6),
      isOpenNow: true,
      bookingMode: 'BOTH',
      rating: 4.8,
      reviewCount: 126,
      views: 3420,
      media: [
        {
          id: 'media-barber-cover',
          kind: 'IMAGE',
          url: BARBER_COVER,
          thumbUrl: BARBER_COVER,
          mimeType: 'image/svg+xml',
          width: 160,
          height: 90,
          durationMs: null,
        },
      ],
      services: [
        service(
          's-haircut',
          'Soch olish',
          'Klassik yoki zamonaviy soch turmagi, yuvish bilan.',
          45,
          8_000_000,
          0,
        ),
        service(
          's-beard',
          'Soqol olish',
          'Ustara bilan soqol olish va shakl berish.',
          30,
          5_000_000,
          1,
        ),
        service('s-kids', 'Bolalar soch olishi', '12 yoshgacha bolalar uchun.', 30, 5_000_000, 2),
        service('s-styling', 'Soch bo‘yash', null, 90, null, 3),
      ],
      staff: [
        staffMember('st-javlon', 'Javlon Ergashev', 'Katta barber', true, [], 0),
        staffMember('st-sardor', 'Sardor Qodirov', 'Barber', false, ['s-haircut', 's-kids'], 1),
        staffMember('st-bobur', 'Bobur Aliyev', null, false, ['s-beard'], 2),
      ],
      members: new Map([[viewerId, 'owner']]),
      booked: new Set(['s-haircut', 'st-javlon']),
    },
    {
      ...base,
      id: 'b-lavash',
      name: 'Lavash Markaz',
      slug: 'lavash-markaz',
      description: 'Tandir lavash, shaurma va issiq ichimliklar. Yetkazib berish bor.',
      categoryId: 'cat-cafe',
      phone: '998712005050',
      address: "Toshkent, Yunusobod, Amir Temur ko'chasi, 108",
      hours: week(600, 120, null),
      isOpenNow: false,
      bookingMode: 'QUEUE',
      rating: 4.5,
      reviewCount: 58,
      views: 1210,
      members: new Map([[viewerId, 'owner']]),
    },
    {
      ...base,
      id: 'b-clinic',
      name: 'Shifo Oilaviy Klinikasi',
      slug: 'shifo-klinikasi',
      description: 'Oilaviy shifokor, pediatr va laboratoriya tahlillari.',
      categoryId: 'cat-clinic',
      isVerified: true,
      phone: '998781234567',
      address: "Toshkent, Mirzo Ulug'bek, Buyuk Ipak Yo'li, 45",
      hours: week(480, 1080, 6),
      isOpenNow: true,
      bookingMode: 'APPOINTMENT',
      rating: 4.9,
      reviewCount: 312,
      views: 8900,
      services: [
        service('s-consult', "Shifokor ko'rigi", null, 30, 15_000_000, 0),
        service('s-lab', 'Qon tahlili', 'Umumiy qon tahlili', 15, 6_000_000, 1),
      ],
      staff: [staffMember('st-nodira', 'Nodira Usmonova', 'Pediatr', true, ['s-consult'], 0)],
      members: new Map([[viewerId, 'RECEPTION']]),
    },
  ];
}

export class BusinessBook {
  readonly categories: CategoryJson[] = CATEGORIES.map((category) => ({ ...category }));
  readonly businesses: BusinessRecord[];
  private nextId = 1;

  constructor(viewerId: string) {
    this.businesses = seedBusinesses(viewerId);
  }

  newId(prefix: string): string {
    return `${prefix}-new-${this.nextId++}`;
  }

  find(id: string): BusinessRecord | undefined {
    return this.businesses.find((business) => business.id === id);
  }

  /** The business, if the user belongs to it. */
  ofMember(id: string, userId: string): BusinessRecord | undefined {
    const business = this.find(id);
    return business?.members.has(userId) ? business : undefined;
  }

  mayEdit(business: BusinessRecord, userId: string): boolean {
    const role = business.members.get(userId);
    return role === 'owner' || role === 'ADMIN';
  }

  mine(userId: string): BusinessRecord[] {
    return this.businesses.filter((business) => business.members.has(userId));
  }

  businessJson(business: BusinessRecord, userId: string) {
    const role = business.members.get(userId);
    const category = this.categories.find((entry) => entry.id === business.categoryId);
    return {
      id: business.id,
      name: business.name,
      slug: business.slug,
      description: business.description,
      category,
      status: 'ACTIVE',
      isVerified: business.isVerified,
      contact: { phone: business.phone, website: business.website, socialLinks: {} },
      location: {
        address: business.address,
        lat: business.lat,
        lng: business.lng,
        cityId: 'tashkent',
        distanceM: null,
      },
      hours: business.hours,
      isOpenNow: business.isOpenNow,
      closedUntil: null,
      booking: {
        mode: business.bookingMode,
        slotStepMinutes: 15,
        leadMinutes: 30,
        horizonDays: 30,
        cancellationWindowMinutes: 120,
        autoConfirm: true,
        queueCapacity: null,
        noShowFeeTiyin: 0,
      },
      aiCalls: { enabled: business.aiCalls },
      rating: business.rating,
      reviewCount: business.reviewCount,
      stats: { views: business.views },
      media: business.media,
      viewer: {
        isStaff: role !== undefined && role !== 'owner',
        staffRole: role === undefined || role === 'owner' ? null : role,
        isOwner: role === 'owner',
      },
      createdAt: business.createdAt,
      updatedAt: business.updatedAt,
    };
  }

  managedJson(business: BusinessRecord, userId: string) {
    return {
      ...this.businessJson(business, userId),
      services: business.services,
      staff: business.staff,
    };
  }

  create(userId: string, body: Record<string, unknown>): BusinessRecord {
    const now = new Date().toISOString();
    const category = this.categories.find((entry) => entry.id === body.categoryId);
    const record: BusinessRecord = {
      id: this.newId('b'),
      name: String(body.name),
      slug: String(body.name).toLowerCase().replace(/\W+/g, '-'),
      description: typeof body.description === 'string' ? body.description : null,
      categoryId: String(body.categoryId),
      isVerified: false,
      phone: typeof body.phone === 'string' ? body.phone : null,
      website: null,
      address: typeof body.address === 'string' ? body.address : null,
      lat: 41.3111,
      lng: 69.2797,
      hours: [],
      isOpenNow: false,
      bookingMode: category?.defaultBookingMode === 'QUEUE' ? 'QUEUE' : 'APPOINTMENT',
      aiCalls: false,
      rating: null,
      reviewCount: 0,
      views: 0,
      media: [],
      services: [],
      staff: [],
      members: new Map([[userId, 'owner']]),
      booked: new Set(),
      createdAt: now,
      updatedAt: now,
    };
    this.businesses.push(record);
    return record;
  }
}
