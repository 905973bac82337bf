// The privacy side of the stand-in's account: who may see the last-seen time and call, their
// allow lists, the blocked accounts, the devices signed in and the account's closure. Kept per
// world, so a reset starts from the seeded state.

import type { ApiContext, Route } from './route';
import type { Reply } from './reply';
import type { ControlContext } from './control-context';
import { VIEWER_ID, type Session, type World } from './world';

const CALL_CHOICES = ['EVERYONE', 'FOLLOWING', 'MUTUAL', 'FOLLOWERS', 'SELECTED', 'NOBODY'];
const LAST_SEEN_CHOICES = ['EVERYONE', 'CONTACTS', 'SELECTED'];
const SEEDED_BLOCKED = 40;
const BLOCKED_LIMIT_DEFAULT = 30;
/** A switch the desktop does not know; it must survive every change of the others. */
const UNKNOWN_SWITCH = 'story_reaction';

interface AudienceUser {
  readonly id: string;
  readonly displayName: string;
  readonly username: string | null;
  readonly avatarUrl: string | null;
}

interface DeviceRecord {
  readonly id: string;
  readonly deviceId: string | null;
  readonly displayName: string;
  readonly ip: string | null;
  readonly userAgent: string | null;
  readonly surface: string;
  readonly createdAt: string;
  readonly lastUsedAt: string | null;
  /** The token sessions of this device; null for this desktop, which owns the rest. */
  readonly sessions: Session[] | null;
  revoked: boolean;
}

interface PrivacyBook {
  callPrivacy: string;
  callAllowlist: AudienceUser[];
  lastSeenPrivacy: string;
  lastSeenAllowlist: AudienceUser[];
  blocked: AudienceUser[];
  devices: DeviceRecord[];
  closed: 'deactivated' | 'deleted' | null;
}

const FIRST_NAMES = [
  'Bekzod',
  'Nodira',
  'Sardor',
  'Gulnora',
  'Shahzod',
  'Zarina',
  'Otabek',
  'Madina',
  'Jahongir',
  'Feruza',
  'Sherzod',
  'Kamola',
  'Ulugbek',
  'Dildora',
  'Rustam',
  'Sevara',
  'Akmal',
  'Lobar',
  'Doniyor',
  'Nilufar',
];
const LAST_NAMES = [
  'Karimov',
  'Toshpulatova',
  'Ergashev',
  'Abdullayeva',
  'Nazarov',
  'Qodirova',
  'Sobirov',
  'Mirzayeva',
  'Xolmatov',
  'Rasulova',
];

/** `count` believable accounts, some without a username. */
export function blockedAccounts(count: number): AudienceUser[] {
  return Array.from({ length: count }, (_, index) => {
    const first = FIRST_NAMES[index % FIRST_NAMES.length] ?? 'Bekzod';
    const last =
      LAST_NAMES[Math.floor(index / FIRST_NAMES.length) % LAST_NAMES.length] ?? 'Karimov';
    const number = String(index + 1).padStart(4, '0');
    return {
      id: `u-blocked-${number}`,
      displayName: `${first} ${last}`,
      username: index % 7 === 3 ? null : `${first.toLowerCase()}_${number}`,
      avatarUrl: null,
    };
  });
}

function hoursAgo(hours: number): string {
  return new Date(Date.now() - hours * 3_600_000).toISOString();
}

const books = new WeakMap<World, PrivacyBook>();

function bookOf(world: World): PrivacyBook {
  let book = books.get(world);
  if (book === undefined) {
    book = {
      callPrivacy: 'EVERYONE',
      callAllowlist: [],
      lastSeenPrivacy: 'SELECTED',
      lastSeenAllowlist: [audienceOf(world, 'u-dilnoza')].filter(
        (user): user is AudienceUser => user !== null,
      ),
      blocked: blockedAccounts(SEEDED_BLOCKED),
      devices: [
        {
          id: 'ds-phone',
          deviceId: 'android_9c41e2',
          displayName: 'Samsung Galaxy A54',
          ip: '84.54.71.12',
          userAgent: 'Tavlo Android 3.8.1',
          surface: 'MOBILE',
          createdAt: hoursAgo(24 * 40),
          lastUsedAt: hoursAgo(2),
          sessions: [world.issueSession(VIEWER_ID)],
          revoked: false,
        },
        {
          id: 'ds-office',
          deviceId: 'desktop_linux_5b7d10',
          displayName: 'Ofis kompyuteri',
          ip: '213.230.96.4',
          userAgent: 'Tavlo Desktop Linux',
          surface: 'DESKTOP',
          createdAt: hoursAgo(24 * 9),
          lastUsedAt: hoursAgo(26),
          sessions: [world.issueSession(VIEWER_ID)],
          revoked: false,
        },
        {
          id: 'ds-this',
          deviceId: null,
          displayName: 'Linux kompyuter',
          ip: '127.0.0.1',
          userAgent: 'Tavlo Desktop Linux',
          surface: 'DESKTOP',
          createdAt: hoursAgo(1),
          lastUsedAt: new Date().toISOString(),
          sessions: null,
          revoked: false,
        },
      ],
      closed: null,
    };
    const preferences = world.account.of(VIEWER_ID).preferences;
    if (!(UNKNOWN_SWITCH in preferences)) preferences[UNKNOWN_SWITCH] = true;
    books.set(world, book);
  }
  return book;
}

