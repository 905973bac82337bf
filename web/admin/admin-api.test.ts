// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../service/api-error';
import {
  envelope,
  installFakeService,
  json,
  type FakeService,
  type SentRequest,
} from '../service/fake-service.test-support';
import type { HttpMethod } from '../service/http';
import { clearStoredSession, storeSession } from '../service/session-bridge';
import { adminApi } from './admin-api';
import { campaignJson, operatorJson } from './admin-fixtures.test-support';

const BASE_PATH = '/api/v1/development';
const ODD_ID = 'a/b c';
const ODD_SEGMENT = 'a%2Fb%20c';

const campaignInput = {
  advertiserName: 'Tavlo Market',
  advertiserIsVerified: true,
  headline: 'Yangi kolleksiya',
  body: null,
  mediaId: 'm1',
  ctaLabel: "Ko'rish",
  ctaKind: 'ROUTE',
  ctaValue: '/market',
  chrome: 'MINIMAL',
  position: 3,
  isActive: true,
  showInStories: true,
  showInReels: false,
  startsAt: null,
  endsAt: null,
} as const;

const bannerInput = {
  title: 'Bahor chegirmalari',
  subtitle: null,
  eyebrow: null,
  theme: 'teal',
  mediaId: null,
  ctaLabel: null,
  ctaKind: 'NONE',
  ctaValue: null,
  position: 0,
  isActive: false,
  startsAt: null,
  endsAt: null,
} as const;

interface MethodCase {
  readonly name: keyof typeof adminApi;
  readonly call: () => Promise<unknown>;
  readonly method: HttpMethod;
  readonly path: string;
  readonly query?: Record<string, string>;
  readonly body?: unknown;
}

const a = adminApi;

