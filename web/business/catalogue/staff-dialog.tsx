// The dialog that adds or changes a team member: fields, the services they give, what is sent.
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useEffect, useId, useRef, useState, type SubmitEvent } from 'react';
import { toast } from 'sonner';
import { updateBusinessStaffMember, type StaffMemberInput } from '../../service/endpoints';
import { CreationUnsure } from '../../service/create-once';
import { useSessionStore } from '../../service/session-store';
import type { ManagedBusiness, StaffMember } from '../../service/types';
import { Button, useModalDialog } from '../../kit';
import {
  businessKeys,
  businessMutationKeys,
  storeCatalogueRecord,
} from '../shared/business-queries';
import { NEW_RECORD_ID } from './catalogue-changes';
import { createStaffMemberOnce } from './create-catalogue-once';
import { CatalogueDialogFooter, CatalogueDialogFrame } from '../shared/catalogue-dialog-frame';
import {
  SESSION_CLOSED_TEXT,
  TrackedChangeRefused,
  currentViewerId,
} from '../shared/tracked-change';

export const STAFF_NOTES = {
  inactive: "Avval profilni jamoa ro'yxatida faollashtiring.",
  bookable: "O'chirilsa, u ichki jamoa a'zosi bo'lib qoladi.",
} as const;

/** Asked when an earlier attempt whose answer was lost turns out to have added the person. */
export const STAFF_AGAIN_TEXTS = {
  question: (name: string) =>
    `"${name}" avvalgi urinishda jamoaga qo'shilgan. Shu ismli yana bir kishi qo'shilsinmi?`,
  again: "Ha, yana qo'shish",
  enough: "Yo'q, shu yetarli",
} as const;

export interface StaffFields {
  readonly displayName: string;
  readonly title: string;
  readonly isBookable: boolean;
  readonly serviceIds: readonly string[];
}

export function staffFieldsOf(member: StaffMember | undefined): StaffFields {
  return {
    displayName: member?.displayName ?? '',
    title: member?.title ?? '',
    isBookable: member?.isBookable ?? true,
    serviceIds: member?.serviceIds ?? [],
  };
}

export function staffInputOf(fields: StaffFields): StaffMemberInput {
  return {
    displayName: fields.displayName.trim(),
    title: fields.title.trim(),
    isBookable: fields.isBookable,
    serviceIds: [...fields.serviceIds],
  };
}

/** Ticking appends (the order of ticking is kept); unticking removes. */
export function toggledServiceIds(
  ids: readonly string[],
  serviceId: string,
  ticked: boolean,
): string[] {
  const rest = ids.filter((id) => id !== serviceId);
  return ticked ? [...rest, serviceId] : rest;
}

export interface StaffDialogProps {
  readonly business: ManagedBusiness;
  readonly staff?: StaffMember;
  readonly onClose: () => void;
}

