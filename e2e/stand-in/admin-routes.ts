// Past 500 lines as a test fixture: one table of the administration routes, read as a whole.
// The administration routes over the AdminBook (admin.ts), every one refused with 403 to anyone
// who is not a super administrator, and the control hook of the administration suites.
import type { ApiContext, Route } from './route';
import type { Reply } from './reply';
import { now, type World } from './world';
import {
  AdminBook,
  DEFAULT_STATS,
  DRIVER_STATUSES,
  FORBIDDEN_TEXT,
  NOT_FOUND,
  OPEN_STATUSES,
  OPERATIONS_ROLES,
  fail,
  field,
  matches,
  ok,
  page,
  summary,
  text,
  type Account,
  type Driver,
  type Json,
} from './admin';

function book(world: World): AdminBook {
  return world.admin;
}

/** Every admin route answers 403 to a viewer who is not a super administrator. */
function superAdmin(route: Route): Route {
  return {
    ...route,
    handle: (context) =>
      context.world.users.get(context.viewerId)?.isSuperAdmin === true
        ? route.handle(context)
        : fail(403, FORBIDDEN_TEXT, 'FORBIDDEN'),
  };
}

function accountOf(context: ApiContext): Account | undefined {
  return book(context.world).accounts.get(context.params.userId ?? '');
}

function setMark(context: ApiContext, mark: 'ban' | 'spam', on: boolean): Reply {
  const admin = book(context.world);
  const account = accountOf(context);
  if (!account) return NOT_FOUND;
  const reason = on ? text(context.body, 'reason') : null;
  if (on && reason === null) return fail(422, 'Sabab kiritilishi kerak', 'VALIDATION_FAILED');
  if (mark === 'ban') {
    account.isBanned = on;
    account.isActive = !on;
    account.banReason = reason;
  } else {
    account.isSpam = on;
    account.spamReason = reason;
  }
  admin.record(account.id, `${on ? '' : 'UN'}${mark.toUpperCase()}`, reason, context.viewerId);
  return ok(admin.accountJson(account));
}

const DECISION_STATUS: Readonly<Record<string, string>> = { DISMISS: 'DISMISSED' };
const DECISIONS = [
  'DISMISS',
  'WARN',
  'REMOVE_CONTENT',
  'SPAM_ACCOUNT',
  'BAN_ACCOUNT',
  'REMOVE_AND_BAN',
];

function decide(context: ApiContext): Reply {
  const admin = book(context.world);
  const report = admin.reports.find((candidate) => candidate.id === context.params.reportId);
  if (!report) return NOT_FOUND;
  const action = text(context.body, 'action') ?? '';
  if (!DECISIONS.includes(action)) return fail(422, 'Noma’lum qaror', 'VALIDATION_FAILED');
  const reason = text(context.body, 'reason');
  if (action !== 'DISMISS' && reason === null) {
    return fail(422, 'Sabab kiritilishi kerak', 'VALIDATION_FAILED');
  }
  const status = DECISION_STATUS[action] ?? 'RESOLVED';
  for (const other of admin.reports) {
    if (other.targetId !== report.targetId || !OPEN_STATUSES.includes(other.status)) continue;
    other.status = status;
    other.reviewedAt = now();
    other.reviewerNotes = text(context.body, 'notes');
  }
  const account = report.accountId === null ? undefined : admin.accounts.get(report.accountId);
  if (account && (action === 'BAN_ACCOUNT' || action === 'REMOVE_AND_BAN')) {
    account.isBanned = true;
    account.banReason = reason;
  }
  if (account && action === 'SPAM_ACCOUNT') {
    account.isSpam = true;
    account.spamReason = reason;
  }
  if (report.target && (action === 'REMOVE_CONTENT' || action === 'REMOVE_AND_BAN')) {
    report.target = { ...report.target, isRemoved: true };
  }
  if (account) admin.record(account.id, action, reason, context.viewerId);
  return ok(admin.reportJson(report));
}

function driverJson(driver: Driver) {
  return driver;
}

function adRecord(list: Json[], id: string | undefined) {
  return list.find((item) => item.id === id);
}

function mediaOf(context: ApiContext, mediaId: unknown): Json | null {
  if (typeof mediaId !== 'string' || mediaId === '') return null;
  const upload = context.world.uploads.get(mediaId);
  if (upload) {
    return {
      id: mediaId,
      kind: upload.asset.kind,
      url: upload.asset.url,
      thumbUrl: upload.asset.thumbUrl,
    };
  }
  const known = [...book(context.world).campaigns, ...book(context.world).banners]
    .map((item) => item.media as Json | null)
    .find((media) => media?.id === mediaId);
  return known ?? { id: mediaId, kind: 'IMAGE', url: null, thumbUrl: null };
}

