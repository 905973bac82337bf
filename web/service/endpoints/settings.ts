// The account settings: profile, devices, notification preferences, privacy, blocked users,
// profile links and the account's closure.

import { z } from 'zod';
import { apiRequest } from '../http';
import { settleDelete } from '../write-outcome';
import { checkRequest, exactObject } from '../schema/notation';
import {
  AccountLocaleSchema,
  AccountProfileSchema,
  AudienceUserSchema,
  CallPrivacySchema,
  CallPrivacySetSchema,
  CallPrivacySettingsSchema,
  DeviceSessionSchema,
  DistancePrecisionSchema,
  LastSeenPrivacySchema,
  LastSeenPrivacySetSchema,
  LastSeenPrivacySettingsSchema,
  NotificationPreferencesSchema,
  pageOf,
  ProfileLinkKindSchema,
  ProfileLinkOptionsSchema,
  ProfileLinkSchema,
  ProfileVisibilitySchema,
  RevokedSchema,
  UserProfileLinksSchema,
  type AccountProfile,
  type AudienceUser,
  type CallPrivacy,
  type CallPrivacySettings,
  type DeviceSession,
  type LastSeenPrivacy,
  type LastSeenPrivacySettings,
  type NotificationPreferences,
  type Page,
  type ProfileLink,
  type ProfileLinkChoice,
  type ProfileLinkOptions,
} from '../types';
import { apiPath } from './path';

export const BLOCKED_USERS_PAGE_SIZE = 30;

/** Answers nobody reads; whatever the service sends is taken. */
const UnreadAnswerSchema = z.unknown();

/** The account fields a save may change; only those given are sent. */
const AccountProfileChangeSchema = exactObject({
  displayName: z.string().optional(),
  username: z.string().optional(),
  bio: z.string().optional(),
  avatarMediaId: z.string().nullable().optional(),
  profileVisibility: ProfileVisibilitySchema.optional(),
  distancePrecision: DistancePrecisionSchema.optional(),
  locale: AccountLocaleSchema.optional(),
});
export type AccountProfileChange = z.infer<typeof AccountProfileChangeSchema>;

const ProfileLinkChoicesSchema = z.array(
  exactObject({ kind: ProfileLinkKindSchema, targetId: z.string() }),
);

export async function getAccountProfile(signal?: AbortSignal): Promise<AccountProfile> {
  return apiRequest('/identity/me', { signal, schema: AccountProfileSchema });
}

export async function updateAccountProfile(change: AccountProfileChange): Promise<AccountProfile> {
  return apiRequest('/identity/me', {
    method: 'PATCH',
    body: checkRequest(AccountProfileChangeSchema, change),
    schema: AccountProfileSchema,
  });
}

export async function listDeviceSessions(signal?: AbortSignal): Promise<DeviceSession[]> {
  return apiRequest('/identity/sessions', { signal, schema: z.array(DeviceSessionSchema) });
}

// A delete answered "not found" is done: an attempt whose answer was lost carried it out.

export async function revokeDeviceSession(sessionId: string): Promise<{ revoked: number }> {
  return settleDelete(
    () =>
      apiRequest(apiPath`/identity/sessions/${sessionId}`, {
        method: 'DELETE',
        schema: RevokedSchema,
      }),
    { revoked: 0 },
  );
}

export async function getNotificationPreferences(
  signal?: AbortSignal,
): Promise<NotificationPreferences> {
  return apiRequest('/notifications/preferences', {
    signal,
    schema: NotificationPreferencesSchema,
  });
}

/** Sends the changed preferences only; the answer holds all of them. */
export async function updateNotificationPreferences(
  changed: Partial<NotificationPreferences>,
): Promise<NotificationPreferences> {
  return apiRequest('/notifications/preferences', {
    method: 'PUT',
    body: changed,
    schema: NotificationPreferencesSchema,
  });
}

export async function getCallPrivacy(signal?: AbortSignal): Promise<CallPrivacySettings> {
  return apiRequest('/calls/privacy', { signal, schema: CallPrivacySettingsSchema });
}

