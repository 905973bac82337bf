// Quick changes of the services and team lists (switches, reactivation, removal): tracked
// changes with one pending change per record, excluded while that record's edit dialog saves.
import { useMutationState, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useCallback, useMemo } from 'react';
import { toast } from 'sonner';
import {
  deleteBusinessService,
  deleteBusinessStaffMember,
  updateBusinessService,
  updateBusinessStaffMember,
} from '../../service/endpoints';
import { useSessionStore } from '../../service/session-store';
import type {
  Business,
  BusinessService,
  DeleteResult,
  ManagedBusiness,
  StaffMember,
} from '../../service/types';
import { businessKeys, businessMutationKeys } from '../shared/business-queries';
import { canEditBusiness } from '../shared/can-edit-business';
import type { OperationFinisher } from '../shared/operation-focus';
import {
  SESSION_CLOSED_TEXT,
  isTrackedPending,
  startTrackedChange,
  useTrackedChanges,
  type TrackedMember,
  type TrackedOutcome,
} from '../shared/tracked-change';

export type CatalogueKind = 'services' | 'staff';
export type CatalogueAction = 'availability' | 'restore' | 'remove';
export const NEW_RECORD_ID = 'new';

export const CATALOGUE_TOASTS = {
  serviceRemoved: 'Xizmat olib tashlandi',
  staffRemoved: "Jamoa a'zosi olib tashlandi",
  deactivated: 'Faolsizlantirildi. Mavjud bandlovlar saqlandi.',
} as const;

export interface CatalogueChange {
  readonly kind: CatalogueKind;
  readonly id: string;
  readonly action: CatalogueAction;
  /** The new value of the switch, for "availability". */
  readonly next?: boolean;
}

export interface CatalogueChangeInput extends CatalogueChange {
  readonly businessId: string;
}

export type CatalogueOutcome =
  | { readonly kind: 'services'; readonly record: BusinessService }
  | { readonly kind: 'staff'; readonly record: StaffMember }
  | { readonly kind: 'removed'; readonly deleted: boolean };

export const recordKey = (kind: CatalogueKind, id: string) => `${kind}:${id}`;

/** The body an update sends, or null for a removal (which sends none). */
export function catalogueBody(change: CatalogueChange): Record<string, boolean> | null {
  switch (change.action) {
    case 'remove':
      return null;
    case 'restore':
      return change.kind === 'services'
        ? { isActive: true }
        : { isActive: true, isBookable: false };
    case 'availability':
      return change.kind === 'services'
        ? { isActive: change.next === true }
        : { isBookable: change.next === true };
  }
}

async function sendChange(input: CatalogueChangeInput): Promise<CatalogueOutcome> {
  const { businessId, id } = input;
  if (input.action === 'remove') {
    const result: DeleteResult =
      input.kind === 'services'
        ? await deleteBusinessService(businessId, id)
        : await deleteBusinessStaffMember(businessId, id);
    return { kind: 'removed', deleted: result.deleted };
  }
  if (input.kind === 'services') {
    const isActive = input.action === 'restore' || input.next === true;
    return { kind: 'services', record: await updateBusinessService(businessId, id, { isActive }) };
  }
  const change =
    input.action === 'restore'
      ? ({ isActive: true, isBookable: false } as const)
      : { isBookable: input.next === true };
  return { kind: 'staff', record: await updateBusinessStaffMember(businessId, id, change) };
}

/** The open business after a change of one of its records was answered. */
export function businessAfterChange(
  business: ManagedBusiness,
  input: CatalogueChange,
  outcome: CatalogueOutcome,
): ManagedBusiness {
  switch (outcome.kind) {
    case 'services':
      return {
        ...business,
        services: business.services.map((service) =>
          service.id === outcome.record.id ? outcome.record : service,
        ),
      };
    case 'staff':
      return {
        ...business,
        staff: business.staff.map((member) =>
          member.id === outcome.record.id ? outcome.record : member,
        ),
      };
    case 'removed':
      if (input.kind === 'services') {
        return {
          ...business,
          services: outcome.deleted
            ? business.services.filter((service) => service.id !== input.id)
            : business.services.map((service) =>
                service.id === input.id ? { ...service, isActive: false } : service,
              ),
        };
      }
      return {
        ...business,
        staff: outcome.deleted
          ? business.staff.filter((member) => member.id !== input.id)
          : business.staff.map((member) =>
              member.id === input.id ? { ...member, isActive: false, isBookable: false } : member,
            ),
      };
  }
}

