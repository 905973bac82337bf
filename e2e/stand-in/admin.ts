// Past 500 lines as a test fixture: the seeded admin records, one table each, read as a whole.
// The administration side of the stand-in: moderation reports and accounts, driver applications,
// moderators, operators, feature flags, advertising campaigns and promo banners. Their routes are
// in admin-routes.ts; the video upload tickets they use are in video-tickets.ts.

import type { Reply } from './reply';

export const FORBIDDEN_TEXT = "Bu bo'lim faqat super administratorlar uchun";
const NOT_FOUND_TEXT = 'Topilmadi';
const PAGE_SIZE = 30;
const SEED_TIME = Date.parse('2026-03-02T06:30:00Z');
export const OPEN_STATUSES = ['PENDING', 'UNDER_REVIEW'];
export const DRIVER_STATUSES = ['PENDING', 'APPROVED', 'REJECTED', 'UNSUBMITTED'];
export const OPERATIONS_ROLES = ['NONE', 'TAXI', 'DELIVERY', 'BOTH'];

export type Json = Record<string, unknown>;

function time(minutes: number): string {
  return new Date(SEED_TIME + minutes * 60_000).toISOString();
}

export function ok(data: unknown): Reply {
  return { status: 200, body: { data } };
}

export function fail(status: number, message: string, code: string): Reply {
  return { status, body: { message, code } };
}

export const NOT_FOUND = fail(404, NOT_FOUND_TEXT, 'NOT_FOUND');

export function field(body: unknown, name: string): unknown {
  return typeof body === 'object' && body !== null ? (body as Json)[name] : undefined;
}

export function text(body: unknown, name: string): string | null {
  const value = field(body, name);
  return typeof value === 'string' && value.trim() !== '' ? value : null;
}

export function page<T>(items: readonly T[], query: URLSearchParams) {
  const offset = Number(query.get('cursor') ?? '0') || 0;
  const limit = Number(query.get('limit') ?? String(PAGE_SIZE)) || PAGE_SIZE;
  const slice = items.slice(offset, offset + limit);
  const hasMore = offset + limit < items.length;
  return { items: slice, nextCursor: hasMore ? String(offset + limit) : null, hasMore };
}

export function matches(search: string | null, ...values: (string | null | undefined)[]): boolean {
  if (search === null || search === '') return true;
  const needle = search.toLowerCase();
  return values.some((value) => value?.toLowerCase().includes(needle) === true);
}

export interface Account {
  id: string;
  displayName: string;
  username: string | null;
  phone: string | null;
  joinedAt: string;
  isActive: boolean;
  isSuspended: boolean;
  isBanned: boolean;
  isSpam: boolean;
  banReason: string | null;
  spamReason: string | null;
  staffRank: string;
  reportCount: number;
  actionCount: number;
  postCount: number;
  followerCount: number;
  isVerified: boolean;
}

interface HistoryEntry {
  id: string;
  userId: string;
  action: string;
  reason: string | null;
  createdAt: string;
  actorId: string | null;
}

export function summary(account: Account) {
  return {
    id: account.id,
    displayName: account.displayName,
    username: account.username,
    avatarUrl: null,
    isVerified: account.isVerified,
    isSpam: account.isSpam,
  };
}

const ACCOUNT_SEEDS: readonly [string, string, string | null, string, Partial<Account>][] = [
  ['u-aziz', 'Aziz Karimov', 'aziz.karimov', 'SUPER_ADMIN', { isVerified: true }],
  ['u-dilnoza', 'Dilnoza Yusupova', 'dilnoza', 'MODERATOR', {}],
  ['u-jasur', 'Jasur Rahimov', 'jasur', 'MEMBER', { reportCount: 2 }],
  ['u-malika', 'Malika Tursunova', 'malika', 'MEMBER', {}],
  ['u-tavlo', 'Tavlo', 'tavlo', 'SUPER_ADMIN', { isVerified: true }],
  [
    'u-bobur',
    'Bobur Aliyev',
    'bobur_savdo',
    'MEMBER',
    {
      isBanned: true,
      isActive: false,
      banReason: 'Firibgarlik: oldindan to‘lov so‘ragan',
      reportCount: 6,
    },
  ],
  [
    'u-reklama',
    'Arzon Telefonlar',
    'arzon_tel_uz',
    'MEMBER',
    { isSpam: true, spamReason: 'Bir xil reklamani 40 ta guruhga yuborgan', reportCount: 9 },
  ],
  ['u-nodira', 'Nodira Qodirova', null, 'NONE', { phone: null }],
  ['u-sherzod', 'Sherzod Nematov', 'sherzod_n', 'MEMBER', { reportCount: 3 }],
  ['u-gulnora', 'Gulnora Ismoilova', 'gulnora.i', 'MEMBER', {}],
  ['u-timur', 'Timur Xolmatov', 'timur_taxi', 'MEMBER', {}],
  ['u-kamola', 'Kamola Ergasheva', 'kamola_e', 'MEMBER', {}],
];

