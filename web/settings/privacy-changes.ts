// The changes of the privacy section: the four choices, the two allow lists and unblocking. Choices
// and allow lists share the account's scope with the profile, so the service sees them in the
// order they were made; unblocks run side by side under their own viewer-keyed key.
import {
  useMutation,
  useMutationState,
  useQueryClient,
  type InfiniteData,
  type Mutation,
  type QueryClient,
  type QueryKey,
} from '@tanstack/react-query';
import { useState } from 'react';
import {
  accountSettingsScope,
  assertSettingsViewer,
  isSignedInViewer,
  SETTINGS_MUTATION_KEPT_MS,
  settingsMutationKeys,
  settingsQueryKeys,
  writeForViewer,
  type AudienceKind,
} from '../service/account-settings';
import {
  addCallPrivacyAllowlistUser,
  removeCallPrivacyAllowlistUser,
  setCallPrivacy,
  setPresencePrivacy,
  setPresencePrivacyAllowlist,
  unblockUser,
  updateAccountProfile,
} from '../service/endpoints';
import { sessionStore } from '../service/session-store';
import type {
  AccountProfile,
  AudienceUser,
  CallPrivacy,
  CallPrivacySettings,
  DistancePrecision,
  LastSeenPrivacy,
  LastSeenPrivacySettings,
  Page,
} from '../service/types';

export type PrivacyField =
  'profileVisibility' | 'distancePrecision' | 'callPrivacy' | 'lastSeenPrivacy';

export const PRIVACY_FIELD_LABELS: Readonly<Record<PrivacyField, string>> = {
  profileVisibility: 'Yopiq hisob',
  distancePrecision: 'Masofa aniqligi',
  callPrivacy: "Qo'ng'iroq maxfiyligi",
  lastSeenPrivacy: "Oxirgi ko'rinish",
};

const FIELD_CACHE: Readonly<Record<PrivacyField, QueryKey>> = {
  profileVisibility: settingsQueryKeys.profile,
  distancePrecision: settingsQueryKeys.profile,
  callPrivacy: settingsQueryKeys.calls,
  lastSeenPrivacy: settingsQueryKeys.lastSeen,
};

export const ALLOWLIST_NOT_LOADED_TEXT = "Ruxsatlar ro'yxatini qayta yuklang";

export interface PrivacyChange {
  readonly field: PrivacyField;
  readonly value: string;
  readonly viewerId: string;
}

export interface AudienceChange {
  readonly user: AudienceUser;
  readonly add: boolean;
  readonly viewerId: string;
}

export interface UnblockChange {
  readonly user: AudienceUser;
  readonly viewerId: string;
}

type Settled = 'pending' | 'success' | 'error';

interface MutationSnapshot<V> {
  readonly variables: V;
  readonly status: Settled;
  readonly submittedAt: number;
}

function snapshot<V>(mutation: Mutation): MutationSnapshot<V> | null {
  const { status, variables, submittedAt } = mutation.state;
  if (status === 'idle' || variables === undefined) return null;
  return { variables: variables as V, status, submittedAt };
}

function useSnapshots<V>(mutationKey: QueryKey): MutationSnapshot<V>[] {
  return useMutationState({ filters: { mutationKey }, select: (m) => snapshot<V>(m) })
    .filter((entry): entry is MutationSnapshot<V> => entry !== null)
    .sort((a, b) => a.submittedAt - b.submittedAt);
}

/** Writes `patch` over the cached object of `queryKey`; kept absent when nothing was loaded. */
async function mergeForViewer(
  client: QueryClient,
  viewerId: string,
  queryKey: QueryKey,
  patch: object,
): Promise<void> {
  if (!isSignedInViewer(viewerId)) return;
  await client.cancelQueries({ queryKey, exact: true });
  if (!isSignedInViewer(viewerId)) return;
  client.setQueryData<object>(queryKey, (old) => (old === undefined ? old : { ...old, ...patch }));
}

async function sendChoice(client: QueryClient, change: PrivacyChange): Promise<void> {
  const { field, value, viewerId } = change;
  await client.cancelQueries({ queryKey: FIELD_CACHE[field], exact: true });
  assertSettingsViewer(viewerId, 'settings');
  switch (field) {
    case 'profileVisibility':
    case 'distancePrecision': {
      const profile: AccountProfile = await updateAccountProfile(
        field === 'profileVisibility'
          ? { profileVisibility: value === 'PRIVATE' ? 'PRIVATE' : 'PUBLIC' }
          : { distancePrecision: value as DistancePrecision },
      );
      if (await writeForViewer(client, viewerId, settingsQueryKeys.profile, profile))
        sessionStore.getState().setViewer(profile);
      return;
    }
    case 'callPrivacy': {
      const answer = await setCallPrivacy(value as CallPrivacy);
      await mergeForViewer(client, viewerId, settingsQueryKeys.calls, answer);
      return;
    }
    case 'lastSeenPrivacy': {
      const answer = await setPresencePrivacy(value as LastSeenPrivacy);
      await mergeForViewer(client, viewerId, settingsQueryKeys.lastSeen, answer);
      return;
    }
  }
}

