// Test support: a managed business as the service sends it; only tests import it.
const MANAGED_BUSINESS_JSON = {
  id: 'b-1',
  name: 'Chilonzor Barber',
  slug: 'chilonzor-barber',
  description: null,
  category: {
    id: 'cat-barber',
    slug: 'sartaroshxona',
    nameUz: 'Sartaroshxona',
    parentId: 'cat-beauty',
    defaultBookingMode: 'BOTH',
    vertical: 'GENERAL',
  },
  status: 'ACTIVE',
  isVerified: true,
  contact: { phone: '998901112233', website: null, socialLinks: {} },
  location: {
    address: 'Toshkent, Chilonzor',
    lat: 41.28,
    lng: 69.2,
    cityId: null,
    distanceM: null,
  },
  hours: [{ dayOfWeek: 0, opensAtMinutes: 540, closesAtMinutes: 1080, isClosed: false }],
  isOpenNow: true,
  closedUntil: null,
  booking: {
    mode: 'BOTH',
    slotStepMinutes: 15,
    leadMinutes: 30,
    horizonDays: 30,
    cancellationWindowMinutes: 120,
    autoConfirm: true,
    queueCapacity: null,
    noShowFeeTiyin: 0,
  },
  aiCalls: { enabled: false },
  rating: 4.8,
  reviewCount: 12,
  stats: { views: 300 },
  media: [],
  viewer: { isStaff: false, staffRole: null, isOwner: true },
  createdAt: '2025-01-10T08:00:00.000Z',
  updatedAt: '2025-01-10T08:00:00.000Z',
  services: [
    {
      id: 's-1',
      name: 'Soch olish',
      description: null,
      durationMin: 45,
      bufferMin: 5,
      price: { type: 'FIXED', tiyin: 8_000_000, currency: 'UZS' },
      order: 0,
      isActive: true,
    },
  ],
  staff: [
    {
      id: 'st-1',
      displayName: 'Javlon Ergashev',
      title: null,
      avatarUrl: null,
      isBookable: true,
      isActive: true,
      order: 0,
      hasAccount: true,
      serviceIds: [],
    },
  ],
};

export function managedBusinessJson(change: Record<string, unknown> = {}): Record<string, unknown> {
  return { ...structuredClone(MANAGED_BUSINESS_JSON), ...change };
}

/** A booking of the day as the service sends it; `change` replaces top-level fields. */
export function appointmentJson(change: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: 'ap-1',
    code: 'AB12CD',
    kind: 'APPOINTMENT',
    status: 'CONFIRMED',
    business: {
      id: 'b-1',
      name: 'Chilonzor Barber',
      slug: 'chilonzor-barber',
      phone: null,
      address: null,
      coverUrl: null,
    },
    service: { id: 's-1', name: 'Soch olish', durationMin: 45 },
    staff: { id: 'st-1', displayName: 'Javlon Ergashev', title: 'Katta barber', avatarUrl: null },
    schedule: { startsAt: '2026-03-02T05:00:00.000Z', endsAt: '2026-03-02T05:45:00.000Z' },
    queue: null,
    price: { tiyin: 8_000_000, currency: 'UZS' },
    customer: {
      user: null,
      name: 'Sherzod Mahmudov',
      phone: '+998 90 123 40 01',
      note: null,
      isCounterEntry: false,
    },
    serviceName: null,
    viewer: {
      isCustomer: false,
      isBusiness: true,
      hasReview: false,
      actions: ['start', 'no_show', 'cancel'],
      cancellationFeeTiyin: 0,
    },
    createdAt: '2026-03-01T08:00:00.000Z',
    updatedAt: '2026-03-01T08:00:00.000Z',
    ...change,
  };
}

/** A menu item as the service sends it. */
export function menuItemJson(change: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: 'dish-1',
    name: 'Tandir lavash',
    description: null,
    priceTiyin: 3_200_000,
    currency: 'UZS',
    section: 'Issiq taomlar',
    order: 0,
    isAvailable: true,
    outOfStockUntil: null,
    isOrderable: true,
    photo: null,
    createdAt: '2026-03-01T08:00:00.000Z',
    updatedAt: '2026-03-01T08:00:00.000Z',
    ...change,
  };
}