function seedAccounts(): Map<string, Account> {
  const accounts = new Map<string, Account>();
  ACCOUNT_SEEDS.forEach(([id, displayName, username, staffRank, extra], index) => {
    accounts.set(id, {
      id,
      displayName,
      username,
      phone: `+9989${String(index).padStart(2, '0')}5551${String(index).padStart(3, '0')}`.slice(
        0,
        13,
      ),
      joinedAt: time(-60 * 24 * (400 - index * 17)),
      isActive: true,
      isSuspended: false,
      isBanned: false,
      isSpam: false,
      banReason: null,
      spamReason: null,
      staffRank,
      reportCount: 0,
      actionCount: extra.isBanned === true || extra.isSpam === true ? 1 : 0,
      postCount: 12 + index * 3,
      followerCount: 40 + index * 25,
      isVerified: false,
      ...extra,
    });
  });
  return accounts;
}

interface Report {
  id: string;
  reason: string;
  status: string;
  targetType: string;
  targetId: string;
  createdAt: string;
  description: string | null;
  reviewedAt: string | null;
  reviewerNotes: string | null;
  reporterId: string;
  accountId: string | null;
  target: Json | null;
}

function reportSeeds(origin: string): Report[] {
  const local = (name: string) => `${origin}/media/${name}`;
  const seeds: [string, string, string, string | null, string | null, Json | null, string][] = [
    [
      'PENDING',
      'SPAM',
      'POST',
      'u-reklama',
      'Bir xil e’lon har kuni o‘nlab marta joylanmoqda.',
      {
        kind: 'POST',
        id: 'p-telefon',
        body: 'iPhone 15 atigi 2 mln so‘m! Faqat bugun, oldindan to‘lov bilan.',
        media: [
          {
            id: 'md-1',
            kind: 'IMAGE',
            url: local('album-1.png'),
            thumbUrl: local('album-1-thumb.jpg'),
          },
        ],
      },
      'u-malika',
    ],
    [
      'PENDING',
      'HARASSMENT',
      'MESSAGE',
      'u-sherzod',
      'Shaxsiy xabarlarda haqoratli so‘zlar yozmoqda.',
      { kind: 'MESSAGE', id: 'm-sherzod-1', body: 'Sen kimsan o‘zi? Yana yozsang ko‘rasan.' },
      'u-gulnora',
    ],
    [
      'PENDING',
      'FRAUD',
      'LISTING',
      'u-bobur',
      null,
      {
        kind: 'LISTING',
        id: 'l-kvartira',
        entityType: 'LISTING',
        media: [
          { id: 'md-2', kind: 'VIDEO', url: local('clip.mp4'), thumbUrl: local('clip-poster.jpg') },
        ],
      },
      'u-jasur',
    ],
    [
      'UNDER_REVIEW',
      'INAPPROPRIATE',
      'POST',
      'u-jasur',
      'Bolalar ko‘radigan kanalda nomaqbul rasm.',
      {
        kind: 'POST',
        id: 'p-jasur-7',
        body: 'Dam olish kunlaridan suratlar',
        media: [
          {
            id: 'md-3',
            kind: 'IMAGE',
            url: 'https://media.tavlo.uz/p/jasur-7.jpg',
            thumbUrl: null,
          },
        ],
      },
      'u-kamola',
    ],
    [
      'RESOLVED',
      'SPAM',
      'COMMENT',
      'u-reklama',
      null,
      { kind: 'COMMENT', id: 'cm-12', body: 'Arzon telefonlar bizda!', isRemoved: true },
      'u-timur',
    ],
    [
      'DISMISSED',
      'OTHER',
      'PROFILE',
      'u-malika',
      'Profil rasmi menga yoqmadi.',
      { kind: 'PROFILE', id: 'u-malika' },
      'u-nodira',
    ],
  ];
  return seeds.map(
    ([status, reason, targetType, accountId, description, target, reporterId], index) => ({
      id: `rp-${index + 1}`,
      reason,
      status,
      targetType,
      targetId: (target?.id as string | undefined) ?? `t-${index}`,
      createdAt: time(index * 37),
      description,
      reviewedAt: OPEN_STATUSES.includes(status) ? null : time(index * 37 + 120),
      reviewerNotes: status === 'RESOLVED' ? 'Kontent olib tashlandi, hisob ogohlantirildi.' : null,
      reporterId,
      accountId,
      target,
    }),
  );
}