const CAMPAIGN_FIELDS = [
  'advertiserName',
  'advertiserIsVerified',
  'headline',
  'body',
  'mediaId',
  'ctaLabel',
  'ctaKind',
  'ctaValue',
  'position',
  'isActive',
  'showInStories',
  'showInReels',
  'startsAt',
  'endsAt',
];

const BANNER_FIELDS = [
  'title',
  'subtitle',
  'eyebrow',
  'theme',
  'mediaId',
  'ctaLabel',
  'ctaKind',
  'ctaValue',
  'position',
  'isActive',
  'startsAt',
  'endsAt',
];

function pick(body: unknown, fields: readonly string[]): Json {
  return Object.fromEntries(
    fields
      .filter((name) => field(body, name) !== undefined)
      .map((name) => [name, field(body, name)]),
  );
}

function campaignChange(context: ApiContext): Json | Reply {
  const chrome = field(context.body, 'chrome');
  if (chrome !== 'STANDARD' && chrome !== 'MINIMAL') {
    return fail(422, 'Kreativ ko‘rinishi noto‘g‘ri', 'VALIDATION_FAILED');
  }
  return {
    ...pick(context.body, CAMPAIGN_FIELDS),
    chrome: chrome.toLowerCase(),
    media: mediaOf(context, field(context.body, 'mediaId')),
  };
}

function isReply(value: Json | Reply): value is Reply {
  return typeof value.status === 'number' && 'body' in value;
}