export interface PrivacyChoices {
  readonly change: (field: PrivacyField, value: string) => void;
  /** The shown value of each field that has one chosen here or pending. */
  readonly values: Partial<Readonly<Record<PrivacyField, string>>>;
  readonly pending: boolean;
  readonly failed: boolean;
  readonly failureLabel: string;
  readonly saved: boolean;
  readonly retry: () => void;
}

/** The privacy choices of `viewerId`: what is shown, what runs, what failed. */
export function usePrivacyChoices(viewerId: string): PrivacyChoices {
  const client = useQueryClient();
  const [local, setLocal] = useState<Partial<Record<PrivacyField, string>>>({});
  const mutation = useMutation({
    mutationKey: settingsMutationKeys.privacySave(viewerId),
    scope: accountSettingsScope(viewerId),
    gcTime: SETTINGS_MUTATION_KEPT_MS,
    mutationFn: (change: PrivacyChange) => sendChoice(client, change),
    onSettled: (_data, _error, change) => {
      if (!isSignedInViewer(change.viewerId)) return;
      // A failed choice falls back to the loaded value; a later choice of the field stays.
      setLocal((current) =>
        current[change.field] === change.value
          ? Object.fromEntries(Object.entries(current).filter(([field]) => field !== change.field))
          : current,
      );
    },
  });
  const changes = useSnapshots<PrivacyChange>(settingsMutationKeys.privacySave(viewerId));

  const pendingValues: Partial<Record<PrivacyField, string>> = {};
  const latest = new Map<PrivacyField, MutationSnapshot<PrivacyChange>>();
  for (const entry of changes) {
    latest.set(entry.variables.field, entry);
    if (entry.status === 'pending') pendingValues[entry.variables.field] = entry.variables.value;
  }
  const failedChanges = [...latest.values()].filter((entry) => entry.status === 'error');

  const change = (field: PrivacyField, value: string) => {
    setLocal((current) => ({ ...current, [field]: value }));
    mutation.mutate({ field, value, viewerId });
  };

  return {
    change,
    values: { ...pendingValues, ...local },
    pending: changes.some((entry) => entry.status === 'pending'),
    failed: failedChanges.length > 0,
    failureLabel: failedChanges
      .map((entry) => PRIVACY_FIELD_LABELS[entry.variables.field])
      .join(', '),
    saved: changes.some((entry) => entry.status === 'success'),
    retry: () => {
      for (const entry of failedChanges) change(entry.variables.field, entry.variables.value);
    },
  };
}

function audienceKey(kind: AudienceKind): QueryKey {
  return kind === 'calls' ? settingsQueryKeys.calls : settingsQueryKeys.lastSeen;
}

/** Builds the new list from the cache as it stands when the change runs, then sends it. */
async function sendAudienceChange(
  client: QueryClient,
  kind: AudienceKind,
  { user, add, viewerId }: AudienceChange,
): Promise<AudienceUser[]> {
  assertSettingsViewer(viewerId, 'settings');
  const cached = client.getQueryData<CallPrivacySettings | LastSeenPrivacySettings>(
    audienceKey(kind),
  );
  if (cached === undefined) throw new Error(ALLOWLIST_NOT_LOADED_TEXT);
  const list = cached.allowlist.filter((entry) => entry.id !== user.id);
  if (add) list.push(user);
  if (kind === 'last-seen') return setPresencePrivacyAllowlist(list.map((entry) => entry.id));
  if (add) await addCallPrivacyAllowlistUser(user.id);
  else await removeCallPrivacyAllowlistUser(user.id);
  return list;
}

export interface AudienceState {
  readonly change: (user: AudienceUser, add: boolean) => Promise<void>;
  /** Users whose change runs. */
  readonly running: ReadonlySet<string>;
  /** The users whose latest change failed, with that change. */
  readonly failed: readonly AudienceChange[];
  /** The latest change that succeeded. */
  readonly lastSuccess: AudienceChange | null;
  readonly anyRunning: boolean;
}

export function useAudienceChanges(kind: AudienceKind, viewerId: string): AudienceState {
  const client = useQueryClient();
  const mutationKey = settingsMutationKeys.audience(kind, viewerId);
  const mutation = useMutation({
    mutationKey,
    scope: accountSettingsScope(viewerId),
    gcTime: SETTINGS_MUTATION_KEPT_MS,
    mutationFn: (change: AudienceChange) => sendAudienceChange(client, kind, change),
    onSuccess: (allowlist, change) =>
      mergeForViewer(client, change.viewerId, audienceKey(kind), { allowlist }),
  });
  const changes = useSnapshots<AudienceChange>(mutationKey);
  return audienceState(changes, (user, add) =>
    mutation.mutateAsync({ user, add, viewerId }).then(() => undefined),
  );
}