export interface Driver {
  id: string;
  applicant: Json;
  vehicle: Json;
  capabilities: string[];
  licenceNumber: string | null;
  verification: {
    status: string;
    note: string | null;
    submittedAt: string | null;
    missing: string[];
  };
  documents: { id: string; url: string | null }[];
  stats: { tripCount: number; rating: number | null; ratingCount: number };
}

function driverSeeds(origin: string): Driver[] {
  const person = (
    id: string,
    displayName: string,
    username: string | null,
    phone: string,
    days: number,
  ) => ({
    id,
    displayName,
    username,
    phone,
    joinedAt: time(-60 * 24 * days),
    isSuspended: false,
  });
  return [
    {
      id: 'dr-timur',
      applicant: person('u-timur', 'Timur Xolmatov', 'timur_taxi', '+998935550011', 210),
      vehicle: {
        class: 'COMFORT',
        make: 'Chevrolet',
        model: 'Cobalt',
        color: 'Oq',
        year: 2021,
        plateNumber: '01 A 777 BA',
      },
      capabilities: ['TAXI', 'DELIVERY'],
      licenceNumber: 'AF 1234567',
      verification: { status: 'PENDING', note: null, submittedAt: time(-90), missing: [] },
      documents: [
        { id: 'doc-1', url: `${origin}/media/album-2.jpg` },
        { id: 'doc-2', url: 'https://media.tavlo.uz/docs/timur-licence.jpg' },
        { id: 'doc-3', url: 'http://docs.example.uz/timur-passport.jpg' },
      ],
      stats: { tripCount: 0, rating: null, ratingCount: 0 },
    },
    {
      id: 'dr-kamola',
      applicant: person('u-kamola', 'Kamola Ergasheva', 'kamola_e', '+998935550012', 120),
      vehicle: {
        class: 'ECONOMY',
        make: null,
        model: null,
        color: null,
        year: null,
        plateNumber: null,
      },
      capabilities: ['DELIVERY'],
      licenceNumber: null,
      verification: {
        status: 'PENDING',
        note: 'Guvohnoma rasmi xira edi',
        submittedAt: time(-30),
        missing: ['Haydovchilik guvohnomasi', 'Texpasport'],
      },
      documents: [],
      stats: { tripCount: 0, rating: null, ratingCount: 0 },
    },
    {
      id: 'dr-sherzod',
      applicant: person('u-sherzod', 'Sherzod Nematov', 'sherzod_n', '+998935550013', 500),
      vehicle: {
        class: 'BUSINESS',
        make: 'Kia',
        model: 'K5',
        color: 'Qora',
        year: 2023,
        plateNumber: '01 B 505 CA',
      },
      capabilities: ['TAXI'],
      licenceNumber: 'AB 7654321',
      verification: {
        status: 'APPROVED',
        note: null,
        submittedAt: time(-60 * 24 * 40),
        missing: [],
      },
      documents: [{ id: 'doc-4', url: 'https://media.tavlo.uz/docs/sherzod.jpg' }],
      stats: { tripCount: 412, rating: 4.9, ratingCount: 388 },
    },
    {
      id: 'dr-gulnora',
      applicant: person('u-gulnora', 'Gulnora Ismoilova', 'gulnora.i', '+998935550014', 90),
      vehicle: {
        class: 'ECONOMY',
        make: 'Daewoo',
        model: 'Matiz',
        color: 'Sariq',
        year: 2012,
        plateNumber: '10 C 123 DA',
      },
      capabilities: ['TAXI'],
      licenceNumber: 'AC 1112223',
      verification: {
        status: 'REJECTED',
        note: 'Avtomobil yoshi talabga mos emas',
        submittedAt: time(-60 * 24 * 10),
        missing: [],
      },
      documents: [],
      stats: { tripCount: 0, rating: null, ratingCount: 0 },
    },
    {
      id: 'dr-nodira',
      applicant: person('u-nodira', 'Nodira Qodirova', null, '+998935550015', 30),
      vehicle: {
        class: 'ECONOMY',
        make: null,
        model: null,
        color: null,
        year: null,
        plateNumber: null,
      },
      capabilities: [],
      licenceNumber: null,
      verification: {
        status: 'UNSUBMITTED',
        note: null,
        submittedAt: null,
        missing: ['Barcha hujjatlar'],
      },
      documents: [],
      stats: { tripCount: 0, rating: null, ratingCount: 0 },
    },
  ];
}