const routes: Route[] = [
  {
    method: 'GET',
    pattern: '/moderation/reports/counts',
    handle: ({ world }) => {
      const byStatus: Record<string, number> = {};
      const byTargetType: Record<string, number> = {};
      for (const report of book(world).reports) {
        byStatus[report.status] = (byStatus[report.status] ?? 0) + 1;
        byTargetType[report.targetType] = (byTargetType[report.targetType] ?? 0) + 1;
      }
      return ok({ byStatus, byTargetType, pending: byStatus.PENDING ?? 0 });
    },
  },
  {
    method: 'GET',
    pattern: '/moderation/reports',
    handle: ({ world, query }) => {
      const admin = book(world);
      const status = query.get('status') ?? 'PENDING';
      const chosen = admin.reports
        .filter((report) => status === 'ALL' || report.status === status)
        .sort((a, b) => a.createdAt.localeCompare(b.createdAt));
      const slice = page(chosen, query);
      return ok({ ...slice, items: slice.items.map((report) => admin.reportJson(report)) });
    },
  },
  {
    method: 'GET',
    pattern: '/moderation/reports/:reportId',
    handle: ({ world, params }) => {
      const admin = book(world);
      const report = admin.reports.find((candidate) => candidate.id === params.reportId);
      return report ? ok(admin.reportJson(report)) : NOT_FOUND;
    },
  },
  { method: 'POST', pattern: '/moderation/reports/:reportId/decision', handle: decide },
  {
    method: 'DELETE',
    pattern: '/moderation/posts/:postId',
    handle: (context) => {
      if (text(context.body, 'reason') === null) {
        return fail(422, 'Sabab kiritilishi kerak', 'VALIDATION_FAILED');
      }
      return ok({ removed: true });
    },
  },
  {
    method: 'GET',
    pattern: '/moderation/users/counts',
    handle: ({ world }) => {
      const accounts = [...book(world).accounts.values()];
      return ok({
        total: accounts.length,
        active: accounts.filter((account) => account.isActive).length,
        banned: accounts.filter((account) => account.isBanned).length,
        spam: accounts.filter((account) => account.isSpam).length,
      });
    },
  },
  {
    method: 'GET',
    pattern: '/moderation/users',
    handle: ({ world, query }) => {
      const admin = book(world);
      const search = query.get('search');
      const chosen = [...admin.accounts.values()].filter((account) =>
        matches(search, account.displayName, account.username, account.phone),
      );
      const slice = page(chosen, query);
      return ok({ ...slice, items: slice.items.map((account) => admin.accountJson(account)) });
    },
  },
  {
    method: 'GET',
    pattern: '/moderation/users/:userId',
    handle: (context) => {
      const admin = book(context.world);
      const account = accountOf(context);
      if (!account) return NOT_FOUND;
      const history = admin.history
        .filter((entry) => entry.userId === account.id)
        .map((entry) => {
          const actor = entry.actorId === null ? undefined : admin.accounts.get(entry.actorId);
          return {
            id: entry.id,
            action: entry.action,
            reason: entry.reason,
            createdAt: entry.createdAt,
            actor: actor ? summary(actor) : null,
          };
        });
      return ok({ account: admin.accountJson(account), history });
    },
  },
  {
    method: 'POST',
    pattern: '/moderation/users/:userId/spam',
    handle: (c) => setMark(c, 'spam', true),
  },
  {
    method: 'DELETE',
    pattern: '/moderation/users/:userId/spam',
    handle: (c) => setMark(c, 'spam', false),
  },
  {
    method: 'POST',
    pattern: '/moderation/users/:userId/ban',
    handle: (c) => setMark(c, 'ban', true),
  },
  {
    method: 'DELETE',
    pattern: '/moderation/users/:userId/ban',
    handle: (c) => setMark(c, 'ban', false),
  },
  {
    method: 'GET',
    pattern: '/taxi/admin/drivers/counts',
    handle: ({ world }) =>
      ok(
        Object.fromEntries(
          DRIVER_STATUSES.map((status) => [
            status,
            book(world).drivers.filter((driver) => driver.verification.status === status).length,
          ]),
        ),
      ),
  },
  {
    method: 'GET',
    pattern: '/taxi/admin/drivers',
    handle: ({ world, query }) => {
      const status = query.get('status') ?? 'PENDING';
      const search = query.get('search');
      const chosen = book(world).drivers.filter(
        (driver) =>
          (status === 'ALL' || driver.verification.status === status) &&
          matches(
            search,
            driver.applicant.displayName as string,
            driver.applicant.phone as string,
            driver.vehicle.plateNumber as string | null,
            driver.vehicle.make as string | null,
            driver.vehicle.model as string | null,
          ),
      );
      const slice = page(chosen, query);
      return ok({ ...slice, items: slice.items.map(driverJson) });
    },
  },
  {
    method: 'GET',
    pattern: '/taxi/admin/drivers/:driverId',
    handle: ({ world, params }) => {
      const driver = book(world).drivers.find((candidate) => candidate.id === params.driverId);
      return driver ? ok(driverJson(driver)) : NOT_FOUND;
    },
  },
  {
    method: 'POST',
    pattern: '/taxi/admin/drivers/:driverId/decision',
    handle: ({ world, params, body }) => {
      const driver = book(world).drivers.find((candidate) => candidate.id === params.driverId);
      if (!driver) return NOT_FOUND;
      const approve = field(body, 'approve');
      if (typeof approve !== 'boolean') return fail(422, 'Qaror noto‘g‘ri', 'VALIDATION_FAILED');
      const note = text(body, 'note');
      if (!approve && note === null)
        return fail(422, 'Izoh kiritilishi kerak', 'VALIDATION_FAILED');
      driver.verification = {
        ...driver.verification,
        status: approve ? 'APPROVED' : 'REJECTED',
        note,
      };
      return ok(driverJson(driver));
    },
  },
  {
    method: 'GET',
    pattern: '/moderation/staff',
    handle: ({ world, query }) => {
      const admin = book(world);
      const search = query.get('search');
      const items = [...admin.accounts.values()]
        .filter((account) =>
          search === null || search === ''
            ? account.staffRank === 'MODERATOR' || account.staffRank === 'SUPER_ADMIN'
            : matches(search, account.displayName, account.username, account.phone),
        )
        .map((account) => ({
          ...summary(account),
          phone: account.phone ?? '',
          staffRank: account.staffRank,
        }));
      return ok({ items });
    },
  },
  {
    method: 'PUT',
    pattern: '/moderation/staff/:userId',
    handle: (context) => {
      const account = accountOf(context);
      if (!account) return NOT_FOUND;
      const role = field(context.body, 'role');
      if (role !== 'MODERATOR' && role !== 'MEMBER')
        return fail(422, 'Rol noto‘g‘ri', 'VALIDATION_FAILED');
      if (account.staffRank === 'SUPER_ADMIN') {
        return fail(409, 'Super admin huquqini bu yerda o‘zgartirib bo‘lmaydi', 'CONFLICT');
      }
      account.staffRank = role;
      return ok({ ...summary(account), phone: account.phone ?? '', staffRank: account.staffRank });
    },
  },
  {
    method: 'GET',
    pattern: '/operations/staff',
    handle: ({ world, query }) => {
      const search = query.get('search');
      return ok(
        book(world).operators.filter((operator) =>
          matches(search, operator.displayName, operator.username, operator.phone),
        ),
      );
    },
  },
  {
    method: 'PUT',
    pattern: '/operations/staff/:userId',
    handle: ({ world, params, body }) => {
      const operator = book(world).operators.find((candidate) => candidate.id === params.userId);
      if (!operator) return NOT_FOUND;
      const role = field(body, 'role');
      if (typeof role !== 'string' || !OPERATIONS_ROLES.includes(role)) {
        return fail(422, 'Rol noto‘g‘ri', 'VALIDATION_FAILED');
      }
      operator.operationsRole = role;
      return ok(operator);
    },
  },
  {
    method: 'GET',
    pattern: '/feature-flags/admin',
    handle: ({ world }) => ok({ items: book(world).flags }),
  },
  {
    method: 'PUT',
    pattern: '/feature-flags/admin/:key',
    handle: ({ world, params, body }) => {
      const flag = book(world).flags.find((candidate) => candidate.key === params.key);
      if (!flag) return NOT_FOUND;
      const enabled = field(body, 'enabled');
      if (typeof enabled !== 'boolean') return fail(422, 'Holat noto‘g‘ri', 'VALIDATION_FAILED');
      flag.enabled = enabled;
      flag.updatedAt = now();
      return ok(flag);
    },
  },
  {
    method: 'GET',
    pattern: '/ads/admin/campaigns',
    handle: ({ world }) => ok({ items: book(world).campaigns }),
  },
  {
    method: 'POST',
    pattern: '/ads/admin/campaigns',
    handle: (context) => {
      const change = campaignChange(context);
      if (isReply(change)) return change;
      const surface = field(context.body, 'surface');
      if (surface !== 'STORY' && surface !== 'REEL' && surface !== 'DATING') {
        return fail(422, 'Joy noto‘g‘ri', 'VALIDATION_FAILED');
      }
      const admin = book(context.world);
      const campaign = { id: admin.newId('ad'), surface, ...change, stats: { ...DEFAULT_STATS } };
      admin.campaigns.push(campaign);
      return ok(campaign);
    },
  },
  {
    method: 'PATCH',
    pattern: '/ads/admin/campaigns/:campaignId',
    handle: (context) => {
      const campaign = adRecord(book(context.world).campaigns, context.params.campaignId);
      if (!campaign) return NOT_FOUND;
      const change = campaignChange(context);
      if (isReply(change)) return change;
      Object.assign(campaign, change);
      return ok(campaign);
    },
  },
  {
    method: 'DELETE',
    pattern: '/ads/admin/campaigns/:campaignId',
    handle: ({ world, params }) => {
      const admin = book(world);
      if (!adRecord(admin.campaigns, params.campaignId)) return NOT_FOUND;
      admin.campaigns = admin.campaigns.filter((item) => item.id !== params.campaignId);
      return ok({ id: params.campaignId });
    },
  },
  {
    method: 'GET',
    pattern: '/ads/admin/banners',
    handle: ({ world }) => ok({ items: book(world).banners }),
  },
  {
    method: 'POST',
    pattern: '/ads/admin/banners',
    handle: (context) => {
      const placement = field(context.body, 'placement');
      if (
        placement !== 'MARKET_HOME' &&
        placement !== 'SERVICES_HOME' &&
        placement !== 'FOOD_HOME'
      ) {
        return fail(422, 'Joylashuv noto‘g‘ri', 'VALIDATION_FAILED');
      }
      const admin = book(context.world);
      const banner = {
        id: admin.newId('bn'),
        placement,
        ...pick(context.body, BANNER_FIELDS),
        media: mediaOf(context, field(context.body, 'mediaId')),
      };
      admin.banners.push(banner);
      return ok(banner);
    },
  },
  {
    method: 'PATCH',
    pattern: '/ads/admin/banners/:bannerId',
    handle: (context) => {
      const banner = adRecord(book(context.world).banners, context.params.bannerId);
      if (!banner) return NOT_FOUND;
      Object.assign(banner, pick(context.body, BANNER_FIELDS), {
        media: mediaOf(context, field(context.body, 'mediaId')),
      });
      return ok(banner);
    },
  },
  {
    method: 'DELETE',
    pattern: '/ads/admin/banners/:bannerId',
    handle: ({ world, params }) => {
      const admin = book(world);
      if (!adRecord(admin.banners, params.bannerId)) return NOT_FOUND;
      admin.banners = admin.banners.filter((item) => item.id !== params.bannerId);
      return ok({ id: params.bannerId });
    },
  },
];

export const ADMIN_ROUTES: readonly Route[] = routes.map(superAdmin);

/** The control hooks: a user's super-administrator flag, and many pending reports. */
export function adminControl(
  world: World,
  action: string,
  input: Readonly<Record<string, unknown>>,
) {
  if (action === 'super-admin') {
    const userId = typeof input.userId === 'string' ? input.userId : '';
    const user = world.users.get(userId);
    if (!user) return { ok: false };
    user.isSuperAdmin = input.isSuperAdmin === true;
    return { ok: true, userId, isSuperAdmin: user.isSuperAdmin };
  }
  if (action === 'seed-reports') {
    const count = typeof input.count === 'number' ? input.count : 0;
    world.admin.seedReports(count);
    return { ok: true, reports: world.admin.reports.length };
  }
  return { ok: false };
}