export async function setCallPrivacy(
  callPrivacy: CallPrivacy,
): Promise<{ callPrivacy: CallPrivacy }> {
  return apiRequest('/calls/privacy', {
    method: 'PUT',
    body: { callPrivacy: checkRequest(CallPrivacySchema, callPrivacy) },
    schema: CallPrivacySetSchema,
  });
}

export async function getPresencePrivacy(signal?: AbortSignal): Promise<LastSeenPrivacySettings> {
  return apiRequest('/chat/presence/privacy', { signal, schema: LastSeenPrivacySettingsSchema });
}

export async function addCallPrivacyAllowlistUser(userId: string): Promise<void> {
  await apiRequest('/calls/privacy/allowlist', {
    method: 'POST',
    body: { userId },
    schema: UnreadAnswerSchema,
  });
}

export async function removeCallPrivacyAllowlistUser(userId: string): Promise<void> {
  await settleDelete(() =>
    apiRequest(apiPath`/calls/privacy/allowlist/${userId}`, {
      method: 'DELETE',
      schema: UnreadAnswerSchema,
    }),
  );
}

/** Replaces the whole list, in order. */
export async function setPresencePrivacyAllowlist(
  userIds: readonly string[],
): Promise<AudienceUser[]> {
  return apiRequest('/chat/presence/privacy/allowlist', {
    method: 'PUT',
    body: { userIds },
    schema: z.array(AudienceUserSchema),
  });
}

export async function setPresencePrivacy(
  lastSeenPrivacy: LastSeenPrivacy,
): Promise<{ lastSeenPrivacy: LastSeenPrivacy }> {
  return apiRequest('/chat/presence/privacy', {
    method: 'PUT',
    body: { lastSeenPrivacy: checkRequest(LastSeenPrivacySchema, lastSeenPrivacy) },
    schema: LastSeenPrivacySetSchema,
  });
}

export async function listBlockedUsers(
  cursor?: string,
  signal?: AbortSignal,
): Promise<Page<AudienceUser>> {
  return apiRequest('/users/me/blocked', {
    query: { limit: BLOCKED_USERS_PAGE_SIZE, cursor },
    signal,
    schema: pageOf(AudienceUserSchema),
  });
}

export async function unblockUser(userId: string): Promise<void> {
  await settleDelete(() =>
    apiRequest(apiPath`/users/${userId}/block`, {
      method: 'DELETE',
      schema: UnreadAnswerSchema,
    }),
  );
}

/** Only the user's profile links; the rest of the profile is dropped. */
export async function getUserProfileLinks(
  userId: string,
  signal?: AbortSignal,
): Promise<ProfileLink[]> {
  const profile = await apiRequest(apiPath`/users/${userId}`, {
    signal,
    schema: UserProfileLinksSchema,
  });
  return profile.profileLinks;
}

export async function getProfileLinkOptions(signal?: AbortSignal): Promise<ProfileLinkOptions> {
  return apiRequest('/users/me/profile-links/options', {
    signal,
    schema: ProfileLinkOptionsSchema,
  });
}

/** Saves the whole list; its order is the order on the profile. */
export async function setProfileLinks(items: readonly ProfileLinkChoice[]): Promise<ProfileLink[]> {
  return apiRequest('/users/me/profile-links', {
    method: 'PUT',
    body: {
      items: checkRequest(
        ProfileLinkChoicesSchema,
        items.map(({ kind, targetId }) => ({ kind, targetId })),
      ),
    },
    schema: z.array(ProfileLinkSchema),
  });
}

export async function deactivateAccount(): Promise<void> {
  await apiRequest('/identity/me/deactivate', {
    method: 'POST',
    body: {},
    schema: UnreadAnswerSchema,
  });
}

export async function deleteAccount(): Promise<void> {
  await settleDelete(() =>
    apiRequest('/identity/me', { method: 'DELETE', schema: UnreadAnswerSchema }),
  );
}