const FLAG_SEEDS: readonly [string, string, string, boolean][] = [
  ['feed.reels', 'Reels lentasi', 'Qisqa videolar lentasini barcha mijozlarda ko‘rsatadi.', true],
  ['dating.cards', 'Tanishuv kartalari', 'Tanishuv bo‘limini 18 yoshdan kattalarga ochadi.', false],
  [
    'taxi.phone-orders',
    'Telefon orqali taksi',
    'Dispetcherlar qo‘ng‘iroq bo‘yicha taksi chaqira oladi.',
    true,
  ],
  ['market.installments', 'Muddatli to‘lov', 'Bozor e’lonlarida muddatli to‘lov tugmasi.', false],
];

interface Operator {
  id: string;
  displayName: string;
  username: string | null;
  phone: string;
  operationsRole: string;
}

export const DEFAULT_STATS = {
  impressions: 0,
  clicks: 0,
  completions: 0,
  dismissals: 0,
  averageDwellMs: null,
};

function campaignSeeds(origin: string): Json[] {
  return [
    {
      id: 'ad-korzinka',
      surface: 'STORY',
      position: 1,
      advertiserName: 'Korzinka',
      headline: 'Hafta oxiri 30% chegirma',
      ctaLabel: 'Xarid qilish',
      ctaKind: 'EXTERNAL',
      ctaValue: 'https://korzinka.uz/aksiya',
      advertiserIsVerified: true,
      showInStories: true,
      showInReels: true,
      isActive: true,
      body: 'Meva va sabzavotlarga shanba-yakshanba chegirma.',
      mediaId: 'md-ad-1',
      startsAt: time(-60 * 24),
      endsAt: time(60 * 24 * 6),
      media: { id: 'md-ad-1', kind: 'IMAGE', url: `${origin}/media/album-3.png`, thumbUrl: null },
      chrome: 'standard',
      stats: {
        impressions: 18_240,
        clicks: 612,
        completions: 9_870,
        dismissals: 340,
        averageDwellMs: 4_200,
      },
    },
    {
      id: 'ad-uzum',
      surface: 'REEL',
      position: 4,
      advertiserName: 'Uzum Market',
      headline: 'Bir kunda yetkazamiz',
      ctaLabel: 'Ochish',
      ctaKind: 'ROUTE',
      ctaValue: '/market',
      advertiserIsVerified: false,
      showInStories: false,
      showInReels: true,
      isActive: false,
      body: null,
      mediaId: 'md-ad-2',
      startsAt: null,
      endsAt: null,
      media: {
        id: 'md-ad-2',
        kind: 'VIDEO',
        url: `${origin}/media/clip.mp4`,
        thumbUrl: `${origin}/media/clip-poster.jpg`,
      },
      chrome: 'minimal',
      stats: {
        impressions: 5_100,
        clicks: 97,
        completions: 2_300,
        dismissals: 120,
        averageDwellMs: null,
      },
    },
  ];
}

function bannerSeeds(origin: string): Json[] {
  return [
    {
      id: 'bn-bozor',
      title: 'Navro‘z bozori',
      theme: 'emerald',
      ctaKind: 'ROUTE',
      placement: 'MARKET_HOME',
      eyebrow: 'BAYRAM',
      subtitle: 'Mahalliy hunarmandlardan sovg‘alar',
      mediaId: null,
      ctaLabel: 'Ko‘rish',
      ctaValue: '/market/navruz',
      startsAt: time(0),
      endsAt: time(60 * 24 * 20),
      media: null,
      position: 0,
      isActive: true,
    },
    {
      id: 'bn-osh',
      title: 'Payshanba oshi',
      theme: 'sunset',
      ctaKind: 'NONE',
      placement: 'FOOD_HOME',
      eyebrow: null,
      subtitle: 'Choyxonalardan tushlik',
      mediaId: null,
      ctaLabel: null,
      ctaValue: null,
      startsAt: null,
      endsAt: null,
      media: null,
      position: 1,
      isActive: false,
    },
    {
      id: 'bn-xizmat',
      title: 'Sartaroshga navbatsiz',
      theme: 'indigo',
      ctaKind: 'EXTERNAL',
      placement: 'SERVICES_HOME',
      eyebrow: 'XIZMAT',
      subtitle: null,
      mediaId: 'md-bn-1',
      ctaLabel: 'Yozilish',
      ctaValue: 'https://tavlo.uz/xizmatlar',
      startsAt: null,
      endsAt: null,
      media: { id: 'md-bn-1', kind: 'IMAGE', url: `${origin}/media/album-4.jpg`, thumbUrl: null },
      position: 0,
      isActive: true,
    },
  ];
}