// Every method of the admin API with an identifier that needs escaping where it takes one.
const CASES: readonly MethodCase[] = [
  { name: 'reportCounts', call: a.reportCounts, method: 'GET', path: '/moderation/reports/counts' },
  {
    name: 'reports',
    call: () => a.reports('ALL', null),
    method: 'GET',
    path: '/moderation/reports',
    query: { status: 'ALL', limit: '30' },
  },
  {
    name: 'report',
    call: () => a.report(ODD_ID),
    method: 'GET',
    path: `/moderation/reports/${ODD_SEGMENT}`,
  },
  {
    name: 'decideReport',
    call: () => a.decideReport(ODD_ID, 'DISMISS'),
    method: 'POST',
    path: `/moderation/reports/${ODD_SEGMENT}/decision`,
    body: { action: 'DISMISS' },
  },
  {
    name: 'removePost',
    call: () => a.removePost(ODD_ID, 'Spam'),
    method: 'DELETE',
    path: `/moderation/posts/${ODD_SEGMENT}`,
    body: { reason: 'Spam' },
  },
  { name: 'userCounts', call: a.userCounts, method: 'GET', path: '/moderation/users/counts' },
  {
    name: 'users',
    call: () => a.users('', null),
    method: 'GET',
    path: '/moderation/users',
    query: { limit: '30' },
  },
  {
    name: 'account',
    call: () => a.account(ODD_ID),
    method: 'GET',
    path: `/moderation/users/${ODD_SEGMENT}`,
  },
  {
    name: 'spam',
    call: () => a.spam(ODD_ID, false),
    method: 'DELETE',
    path: `/moderation/users/${ODD_SEGMENT}/spam`,
  },
  {
    name: 'ban',
    call: () => a.ban(ODD_ID, true, 'Firibgarlik'),
    method: 'POST',
    path: `/moderation/users/${ODD_SEGMENT}/ban`,
    body: { reason: 'Firibgarlik' },
  },
  { name: 'driverCounts', call: a.driverCounts, method: 'GET', path: '/taxi/admin/drivers/counts' },
  {
    name: 'drivers',
    call: () => a.drivers('PENDING', 'Cobalt', '30'),
    method: 'GET',
    path: '/taxi/admin/drivers',
    query: { status: 'PENDING', search: 'Cobalt', cursor: '30', limit: '30' },
  },
  {
    name: 'driver',
    call: () => a.driver(ODD_ID),
    method: 'GET',
    path: `/taxi/admin/drivers/${ODD_SEGMENT}`,
  },
  {
    name: 'decideDriver',
    call: () => a.decideDriver(ODD_ID, false, 'Guvohnoma xira'),
    method: 'POST',
    path: `/taxi/admin/drivers/${ODD_SEGMENT}/decision`,
    body: { approve: false, note: 'Guvohnoma xira' },
  },
  { name: 'staff', call: () => a.staff(''), method: 'GET', path: '/moderation/staff' },
  {
    name: 'setStaff',
    call: () => a.setStaff(ODD_ID, 'MODERATOR'),
    method: 'PUT',
    path: `/moderation/staff/${ODD_SEGMENT}`,
    body: { role: 'MODERATOR' },
  },
  {
    name: 'operationsStaff',
    call: () => a.operationsStaff('Jasur'),
    method: 'GET',
    path: '/operations/staff',
    query: { search: 'Jasur' },
  },
  {
    name: 'setOperationsRole',
    call: () => a.setOperationsRole(ODD_ID, 'BOTH'),
    method: 'PUT',
    path: `/operations/staff/${ODD_SEGMENT}`,
    body: { role: 'BOTH' },
  },
  {
    name: 'flags',
    call: a.flags,
    method: 'GET',
    path: '/feature-flags/admin',
    query: { catalogVersion: '4' },
  },
  {
    name: 'setFlag',
    call: () => a.setFlag(ODD_ID, true),
    method: 'PUT',
    path: `/feature-flags/admin/${ODD_SEGMENT}`,
    body: { enabled: true },
  },
  { name: 'campaigns', call: a.campaigns, method: 'GET', path: '/ads/admin/campaigns' },
  {
    name: 'createCampaign',
    call: () => a.createCampaign({ ...campaignInput, surface: 'DATING' }),
    method: 'POST',
    path: '/ads/admin/campaigns',
    body: { ...campaignInput, surface: 'DATING' },
  },
  {
    name: 'updateCampaign',
    call: () => a.updateCampaign(ODD_ID, campaignInput),
    method: 'PATCH',
    path: `/ads/admin/campaigns/${ODD_SEGMENT}`,
    body: campaignInput,
  },
  {
    name: 'deleteCampaign',
    call: () => a.deleteCampaign(ODD_ID),
    method: 'DELETE',
    path: `/ads/admin/campaigns/${ODD_SEGMENT}`,
  },
  { name: 'banners', call: a.banners, method: 'GET', path: '/ads/admin/banners' },
  {
    name: 'createBanner',
    call: () => a.createBanner({ ...bannerInput, placement: 'FOOD_HOME' }),
    method: 'POST',
    path: '/ads/admin/banners',
    body: { ...bannerInput, placement: 'FOOD_HOME' },
  },
  {
    name: 'updateBanner',
    call: () => a.updateBanner(ODD_ID, bannerInput),
    method: 'PATCH',
    path: `/ads/admin/banners/${ODD_SEGMENT}`,
    body: bannerInput,
  },
  {
    name: 'deleteBanner',
    call: () => a.deleteBanner(ODD_ID),
    method: 'DELETE',
    path: `/ads/admin/banners/${ODD_SEGMENT}`,
  },
];

function sentPath(request: SentRequest | undefined): string {
  // The raw text: URL parsing would keep the escapes, but the check is that they are there.
  const url = request?.url ?? 'http://none';
  return url.slice(url.indexOf(BASE_PATH) + BASE_PATH.length).split('?')[0] ?? '';
}

function sentQuery(request: SentRequest | undefined): Record<string, string> {
  return Object.fromEntries(new URL(request?.url ?? 'http://none').searchParams);
}

function sentBody(request: SentRequest | undefined): unknown {
  return typeof request?.body === 'string' ? (JSON.parse(request.body) as unknown) : undefined;
}

