// How the settings pages keep the account in the query cache: their query keys, the mutation
// keys (each carrying the viewer's id, so another account signed in later never sees or
// continues a change), the scopes that send one account's changes one at a time, and the one
// check that a change still belongs to the signed-in viewer.
import type { QueryClient, QueryKey } from '@tanstack/react-query';
import { sessionStore } from './session-store';

export const settingsQueryKeys = {
  all: ['settings'] as const,
  profile: ['settings', 'profile'] as const,
  profileLinks: (userId: string) => ['settings', 'profile-links', userId] as const,
  profileLinkOptions: ['settings', 'profile-link-options'] as const,
  calls: ['settings', 'calls'] as const,
  lastSeen: ['settings', 'last-seen'] as const,
  audienceSearch: (text: string) => ['settings', 'audience-search', text] as const,
  blocked: ['settings', 'blocked'] as const,
  notifications: ['settings', 'notifications'] as const,
  sessions: ['settings', 'sessions'] as const,
} as const;

export type AudienceKind = 'calls' | 'last-seen';

/** Kept with an unlimited cache time, so an outcome is still shown when a page comes back. */
export const settingsMutationKeys = {
  profileSave: (viewerId: string) => ['settings', 'profile', 'save', viewerId] as const,
  profilePicture: (viewerId: string) => ['settings', 'profile', 'picture', viewerId] as const,
  languageSave: (viewerId: string) => ['settings', 'language', 'save', viewerId] as const,
  profileLinksSave: (viewerId: string) => ['settings', 'profile-links', 'save', viewerId] as const,
  privacySave: (viewerId: string) => ['settings', 'privacy', 'save', viewerId] as const,
  audience: (kind: AudienceKind, viewerId: string) =>
    ['settings', 'audience', kind, viewerId] as const,
  unblock: (viewerId: string) => ['settings', 'unblock', viewerId] as const,
  notificationsSave: (viewerId: string) => ['settings', 'notifications', 'save', viewerId] as const,
  sessionClose: (viewerId: string) => ['settings', 'session-close', viewerId] as const,
} as const;

export const SETTINGS_MUTATION_KEPT_MS = Infinity;

/** Profile, avatar, privacy, allow lists and language: one change at a time per account. */
export function accountSettingsScope(viewerId: string): { id: string } {
  return { id: `account-settings-${viewerId}` };
}

export function notificationPreferencesScope(viewerId: string): { id: string } {
  return { id: `notification-preferences-${viewerId}` };
}

export const SETTINGS_SESSION_CLOSED_TEXT = 'Sozlamalar sessiyasi yopildi';
export const ACCOUNT_SESSION_CLOSED_TEXT = 'Hisob sessiyasi yopildi';
export const DEVICE_SESSION_CHECK_TEXT = 'Qurilma sessiyasini tekshiring';

/**
 * "settings": profile, privacy, allow lists, notifications, language; "unblock"; "session-close"
 * (closing a device session).
 */
export type SettingsChangeKind = 'settings' | 'unblock' | 'session-close';

const REFUSAL_TEXTS: Readonly<Record<SettingsChangeKind, string>> = {
  settings: SETTINGS_SESSION_CLOSED_TEXT,
  unblock: ACCOUNT_SESSION_CLOSED_TEXT,
  'session-close': DEVICE_SESSION_CHECK_TEXT,
};

/** A settings change refused before anything was sent; the message is shown as it is. */
export class SettingsChangeRefused extends Error {
  constructor(readonly kind: SettingsChangeKind) {
    super(REFUSAL_TEXTS[kind]);
    this.name = 'SettingsChangeRefused';
  }
}

export function isSignedInViewer(viewerId: string): boolean {
  return sessionStore.getState().viewer?.id === viewerId;
}

/** Throws the kind's refusal unless `viewerId` is still the signed-in viewer. */
export function assertSettingsViewer(viewerId: string, kind: SettingsChangeKind): void {
  if (!isSignedInViewer(viewerId)) throw new SettingsChangeRefused(kind);
}

/**
 * Writes a change's answer into the cache for the viewer who made it: in-flight fetches of the
 * key are cancelled first, so an older answer cannot overwrite it afterwards. Writes nothing
 * (and answers false) once another account is signed in.
 */
export async function writeForViewer(
  client: QueryClient,
  viewerId: string,
  queryKey: QueryKey,
  value: unknown,
): Promise<boolean> {
  if (!isSignedInViewer(viewerId)) return false;
  await client.cancelQueries({ queryKey, exact: true });
  if (!isSignedInViewer(viewerId)) return false;
  client.setQueryData(queryKey, value);
  return true;
}