function audienceState(
  changes: readonly MutationSnapshot<AudienceChange>[],
  change: AudienceState['change'],
): AudienceState {
  const latest = new Map<string, MutationSnapshot<AudienceChange>>();
  for (const entry of changes) latest.set(entry.variables.user.id, entry);
  const running = new Set<string>();
  for (const [id, entry] of latest) if (entry.status === 'pending') running.add(id);
  const successes = changes.filter((entry) => entry.status === 'success');
  return {
    change,
    running,
    failed: [...latest.values()]
      .filter((entry) => entry.status === 'error')
      .map((entry) => entry.variables),
    lastSuccess: successes.at(-1)?.variables ?? null,
    anyRunning: running.size > 0,
  };
}

/** Whether the latest change of some user of `kind`'s list failed; for the page's status line. */
export function useAudienceFailed(kind: AudienceKind, viewerId: string): boolean {
  const changes = useSnapshots<AudienceChange>(settingsMutationKeys.audience(kind, viewerId));
  const latest = new Map<string, Settled>();
  for (const entry of changes) latest.set(entry.variables.user.id, entry.status);
  return [...latest.values()].includes('error');
}

export type BlockedPages = InfiniteData<Page<AudienceUser>, string | undefined>;

export function removeBlockedUser(data: BlockedPages | undefined, userId: string) {
  if (data === undefined) return data;
  return {
    ...data,
    pages: data.pages.map((page) => ({
      ...page,
      items: page.items.filter((user) => user.id !== userId),
    })),
  };
}

export interface UnblockState {
  readonly unblock: (user: AudienceUser) => void;
  readonly running: ReadonlySet<string>;
  readonly failed: ReadonlySet<string>;
  readonly lastSuccess: AudienceUser | null;
}

export function useUnblocks(viewerId: string): UnblockState {
  const client = useQueryClient();
  const mutationKey = settingsMutationKeys.unblock(viewerId);
  const mutation = useMutation({
    mutationKey,
    gcTime: SETTINGS_MUTATION_KEPT_MS,
    mutationFn: async ({ user, viewerId: owner }: UnblockChange) => {
      await client.cancelQueries({ queryKey: settingsQueryKeys.blocked, exact: true });
      assertSettingsViewer(owner, 'unblock');
      await unblockUser(user.id);
    },
    onSuccess: async (_data, { user, viewerId: owner }) => {
      if (!isSignedInViewer(owner)) return;
      await client.cancelQueries({ queryKey: settingsQueryKeys.blocked, exact: true });
      if (!isSignedInViewer(owner)) return;
      client.setQueryData<BlockedPages>(settingsQueryKeys.blocked, (data) =>
        removeBlockedUser(data, user.id),
      );
      void client.invalidateQueries({ queryKey: settingsQueryKeys.blocked, exact: true });
    },
  });
  const changes = useSnapshots<UnblockChange>(mutationKey);
  const latest = new Map<string, MutationSnapshot<UnblockChange>>();
  for (const entry of changes) latest.set(entry.variables.user.id, entry);
  const running = new Set<string>();
  const failed = new Set<string>();
  for (const [id, entry] of latest) {
    if (entry.status === 'pending') running.add(id);
    if (entry.status === 'error') failed.add(id);
  }
  return {
    unblock: (user) => {
      if (running.has(user.id)) return;
      mutation.mutate({ user, viewerId });
    },
    running,
    failed,
    lastSuccess:
      changes.filter((entry) => entry.status === 'success').at(-1)?.variables.user ?? null,
  };
}

/** True while an unblock of `viewerId` runs; and whether the latest of some user failed. */
export function useUnblockFacts(viewerId: string): { running: boolean; failed: boolean } {
  const changes = useSnapshots<UnblockChange>(settingsMutationKeys.unblock(viewerId));
  const latest = new Map<string, Settled>();
  for (const entry of changes) latest.set(entry.variables.user.id, entry.status);
  const statuses = [...latest.values()];
  return { running: statuses.includes('pending'), failed: statuses.includes('error') };
}

export function useAudienceRunning(viewerId: string): boolean {
  const calls = useSnapshots<AudienceChange>(settingsMutationKeys.audience('calls', viewerId));
  const lastSeen = useSnapshots<AudienceChange>(
    settingsMutationKeys.audience('last-seen', viewerId),
  );
  return [...calls, ...lastSeen].some((entry) => entry.status === 'pending');
}