let service: FakeService;

beforeEach(async () => {
  service = installFakeService(() => json(500, { message: 'Kutilgan xato' }));
  await storeSession({
    accessToken: 'access',
    refreshToken: 'refresh',
    expiresIn: 900,
    refreshExpiresAt: null,
  });
});

afterEach(async () => {
  vi.unstubAllGlobals();
  await clearStoredSession();
});

describe('adminApi requests', () => {
  it.each(CASES)('$name sends $method $path', async (method) => {
    await method.call().catch(() => undefined);
    const [request] = service.requests;
    expect(request?.method).toBe(method.method);
    expect(sentPath(request)).toBe(method.path);
    expect(sentQuery(request)).toEqual(method.query ?? {});
    expect(sentBody(request)).toEqual(method.body);
    expect(request?.headers.get('Authorization')).toBe('Bearer access');
  });

  it('covers every method', () => {
    expect(CASES.map((method) => method.name).sort()).toEqual(Object.keys(adminApi).sort());
  });

  it.each<[string, () => Promise<unknown>, Record<string, string>]>([
    ['a user search', () => a.users('Aziz', '60'), { search: 'Aziz', cursor: '60', limit: '30' }],
    ['an empty staff search', () => a.staff(''), {}],
    ['an operator search', () => a.operationsStaff(''), {}],
  ])('%s sends its query', async (_name, call, query) => {
    await call().catch(() => undefined);
    expect(sentQuery(service.requests[0])).toEqual(query);
  });

  it.each<[string, () => Promise<unknown>, unknown]>([
    [
      'a decision with reason and notes',
      () => a.decideReport('r1', 'WARN', 'Haqorat', 'Ikkinchi marta'),
      { action: 'WARN', reason: 'Haqorat', notes: 'Ikkinchi marta' },
    ],
    [
      'a decision with empty texts',
      () => a.decideReport('r1', 'DISMISS', '', ''),
      { action: 'DISMISS' },
    ],
    ['an approval without a note', () => a.decideDriver('d1', true), { approve: true }],
    ['spam switched on', () => a.spam('u1', true, 'Reklama'), { reason: 'Reklama' }],
    ['a ban lifted', () => a.ban('u1', false), undefined],
  ])('%s sends its body', async (_name, call, body) => {
    await call().catch(() => undefined);
    expect(sentBody(service.requests[0])).toEqual(body);
  });

  it('refuses an empty identifier without sending anything', async () => {
    await expect(a.report('')).rejects.toThrow();
    expect(service.requests).toHaveLength(0);
  });
});

describe('adminApi answers', () => {
  it.each<[string, () => Promise<unknown>, unknown]>([
    ['a post removal not confirmed', () => a.removePost('p1', 'Spam'), { removed: false }],
    [
      'a campaign with the style in capitals',
      a.campaigns,
      { items: [campaignJson({ chrome: 'MINIMAL' })] },
    ],
    ['operators wrapped in items', () => a.operationsStaff(''), { items: [operatorJson()] }],
    [
      'a campaign on an unknown surface',
      a.campaigns,
      { items: [campaignJson({ surface: 'FEED' })] },
    ],
    [
      'an operator with an unknown role',
      () => a.operationsStaff(''),
      [operatorJson({ operationsRole: 'ADMIN' })],
    ],
  ])('refuses %s as a mismatched answer', async (_name, call, data) => {
    service.answer(() => envelope(data));
    const failure: unknown = await call().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect((failure as ApiError).code).toBe('INVALID_RESPONSE');
  });

  it.each<[string, () => Promise<unknown>, unknown]>([
    ['a post removal', () => a.removePost('p1', 'Spam'), { removed: true }],
    ['a bare operator list', () => a.operationsStaff(''), [operatorJson()]],
    ['a campaign in lower case', a.campaigns, { items: [campaignJson()] }],
  ])('takes %s', async (_name, call, data) => {
    service.answer(() => envelope(data));
    await expect(call()).resolves.toEqual(data);
  });
});
