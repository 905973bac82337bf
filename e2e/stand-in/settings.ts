// The account settings of the stand-in: the viewer's own account read and changed through
// /identity/me (written into the world's users, so the bootstrap agrees afterwards) and the
// businesses and channels shown on a profile.

import type { ApiContext, Reply, Route } from './api';
import type { World } from './world';

const PROFILE_LINK_LIMIT = 3;
const USERNAME = /^[a-z][a-z0-9._]{5,29}$/;
const DISPLAY_NAME_MAX_LENGTH = 60;
const BIO_MAX_LENGTH = 280;
const DISTANCE_PRECISIONS = ['EXACT', 'APPROX_1KM', 'APPROX_5KM', 'APPROX_10KM', 'SEALED'];
const VISIBILITIES = ['PUBLIC', 'PRIVATE'];
const LOCALES = ['UZ', 'RU', 'EN'];

type LinkKind = 'BUSINESS' | 'CHANNEL';

interface LinkRecord {
  readonly id: string;
  readonly kind: LinkKind;
  readonly targetId: string;
}

type Preferences = Record<string, boolean | string>;

interface AccountRecord {
  distancePrecision: string;
  avatarMediaId: string | null;
  links: LinkRecord[];
  preferences: Preferences;
}

const ACTIVITY_KINDS = [
  'message',
  'mention',
  'follow',
  'post_like',
  'post_comment',
  'comment_reply',
  'listing_interest',
  'listing_sold',
  'business_claim',
];

function defaultPreferences(): Preferences {
  return {
    pushEnabled: true,
    silentHoursEnabled: false,
    silentHoursStart: '22:00',
    silentHoursEnd: '07:00',
    ...Object.fromEntries(ACTIVITY_KINDS.map((kind) => [kind, true])),
  };
}

function fail(status: number, message: string, code: string, fields?: string[]): Reply {
  return { status, body: { message, code, ...(fields ? { rawErrors: fields } : {}) } };
}

function ok(data: unknown): Reply {
  return { status: 200, body: { data } };
}

function record(value: unknown): Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
}

/** What the settings keep beside the users of the world, per user. */
export class AccountBook {
  private readonly accounts = new Map<string, AccountRecord>();
  private nextId = 1;

  constructor(viewerId: string) {
    this.accounts.set(viewerId, {
      distancePrecision: 'APPROX_1KM',
      avatarMediaId: null,
      links: [
        { id: 'pl-1', kind: 'BUSINESS', targetId: 'b-lavash' },
        { id: 'pl-2', kind: 'CHANNEL', targetId: 'c-yangiliklar' },
      ],
      preferences: defaultPreferences(),
    });
  }

  of(userId: string): AccountRecord {
    let account = this.accounts.get(userId);
    if (account === undefined) {
      account = {
        distancePrecision: 'APPROX_5KM',
        avatarMediaId: null,
        links: [],
        preferences: defaultPreferences(),
      };
      this.accounts.set(userId, account);
    }
    return account;
  }

  newLinkId(): string {
    return `pl-new-${this.nextId++}`;
  }
}

/** The businesses the user owns and the public channels the user runs. */
function linkOptions(world: World, userId: string) {
  const businesses = world.business
    .mine(userId)
    .filter((business) => business.members.get(userId) === 'owner')
    .map((business) => ({ id: business.id, name: business.name }));
  const channels = [...world.conversations.values()]
    .filter(
      (conversation) =>
        conversation.type === 'CHANNEL' &&
        conversation.isPublic &&
        conversation.memberIds[0] === userId,
    )
    .map((conversation) => ({ id: conversation.id, title: conversation.title ?? 'Kanal' }));
  return { businesses, channels, limit: PROFILE_LINK_LIMIT };
}

function linkTarget(world: World, link: LinkRecord) {
  if (link.kind === 'BUSINESS') {
    const business = world.business.find(link.targetId);
    return { id: link.targetId, ...(business ? { name: business.name } : {}) };
  }
  const channel = world.conversations.get(link.targetId);
  return { id: link.targetId, ...(channel?.title ? { title: channel.title } : {}) };
}

/** A user's profile links as GET /users/{id} carries them. */
export function profileLinksJson(world: World, userId: string) {
  return world.account.of(userId).links.map((link, position) => ({
    id: link.id,
    kind: link.kind,
    position,
    target: linkTarget(world, link),
  }));
}

function accountJson(world: World, userId: string) {
  const user = world.users.get(userId);
  const account = world.account.of(userId);
  return {
    ...user,
    distancePrecision: account.distancePrecision,
    avatarMediaId: account.avatarMediaId,
    lat: null,
    lng: null,
  };
}

/** The uploaded picture as a data: URL: the shell's image policy refuses http pictures. */
function pictureUrl(world: World, mediaId: string): string | null {
  const upload = world.uploads.get(mediaId);
  if (!upload) return null;
  return `data:${upload.asset.mimeType};base64,${Buffer.from(upload.bytes).toString('base64')}`;
}