/** Everything the admin routes keep, per world. */
export class AdminBook {
  readonly accounts: Map<string, Account>;
  readonly history: HistoryEntry[] = [];
  reports: Report[];
  readonly drivers: Driver[];
  readonly operators: Operator[];
  readonly flags: Json[];
  campaigns: Json[];
  banners: Json[];
  private nextId = 1;

  constructor(origin: string) {
    this.accounts = seedAccounts();
    this.reports = reportSeeds(origin);
    this.drivers = driverSeeds(origin);
    this.operators = [
      {
        id: 'u-jasur',
        displayName: 'Jasur Rahimov',
        username: 'jasur',
        phone: '+998901112231',
        operationsRole: 'TAXI',
      },
      {
        id: 'u-malika',
        displayName: 'Malika Tursunova',
        username: 'malika',
        phone: '+998901112232',
        operationsRole: 'DELIVERY',
      },
      {
        id: 'u-gulnora',
        displayName: 'Gulnora Ismoilova',
        username: 'gulnora.i',
        phone: '+998935550014',
        operationsRole: 'NONE',
      },
      {
        id: 'u-sherzod',
        displayName: 'Sherzod Nematov',
        username: 'sherzod_n',
        phone: '+998935550013',
        operationsRole: 'BOTH',
      },
    ];
    this.flags = FLAG_SEEDS.map(([key, title, description, enabled], index) => ({
      key,
      title,
      description,
      enabled,
      updatedAt: index === 3 ? null : time(-60 * 24 * (index + 1)),
    }));
    this.campaigns = campaignSeeds(origin);
    this.banners = bannerSeeds(origin);
    this.history.push(
      {
        id: 'h-1',
        userId: 'u-bobur',
        action: 'BAN',
        reason: 'Firibgarlik: oldindan to‘lov so‘ragan',
        createdAt: time(-600),
        actorId: 'u-dilnoza',
      },
      {
        id: 'h-2',
        userId: 'u-reklama',
        action: 'SPAM',
        reason: null,
        createdAt: time(-300),
        actorId: null,
      },
    );
  }

  newId(prefix: string): string {
    return `${prefix}-${this.nextId++}`;
  }

  accountJson(account: Account) {
    return {
      ...summary(account),
      phone: account.phone,
      joinedAt: account.joinedAt,
      isActive: account.isActive,
      isSuspended: account.isSuspended,
      isBanned: account.isBanned,
      banReason: account.banReason,
      spamReason: account.spamReason,
      staffRank: account.staffRank,
      reportCount: account.reportCount,
      actionCount: account.actionCount,
      postCount: account.postCount,
      followerCount: account.followerCount,
    };
  }

  reportJson(report: Report) {
    const reporter = this.accounts.get(report.reporterId);
    const account = report.accountId === null ? undefined : this.accounts.get(report.accountId);
    const open = this.reports.filter(
      (other) => other.targetId === report.targetId && OPEN_STATUSES.includes(other.status),
    ).length;
    return {
      id: report.id,
      reason: report.reason,
      status: report.status,
      targetType: report.targetType,
      targetId: report.targetId,
      createdAt: report.createdAt,
      description: report.description,
      reviewedAt: report.reviewedAt,
      reviewerNotes: report.reviewerNotes,
      reporter: reporter
        ? summary(reporter)
        : { id: report.reporterId, displayName: 'Noma’lum', username: null },
      reportCount: Math.max(open, 1),
      target: report.target,
      account: account ? this.accountJson(account) : null,
    };
  }

  /** Extra pending reports for the long-list benchmark. */
  seedReports(count: number): void {
    const reasons = ['SPAM', 'HARASSMENT', 'FRAUD', 'INAPPROPRIATE', 'OTHER'];
    for (let index = 0; index < count; index += 1) {
      this.reports.push({
        id: this.newId('rp-bulk'),
        reason: reasons[index % reasons.length] ?? 'OTHER',
        status: 'PENDING',
        targetType: 'POST',
        targetId: `p-bulk-${index}`,
        createdAt: time(1_000 + index),
        description: `Avtomatik shikoyat №${index + 1}`,
        reviewedAt: null,
        reviewerNotes: null,
        reporterId: 'u-malika',
        accountId: 'u-jasur',
        target: { kind: 'POST', id: `p-bulk-${index}`, body: `Post matni ${index + 1}` },
      });
    }
  }

  record(userId: string, action: string, reason: string | null, actorId: string): void {
    this.history.unshift({
      id: this.newId('h'),
      userId,
      action,
      reason,
      createdAt: new Date().toISOString(),
      actorId,
    });
    const account = this.accounts.get(userId);
    if (account) account.actionCount += 1;
  }
}