export function StaffDialog({ business, staff, onClose }: StaffDialogProps) {
  const client = useQueryClient();
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const { dialogRef, close } = useModalDialog(onClose);
  const [fields, setFields] = useState(() => staffFieldsOf(staff));
  const ids = useId();
  const editing = staff !== undefined;
  const detailKey = businessKeys.detail(business.id);
  const inactive = staff !== undefined && !staff.isActive;
  const [question, setQuestion] = useState<string | null>(null);
  const answer = useRef<((again: boolean) => void) | null>(null);
  const reply = (again: boolean) => {
    const resolve = answer.current;
    answer.current = null;
    setQuestion(null);
    resolve?.(again);
  };
  // A dialog closed while asking adds no one more.
  useEffect(
    () => () => {
      answer.current?.(false);
    },
    [],
  );
  const confirmAgain = (landed: StaffMember) =>
    new Promise<boolean>((resolve) => {
      answer.current = resolve;
      setQuestion(STAFF_AGAIN_TEXTS.question(landed.displayName));
    });

  const save = useMutation({
    mutationKey: businessMutationKeys.catalogueEdit(
      business.id,
      viewerId,
      'staff',
      staff?.id ?? NEW_RECORD_ID,
    ),
    mutationFn: async (input: StaffMemberInput) => {
      if (currentViewerId() !== viewerId) throw new TrackedChangeRefused(SESSION_CLOSED_TEXT);
      await client.cancelQueries({ queryKey: detailKey, exact: true });
      return staff === undefined
        ? createStaffMemberOnce(business.id, input, confirmAgain)
        : updateBusinessStaffMember(business.id, staff.id, input);
    },
    onSuccess: async (saved) => {
      if (currentViewerId() !== viewerId) return;
      await client.cancelQueries({ queryKey: detailKey, exact: true });
      storeCatalogueRecord(client, business.id, 'staff', saved);
      toast.success(editing ? "Jamoa a'zosi yangilandi" : "Jamoa a'zosi qo'shildi");
      close();
      void client.invalidateQueries({ queryKey: detailKey, exact: true });
    },
    onError: (failure) => {
      if (currentViewerId() !== viewerId) return;
      if (failure instanceof CreationUnsure) toast.error(failure.message);
      else
        toast.error(
          editing ? "Jamoa a'zosini yangilab bo'lmadi" : "Jamoa a'zosini qo'shib bo'lmadi",
        );
    },
  });
  const saving = save.isPending;

  const onSubmit = (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (saving || fields.displayName.trim() === '') return;
    save.mutate(staffInputOf(fields));
  };

  return (
    <CatalogueDialogFrame
      dialogRef={dialogRef}
      label={editing ? 'Jamoa a’zosini tahrirlash' : 'Yangi jamoa a’zosi'}
      eyebrow={editing ? "JAMOA A'ZOSINI TAHRIRLASH" : "YANGI JAMOA A'ZOSI"}
      title={editing ? "Jamoa ma'lumotlarini yangilang" : "Jamoaga odam qo'shing"}
      close={close}
    >
      <form onSubmit={onSubmit}>
        <fieldset className="business-modal-fields" disabled={saving}>
          <label>
            Ism va familiya
            <input
              name="displayName"
              required
              minLength={2}
              value={fields.displayName}
              onChange={(event) => {
                setFields({ ...fields, displayName: event.target.value });
              }}
            />
          </label>
          <label>
            Lavozim
            <input
              name="title"
              placeholder="Masalan, Senior stilist"
              value={fields.title}
              onChange={(event) => {
                setFields({ ...fields, title: event.target.value });
              }}
            />
          </label>
          <label className="settings-check">
            <input
              type="checkbox"
              checked={fields.isBookable}
              disabled={inactive}
              aria-describedby={`${ids}-bookable-note`}
              onChange={(event) => {
                setFields({ ...fields, isBookable: event.target.checked });
              }}
            />
            Mijozlar bu mutaxassisni band qila oladi
            <small id={`${ids}-bookable-note`}>
              {inactive ? STAFF_NOTES.inactive : STAFF_NOTES.bookable}
            </small>
          </label>
          {business.services.length > 0 ? (
            <fieldset className="service-assignment" aria-describedby={`${ids}-services-note`}>
              <legend>Xizmatlar</legend>
              <p id={`${ids}-services-note`}>
                Hech biri tanlanmasa, jamoa a'zosi barcha xizmatlarni bajaradi.
              </p>
              {business.services.map((service) => (
                <label key={service.id} className="settings-check">
                  <input
                    type="checkbox"
                    checked={fields.serviceIds.includes(service.id)}
                    onChange={(event) => {
                      setFields({
                        ...fields,
                        serviceIds: toggledServiceIds(
                          fields.serviceIds,
                          service.id,
                          event.target.checked,
                        ),
                      });
                    }}
                  />
                  {service.name}
                </label>
              ))}
            </fieldset>
          ) : null}
        </fieldset>
        {question === null ? null : (
          <div role="alert" className="business-inline-error">
            {question}{' '}
            <Button
              variant="secondary"
              onClick={() => {
                reply(true);
              }}
            >
              {STAFF_AGAIN_TEXTS.again}
            </Button>{' '}
            <Button
              variant="ghost"
              onClick={() => {
                reply(false);
              }}
            >
              {STAFF_AGAIN_TEXTS.enough}
            </Button>
          </div>
        )}
        <CatalogueDialogFooter
          saving={saving}
          failure={save.error}
          editing={editing}
          onCancel={close}
        />
      </form>
    </CatalogueDialogFrame>
  );
}