function audienceOf(world: World, userId: string): AudienceUser | null {
  const user = world.users.get(userId);
  if (!user) return null;
  return {
    id: user.id,
    displayName: user.displayName,
    username: user.username,
    avatarUrl: user.avatarUrl,
  };
}

function ok(data: unknown): Reply {
  return { status: 200, body: { data } };
}

function fail(status: number, message: string, code: string): Reply {
  return { status, body: { message, code } };
}

function field(body: unknown, name: string): unknown {
  return typeof body === 'object' && body !== null
    ? (body as Record<string, unknown>)[name]
    : undefined;
}

function endSessions(sessions: readonly Session[]): number {
  let ended = 0;
  for (const session of sessions) {
    if (session.accessValid || session.refreshValid) ended += 1;
    session.accessValid = false;
    session.refreshValid = false;
  }
  return ended;
}

/** The viewer's token sessions no other device owns: this desktop's, across its refreshes. */
function ownSessions(world: World, book: PrivacyBook, userId: string): Session[] {
  const others = new Set(book.devices.flatMap((device) => device.sessions ?? []));
  return world.sessions.filter((session) => session.userId === userId && !others.has(session));
}

function deviceJson(world: World, book: PrivacyBook, device: DeviceRecord, accessToken: string) {
  const sessions = device.sessions ?? ownSessions(world, book, VIEWER_ID);
  return {
    id: device.id,
    displayName: device.displayName,
    ip: device.ip,
    userAgent: device.userAgent,
    surface: device.surface,
    createdAt: device.createdAt,
    lastUsedAt: device.lastUsedAt,
    deviceId: device.deviceId ?? 'desktop_linux_bu_kompyuter',
    expiresAt: new Date(Date.now() + 30 * 86_400_000).toISOString(),
    isCurrent: sessions.some((session) => session.accessToken === accessToken),
  };
}

function blockedPage({ world, query }: ApiContext): Reply {
  const book = bookOf(world);
  const limit = Number(query.get('limit') ?? '') || BLOCKED_LIMIT_DEFAULT;
  // Keyset cursors: the id of the last user sent, so unblocking never shifts a later page.
  const cursor = query.get('cursor');
  const start = cursor === null ? 0 : book.blocked.findIndex((user) => user.id > cursor);
  const from = start === -1 ? book.blocked.length : start;
  const items = book.blocked.slice(from, from + limit);
  const hasMore = from + limit < book.blocked.length;
  return ok({ items, nextCursor: hasMore ? (items.at(-1)?.id ?? null) : null, hasMore });
}

function closeAccount(context: ApiContext, closed: 'deactivated' | 'deleted'): Reply {
  const book = bookOf(context.world);
  book.closed = closed;
  const ended = endSessions(
    context.world.sessions.filter((session) => session.userId === context.viewerId),
  );
  return ok({ ok: true, revoked: ended });
}

