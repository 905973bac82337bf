// The three changes of the profile section. They share the account's scope, so the service sees
// them in the order they were made; each records its viewer when it starts and is refused,
// without a request, once another account is signed in.
import {
  mutationOptions,
  useIsMutating,
  useMutation,
  useQueryClient,
  type QueryClient,
} from '@tanstack/react-query';
import { toast } from 'sonner';
import {
  accountSettingsScope,
  assertSettingsViewer,
  SETTINGS_MUTATION_KEPT_MS,
  settingsMutationKeys,
  settingsQueryKeys,
  writeForViewer,
} from '../service/account-settings';
import { updateAccountProfile, uploadMedia, type AccountProfileChange } from '../service/endpoints';
import { sessionStore } from '../service/session-store';
import type { AccountProfile } from '../service/types';
import { settingsErrorText } from './settings-error-text';

export const PROFILE_SAVED_TEXT = 'Profil saqlandi';
export const PICTURE_CHANGED_TEXT = 'Profil surati yangilandi';
export const PICTURE_REMOVED_TEXT = 'Profil surati olib tashlandi';

export interface ProfileSaveVariables {
  readonly viewerId: string;
  readonly change: AccountProfileChange;
  /** The form's edit counter when the save began; never sent. */
  readonly editCount: number;
}

export interface PictureVariables {
  readonly viewerId: string;
  /** The new picture, or null to remove it. */
  readonly file: File | null;
}

/** The saved account becomes the cached profile and the session's viewer, for the same viewer. */
async function applyProfile(
  client: QueryClient,
  viewerId: string,
  profile: AccountProfile,
  text: string,
): Promise<void> {
  if (!(await writeForViewer(client, viewerId, settingsQueryKeys.profile, profile))) return;
  sessionStore.getState().setViewer(profile);
  toast.success(text);
}

function showFailure(error: unknown): void {
  toast.error(settingsErrorText(error));
}

/** The form's save, as options of a mutation of `viewerId`'s account. */
export function profileSaveMutation(client: QueryClient, viewerId: string) {
  return mutationOptions({
    mutationKey: settingsMutationKeys.profileSave(viewerId),
    scope: accountSettingsScope(viewerId),
    gcTime: SETTINGS_MUTATION_KEPT_MS,
    mutationFn: async (variables: ProfileSaveVariables) => {
      assertSettingsViewer(variables.viewerId, 'settings');
      return updateAccountProfile(variables.change);
    },
    onSuccess: (profile, variables) =>
      applyProfile(client, variables.viewerId, profile, PROFILE_SAVED_TEXT),
    onError: showFailure,
  });
}

/** A new picture (uploaded first) or its removal, as options of a mutation. */
export function profilePictureMutation(client: QueryClient, viewerId: string) {
  return mutationOptions({
    mutationKey: settingsMutationKeys.profilePicture(viewerId),
    scope: accountSettingsScope(viewerId),
    gcTime: SETTINGS_MUTATION_KEPT_MS,
    mutationFn: async ({ viewerId: owner, file }: PictureVariables) => {
      assertSettingsViewer(owner, 'settings');
      if (file === null) return updateAccountProfile({ avatarMediaId: null });
      const media = await uploadMedia(file);
      // The upload may outlast the account that asked for it.
      assertSettingsViewer(owner, 'settings');
      return updateAccountProfile({ avatarMediaId: media.id });
    },
    onSuccess: (profile, variables) =>
      applyProfile(
        client,
        variables.viewerId,
        profile,
        variables.file === null ? PICTURE_REMOVED_TEXT : PICTURE_CHANGED_TEXT,
      ),
    onError: showFailure,
  });
}

export function useProfileSave(viewerId: string) {
  const client = useQueryClient();
  return useMutation(profileSaveMutation(client, viewerId));
}

export function useProfilePicture(viewerId: string) {
  const client = useQueryClient();
  return useMutation(profilePictureMutation(client, viewerId));
}

/** True while a save, a picture change or a removal of this viewer runs, on any screen. */
export function useProfileChangeRunning(viewerId: string): boolean {
  const saving = useIsMutating({ mutationKey: settingsMutationKeys.profileSave(viewerId) });
  const picturing = useIsMutating({ mutationKey: settingsMutationKeys.profilePicture(viewerId) });
  return saving + picturing > 0;
}
