// The settings section's draft: one per viewer and business, held in the query cache so that it
// survives leaving the section; fresher data of the business never overwrites an unsaved edit.
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo } from 'react';
import { setBusinessHours, updateBusiness } from '../../service/endpoints';
import { useSessionStore } from '../../service/session-store';
import type {
  Business,
  BusinessHoursInput,
  BusinessProfileInput,
  ManagedBusiness,
} from '../../service/types';
import {
  businessKeys,
  businessMutationKeys,
  patchBusinessCaches,
} from '../shared/business-queries';
import { canEditBusiness } from '../shared/can-edit-business';
import { useOperationFocus, type OperationFocus } from '../shared/operation-focus';
import { profileFormOf, weekOf, type HoursRow, type ProfileForm } from './settings-model';
import {
  currentViewerId,
  isTrackedPending,
  startTrackedChange,
  useTrackedChanges,
  type TrackedMember,
  type TrackedOutcome,
} from '../shared/tracked-change';

export const NO_EDIT_RIGHT_TEXT = 'Tahrirlash huquqi mavjud emas';

export type SettingsKind = 'profile' | 'hours';

export interface SettingsDraft {
  readonly profile: ProfileForm;
  readonly savedProfile: ProfileForm;
  readonly hours: readonly HoursRow[];
  readonly savedHours: readonly HoursRow[];
  readonly profileRevision: number;
  readonly hoursRevision: number;
}

export type SettingsSaveInput =
  | {
      readonly kind: 'profile';
      readonly businessId: string;
      readonly value: BusinessProfileInput;
      readonly revision: number;
    }
  | {
      readonly kind: 'hours';
      readonly businessId: string;
      readonly value: BusinessHoursInput;
      readonly revision: number;
    };

export function baseDraft(business: Business): SettingsDraft {
  const profile = profileFormOf(business);
  const hours = weekOf(business);
  return {
    profile,
    savedProfile: profile,
    hours,
    savedHours: hours,
    profileRevision: 0,
    hoursRevision: 0,
  };
}

const same = (left: unknown, right: unknown) => JSON.stringify(left) === JSON.stringify(right);

export function isDirty(draft: SettingsDraft, kind: SettingsKind): boolean {
  return kind === 'profile'
    ? !same(draft.profile, draft.savedProfile)
    : !same(draft.hours, draft.savedHours);
}

/**
 * The draft after the business record changed: a kind with no pending save and no unsaved edit
 * takes the new form; anything else stays as the user left it.
 */
export function reconcileDraft(
  draft: SettingsDraft,
  business: Business,
  pending: (kind: SettingsKind) => boolean,
): SettingsDraft {
  let next = draft;
  const profile = profileFormOf(business);
  if (!pending('profile') && !isDirty(draft, 'profile') && !same(profile, draft.profile)) {
    next = { ...next, profile, savedProfile: profile };
  }
  const hours = weekOf(business);
  if (!pending('hours') && !isDirty(draft, 'hours') && !same(hours, draft.hours)) {
    next = { ...next, hours, savedHours: hours };
  }
  return next;
}

/** The draft after a save of `input` was answered with `business`. */
export function draftAfterSave(
  draft: SettingsDraft,
  input: SettingsSaveInput,
  business: Business,
): SettingsDraft {
  if (input.kind === 'profile') {
    const saved = profileFormOf(business);
    const edited = draft.profileRevision === input.revision ? saved : draft.profile;
    return { ...draft, savedProfile: saved, profile: edited };
  }
  const saved = weekOf(business);
  const edited = draft.hoursRevision === input.revision ? saved : draft.hours;
  return { ...draft, savedHours: saved, hours: edited };
}

function settingsMember(
  client: QueryClient,
  viewerId: string,
  businessId: string,
): TrackedMember<SettingsSaveInput, Business> {
  const draftKey = businessKeys.settingsDraft(viewerId, businessId);
  const mayEdit = () => {
    const cached = client.getQueryData<ManagedBusiness>(businessKeys.detail(businessId));
    return cached === undefined || canEditBusiness(cached);
  };
  return {
    mutationKey: businessMutationKeys.settingsSave(viewerId, businessId),
    record: (input) => input.kind,
    refusal: NO_EDIT_RIGHT_TEXT,
    patchedKeys: (input) =>
      input.kind === 'profile'
        ? [businessKeys.detail(input.businessId), businessKeys.mine]
        : [businessKeys.detail(input.businessId)],
    request: async (input) => {
      if (!mayEdit()) throw new Error(NO_EDIT_RIGHT_TEXT);
      return input.kind === 'profile'
        ? updateBusiness(input.businessId, input.value)
        : setBusinessHours(input.businessId, input.value);
    },
    patch: (cache, input, answer) => {
      if (input.kind === 'profile') {
        patchBusinessCaches(cache, input.businessId, {
          name: answer.name,
          description: answer.description,
          location: answer.location,
          contact: answer.contact,
          aiCalls: answer.aiCalls,
        });
      } else {
        patchBusinessCaches(
          cache,
          input.businessId,
          { hours: answer.hours, isOpenNow: answer.isOpenNow },
          { mine: false },
        );
      }
      cache.setQueryData<SettingsDraft>(draftKey, (draft) =>
        draft === undefined ? draft : draftAfterSave(draft, input, answer),
      );
    },
  };
}