function updateAccount({ world, body, viewerId }: ApiContext): Reply {
  const user = world.users.get(viewerId);
  if (!user) return fail(404, 'Foydalanuvchi topilmadi', 'USER_NOT_FOUND');
  const change = record(body);
  const account = world.account.of(viewerId);
  const {
    displayName,
    username,
    bio,
    avatarMediaId,
    profileVisibility,
    distancePrecision,
    locale,
  } = change;
  if (displayName !== undefined) {
    if (typeof displayName !== 'string') return fail(400, "Ism noto'g'ri", 'VALIDATION_FAILED');
    const name = displayName.trim();
    if (name === '' || name.length > DISPLAY_NAME_MAX_LENGTH)
      return fail(400, "Ism noto'g'ri", 'VALIDATION_FAILED', ['displayName']);
  }
  if (username !== undefined) {
    if (typeof username !== 'string' || !USERNAME.test(username))
      return fail(400, "Username noto'g'ri", 'VALIDATION_FAILED', ['username']);
    const taken = [...world.users.values()].some(
      (other) => other.id !== viewerId && other.username === username,
    );
    if (taken) return fail(422, 'Bu username band', 'USERNAME_TAKEN');
  }
  if (bio !== undefined && (typeof bio !== 'string' || bio.length > BIO_MAX_LENGTH))
    return fail(400, "Bio noto'g'ri", 'VALIDATION_FAILED', ['bio']);
  let avatarUrl = user.avatarUrl;
  if (avatarMediaId !== undefined) {
    if (avatarMediaId === null) avatarUrl = null;
    else if (
      typeof avatarMediaId !== 'string' ||
      (avatarUrl = pictureUrl(world, avatarMediaId)) === null
    )
      return fail(404, 'Rasm topilmadi', 'MEDIA_NOT_FOUND');
  }
  const oneOf = (value: unknown, allowed: readonly string[]) =>
    value === undefined || (typeof value === 'string' && allowed.includes(value));
  if (
    !oneOf(profileVisibility, VISIBILITIES) ||
    !oneOf(distancePrecision, DISTANCE_PRECISIONS) ||
    !oneOf(locale, LOCALES)
  )
    return fail(400, "Qiymat noto'g'ri", 'VALIDATION_FAILED');

  const updated = { ...user };
  if (typeof displayName === 'string') updated.displayName = displayName.trim();
  if (typeof username === 'string') updated.username = username;
  if (typeof bio === 'string') updated.bio = bio === '' ? null : bio;
  if (avatarMediaId !== undefined) {
    updated.avatarUrl = avatarUrl;
    account.avatarMediaId = avatarMediaId;
  }
  if (typeof profileVisibility === 'string')
    updated.profileVisibility = profileVisibility as typeof user.profileVisibility;
  if (typeof locale === 'string') updated.locale = locale as typeof user.locale;
  if (typeof distancePrecision === 'string') account.distancePrecision = distancePrecision;
  world.users.set(viewerId, updated);
  return ok(accountJson(world, viewerId));
}

function setProfileLinks({ world, body, viewerId }: ApiContext): Reply {
  const items = record(body).items;
  if (!Array.isArray(items))
    return fail(400, "Havolalar noto'g'ri", 'VALIDATION_FAILED', ['items']);
  const options = linkOptions(world, viewerId);
  if (items.length > options.limit)
    return fail(400, `Ko'pi bilan ${options.limit} ta havola`, 'PROFILE_LINK_LIMIT');
  const links: LinkRecord[] = [];
  for (const item of items) {
    const { kind, targetId } = record(item);
    const allowed =
      (kind === 'BUSINESS' && options.businesses.some((option) => option.id === targetId)) ||
      (kind === 'CHANNEL' && options.channels.some((option) => option.id === targetId));
    if (!allowed || typeof targetId !== 'string')
      return fail(403, "Bu havolani qo'shib bo'lmaydi", 'PROFILE_LINK_FORBIDDEN');
    if (links.some((link) => link.kind === kind && link.targetId === targetId))
      return fail(400, 'Havola takrorlangan', 'VALIDATION_FAILED');
    links.push({ id: world.account.newLinkId(), kind, targetId });
  }
  world.account.of(viewerId).links = links;
  return ok(profileLinksJson(world, viewerId));
}

/** Changes the given switches and times; every value must be a boolean or a text. */
function updatePreferences({ world, body, viewerId }: ApiContext): Reply {
  const change = record(body);
  const valid = Object.values(change).every(
    (value) => typeof value === 'boolean' || typeof value === 'string',
  );
  if (!valid) return fail(400, "Sozlama noto'g'ri", 'VALIDATION_FAILED');
  const account = world.account.of(viewerId);
  account.preferences = { ...account.preferences, ...(change as Preferences) };
  return ok(account.preferences);
}

export const SETTINGS_ROUTES: readonly Route[] = [
  {
    method: 'GET',
    pattern: '/notifications/preferences',
    handle: ({ world, viewerId }) => ok(world.account.of(viewerId).preferences),
  },
  { method: 'PUT', pattern: '/notifications/preferences', handle: updatePreferences },
  {
    method: 'GET',
    pattern: '/identity/me',
    handle: ({ world, viewerId }) => ok(accountJson(world, viewerId)),
  },
  { method: 'PATCH', pattern: '/identity/me', handle: updateAccount },
  {
    method: 'GET',
    pattern: '/users/me/profile-links/options',
    handle: ({ world, viewerId }) => ok(linkOptions(world, viewerId)),
  },
  { method: 'PUT', pattern: '/users/me/profile-links', handle: setProfileLinks },
];