// Callbacks belong to the screen that started a change; they are dropped once it settles.
const successCallbacks = new WeakMap<CatalogueChangeInput, () => void>();

function catalogueMember(
  businessId: string,
  viewerId: string,
): TrackedMember<CatalogueChangeInput, CatalogueOutcome> {
  return {
    mutationKey: businessMutationKeys.catalogue(businessId, viewerId),
    record: (input) => recordKey(input.kind, input.id),
    refusal: SESSION_CLOSED_TEXT,
    patchedKeys: (input) => [businessKeys.detail(input.businessId)],
    request: sendChange,
    patch: (client, input, outcome) => {
      client.setQueryData<ManagedBusiness>(businessKeys.detail(input.businessId), (current) =>
        current === undefined ? current : businessAfterChange(current, input, outcome),
      );
      if (outcome.kind === 'removed') {
        toast.success(
          outcome.deleted
            ? input.kind === 'services'
              ? CATALOGUE_TOASTS.serviceRemoved
              : CATALOGUE_TOASTS.staffRemoved
            : CATALOGUE_TOASTS.deactivated,
        );
      }
    },
    afterPatch: (client, input) => {
      successCallbacks.get(input)?.();
      void client.invalidateQueries({
        queryKey: businessKeys.detail(input.businessId),
        exact: true,
      });
    },
  };
}

export function editMutationPrefix(businessId: string, viewerId: string) {
  return ['business-catalog-edit', businessId, viewerId] as const;
}

function isEditSaving(
  client: QueryClient,
  businessId: string,
  viewerId: string,
  kind: CatalogueKind,
  id: string,
): boolean {
  return (
    client.getMutationCache().findAll({
      mutationKey: businessMutationKeys.catalogueEdit(businessId, viewerId, kind, id),
      exact: true,
      status: 'pending',
    }).length > 0
  );
}

export interface CatalogueChanges {
  readonly run: (
    change: CatalogueChange,
    focus?: () => OperationFinisher,
    onSuccess?: () => void,
  ) => boolean;
  readonly latest: ReadonlyMap<string, TrackedOutcome<CatalogueChangeInput, CatalogueOutcome>>;
  readonly isPending: (kind: CatalogueKind, id: string) => boolean;
  readonly canEdit: boolean;
}

export function useCatalogueChanges(business: Business): CatalogueChanges {
  const client = useQueryClient();
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const member = useMemo(() => catalogueMember(business.id, viewerId), [business.id, viewerId]);
  const latest = useTrackedChanges<CatalogueChangeInput, CatalogueOutcome>(member.mutationKey);
  const savingKeys = useMutationState({
    filters: { mutationKey: editMutationPrefix(business.id, viewerId), status: 'pending' },
    select: (mutation) => {
      const key = mutation.options.mutationKey ?? [];
      return recordKey(key[3] as CatalogueKind, String(key[4]));
    },
  });
  const canEdit = canEditBusiness(business);

  const isPending = useCallback(
    (kind: CatalogueKind, id: string) => {
      const key = recordKey(kind, id);
      return latest.get(key)?.status === 'pending' || savingKeys.includes(key);
    },
    [latest, savingKeys],
  );

  const run = useCallback(
    (change: CatalogueChange, focus?: () => OperationFinisher, onSuccess?: () => void) => {
      if (!canEdit) return false;
      if (isEditSaving(client, business.id, viewerId, change.kind, change.id)) return false;
      if (isTrackedPending(client, member.mutationKey, recordKey(change.kind, change.id)))
        return false;
      const input: CatalogueChangeInput = { ...change, businessId: business.id };
      if (onSuccess !== undefined) successCallbacks.set(input, onSuccess);
      const finish = focus?.() ?? (() => undefined);
      const started = startTrackedChange(client, member, viewerId, input, () => {
        successCallbacks.delete(input);
        finish();
      });
      if (!started) successCallbacks.delete(input);
      return started;
    },
    [canEdit, client, business.id, viewerId, member],
  );

  return { run, latest, isPending, canEdit };
}