export interface BusinessSettingsDraft {
  readonly draft: SettingsDraft;
  readonly state: (kind: SettingsKind) => TrackedOutcome<SettingsSaveInput, Business> | undefined;
  readonly dirty: (kind: SettingsKind) => boolean;
  readonly submit: (input: SettingsSubmit) => boolean;
  readonly focus: OperationFocus;
  readonly canEdit: boolean;
  readonly setProfile: (change: Partial<ProfileForm>) => void;
  readonly setHour: (dayOfWeek: number, change: Partial<HoursRow>) => void;
}

export type SettingsSubmit =
  | { readonly kind: 'profile'; readonly value: BusinessProfileInput }
  | { readonly kind: 'hours'; readonly value: BusinessHoursInput };

export function useBusinessSettingsDraft(business: Business): BusinessSettingsDraft {
  const client = useQueryClient();
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const focus = useOperationFocus();
  const draftKey = useMemo(
    () => businessKeys.settingsDraft(viewerId, business.id),
    [viewerId, business.id],
  );
  const stored = useQuery<SettingsDraft | null>({
    queryKey: draftKey,
    queryFn: () => client.getQueryData<SettingsDraft>(draftKey) ?? null,
    enabled: false,
    gcTime: Infinity,
    staleTime: Infinity,
  }).data;
  const base = useMemo(() => baseDraft(business), [business]);
  const draft = stored ?? base;
  const member = useMemo(
    () => settingsMember(client, viewerId, business.id),
    [client, viewerId, business.id],
  );
  const outcomes = useTrackedChanges<SettingsSaveInput, Business>(member.mutationKey);
  const canEdit = canEditBusiness(business);

  const isPending = useCallback(
    (kind: SettingsKind) => isTrackedPending(client, member.mutationKey, kind),
    [client, member],
  );

  useEffect(() => {
    const current = client.getQueryData<SettingsDraft>(draftKey);
    if (current === undefined) return;
    const next = reconcileDraft(current, business, isPending);
    if (next !== current) client.setQueryData(draftKey, next);
  }, [client, draftKey, business, isPending]);

  const update = useCallback(
    (change: (draft: SettingsDraft) => SettingsDraft) => {
      client.setQueryData<SettingsDraft>(draftKey, (current) => change(current ?? base));
    },
    [client, draftKey, base],
  );

  const setProfile = useCallback(
    (change: Partial<ProfileForm>) => {
      update((current) => ({
        ...current,
        profile: { ...current.profile, ...change },
        profileRevision: current.profileRevision + 1,
      }));
    },
    [update],
  );

  const setHour = useCallback(
    (dayOfWeek: number, change: Partial<HoursRow>) => {
      update((current) => ({
        ...current,
        hours: current.hours.map((row) =>
          row.dayOfWeek === dayOfWeek ? { ...row, ...change } : row,
        ),
        hoursRevision: current.hoursRevision + 1,
      }));
    },
    [update],
  );

  const submit = (input: SettingsSubmit): boolean => {
    if (currentViewerId() !== viewerId || !canEdit || isPending(input.kind)) return false;
    const current = client.getQueryData<SettingsDraft>(draftKey) ?? base;
    if (client.getQueryData(draftKey) === undefined) client.setQueryData(draftKey, current);
    const revision = input.kind === 'profile' ? current.profileRevision : current.hoursRevision;
    const finish = focus.begin(input.kind);
    const saveInput: SettingsSaveInput =
      input.kind === 'profile'
        ? { kind: 'profile', businessId: business.id, value: input.value, revision }
        : { kind: 'hours', businessId: business.id, value: input.value, revision };
    return startTrackedChange(client, member, viewerId, saveInput, finish);
  };

  return {
    draft,
    state: (kind) => outcomes.get(kind),
    dirty: (kind) => isDirty(draft, kind),
    submit,
    focus,
    canEdit,
    setProfile,
    setHour,
  };
}