export const PRIVACY_ROUTES: readonly Route[] = [
  {
    method: 'GET',
    pattern: '/calls/privacy',
    handle: ({ world }) => {
      const book = bookOf(world);
      return ok({ callPrivacy: book.callPrivacy, allowlist: book.callAllowlist });
    },
  },
  {
    method: 'PUT',
    pattern: '/calls/privacy',
    handle: ({ world, body }) => {
      const choice = field(body, 'callPrivacy');
      if (typeof choice !== 'string' || !CALL_CHOICES.includes(choice))
        return fail(400, "Qiymat noto'g'ri", 'VALIDATION_FAILED');
      bookOf(world).callPrivacy = choice;
      return ok({ callPrivacy: choice });
    },
  },
  {
    method: 'POST',
    pattern: '/calls/privacy/allowlist',
    handle: ({ world, body }) => {
      const book = bookOf(world);
      const userId = field(body, 'userId');
      const user = typeof userId === 'string' ? audienceOf(world, userId) : null;
      if (user === null) return fail(404, 'Foydalanuvchi topilmadi', 'USER_NOT_FOUND');
      if (!book.callAllowlist.some((entry) => entry.id === user.id)) book.callAllowlist.push(user);
      return ok({ ok: true });
    },
  },
  {
    method: 'DELETE',
    pattern: '/calls/privacy/allowlist/:userId',
    handle: ({ world, params }) => {
      const book = bookOf(world);
      book.callAllowlist = book.callAllowlist.filter((entry) => entry.id !== params.userId);
      return ok({ ok: true });
    },
  },
  {
    method: 'GET',
    pattern: '/chat/presence/privacy',
    handle: ({ world }) => {
      const book = bookOf(world);
      return ok({ lastSeenPrivacy: book.lastSeenPrivacy, allowlist: book.lastSeenAllowlist });
    },
  },
  {
    method: 'PUT',
    pattern: '/chat/presence/privacy',
    handle: ({ world, body }) => {
      const choice = field(body, 'lastSeenPrivacy');
      if (typeof choice !== 'string' || !LAST_SEEN_CHOICES.includes(choice))
        return fail(400, "Qiymat noto'g'ri", 'VALIDATION_FAILED');
      bookOf(world).lastSeenPrivacy = choice;
      return ok({ lastSeenPrivacy: choice });
    },
  },
  {
    method: 'PUT',
    pattern: '/chat/presence/privacy/allowlist',
    handle: ({ world, body }) => {
      const ids = field(body, 'userIds');
      if (!Array.isArray(ids)) return fail(400, "Ro'yxat noto'g'ri", 'VALIDATION_FAILED');
      const users = ids.map((id) => audienceOf(world, String(id)));
      if (users.some((user) => user === null))
        return fail(404, 'Foydalanuvchi topilmadi', 'USER_NOT_FOUND');
      const list = users.filter((user): user is AudienceUser => user !== null);
      bookOf(world).lastSeenAllowlist = list;
      return ok(list);
    },
  },
  { method: 'GET', pattern: '/users/me/blocked', handle: blockedPage },
  {
    method: 'DELETE',
    pattern: '/users/:userId/block',
    handle: ({ world, params }) => {
      const book = bookOf(world);
      book.blocked = book.blocked.filter((user) => user.id !== params.userId);
      return ok({ ok: true });
    },
  },
  {
    method: 'GET',
    pattern: '/notifications/preferences',
    handle: ({ world, viewerId }) => {
      bookOf(world);
      return ok(world.account.of(viewerId).preferences);
    },
  },
  {
    method: 'GET',
    pattern: '/identity/sessions',
    handle: ({ world, accessToken }) => {
      const book = bookOf(world);
      return ok(
        book.devices
          .filter((device) => !device.revoked)
          .map((device) => deviceJson(world, book, device, accessToken)),
      );
    },
  },
  {
    method: 'DELETE',
    pattern: '/identity/sessions/:sessionId',
    handle: ({ world, params, viewerId }) => {
      const book = bookOf(world);
      const device = book.devices.find(
        (candidate) => candidate.id === params.sessionId && !candidate.revoked,
      );
      if (device === undefined) return fail(404, 'Sessiya topilmadi', 'SESSION_NOT_FOUND');
      device.revoked = true;
      return ok({ revoked: endSessions(device.sessions ?? ownSessions(world, book, viewerId)) });
    },
  },
  {
    method: 'POST',
    pattern: '/identity/me/deactivate',
    handle: (context) => closeAccount(context, 'deactivated'),
  },
  {
    method: 'DELETE',
    pattern: '/identity/me',
    handle: (context) => closeAccount(context, 'deleted'),
  },
];

export const PRIVACY_CONTROL_ROUTES = [
  {
    method: 'GET',
    path: '/privacy/devices',
    /** The other devices with their access tokens, to check whether a token still works. */
    handle: ({ stand }: ControlContext): Reply =>
      ok(
        bookOf(stand.world).devices.map((device) => ({
          id: device.id,
          displayName: device.displayName,
          revoked: device.revoked,
          accessToken: device.sessions?.[0]?.accessToken ?? null,
        })),
      ),
  },
  {
    method: 'GET',
    path: '/privacy/state',
    handle: ({ stand }: ControlContext): Reply => {
      const book = bookOf(stand.world);
      return ok({
        callPrivacy: book.callPrivacy,
        callAllowlist: book.callAllowlist.map((user) => user.id),
        lastSeenPrivacy: book.lastSeenPrivacy,
        blocked: book.blocked.length,
        closed: book.closed,
      });
    },
  },
  {
    method: 'POST',
    path: '/privacy/blocked',
    /** {count}: the blocked list becomes that many accounts. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const count = typeof input.count === 'number' ? input.count : SEEDED_BLOCKED;
      bookOf(stand.world).blocked = blockedAccounts(count);
      return ok({ blocked: count });
    },
  },
];
