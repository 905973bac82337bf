// The account settings' routes over the world: the viewer's own account read and changed
// through /identity/me, and the businesses and channels shown on a profile.
import type { ApiContext, Route } from './route';
import type { Reply } from './reply';
import type { World } from './world';
import {
  BIO_MAX_LENGTH,
  DISPLAY_NAME_MAX_LENGTH,
  DISTANCE_PRECISIONS,
  LOCALES,
  PROFILE_LINK_LIMIT,
  USERNAME,
  VISIBILITIES,
  fail,
  ok,
  record,
  type LinkRecord,
  type Preferences,
} from './settings';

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
