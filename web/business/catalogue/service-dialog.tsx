// The dialog that adds or changes a service: its fields, checks and what a submit sends.
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useState, type SubmitEvent } from 'react';
import { toast } from 'sonner';
import { updateBusinessService, type BusinessServiceInput } from '../../service/endpoints';
import { CreationUnsure } from '../../service/create-once';
import { useSessionStore } from '../../service/session-store';
import type { BusinessService } from '../../service/types';
import { useModalDialog } from '../../kit';
import {
  businessKeys,
  businessMutationKeys,
  storeCatalogueRecord,
} from '../shared/business-queries';
import { CatalogueDialogFooter, CatalogueDialogFrame } from '../shared/catalogue-dialog-frame';
import { NEW_RECORD_ID } from './catalogue-changes';
import { createServiceOnce } from './create-catalogue-once';
import {
  SESSION_CLOSED_TEXT,
  TrackedChangeRefused,
  currentViewerId,
} from '../shared/tracked-change';

export const DEFAULT_DURATION_MIN = 30;
export const DURATION_MIN = 5;
export const DURATION_MAX = 240;

export interface ServiceFields {
  readonly name: string;
  readonly description: string;
  readonly duration: string;
  /** In som, as typed; empty for a price on request. */
  readonly price: string;
}

export function serviceFieldsOf(service: BusinessService | undefined): ServiceFields {
  const tiyin = service?.price.tiyin ?? null;
  return {
    name: service?.name ?? '',
    description: service?.description ?? '',
    duration: String(service?.durationMin ?? DEFAULT_DURATION_MIN),
    price: tiyin === null ? '' : String(tiyin / 100),
  };
}

/**
 * What a submit sends. A price left as it was stored is sent as the same tiyin, even when it is
 * not a whole number of som.
 */
export function serviceInputOf(
  fields: ServiceFields,
  service: BusinessService | undefined,
): BusinessServiceInput {
  const initial = serviceFieldsOf(service);
  const price = fields.price.trim();
  let priceTiyin: number | null = null;
  if (price !== '') {
    priceTiyin =
      price === initial.price && service?.price.tiyin != null
        ? service.price.tiyin
        : Math.round(Number(price) * 100);
  }
  return {
    name: fields.name.trim(),
    description: fields.description.trim(),
    durationMin: Number(fields.duration),
    priceTiyin,
  };
}

export interface ServiceDialogProps {
  readonly businessId: string;
  readonly service?: BusinessService;
  readonly onClose: () => void;
}

export function ServiceDialog({ businessId, service, onClose }: ServiceDialogProps) {
  const client = useQueryClient();
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const { dialogRef, close } = useModalDialog(onClose);
  const [fields, setFields] = useState(() => serviceFieldsOf(service));
  const initialPrice = serviceFieldsOf(service).price;
  const editing = service !== undefined;
  const detailKey = businessKeys.detail(businessId);

  const save = useMutation({
    mutationKey: businessMutationKeys.catalogueEdit(
      businessId,
      viewerId,
      'services',
      service?.id ?? NEW_RECORD_ID,
    ),
    mutationFn: async (input: BusinessServiceInput) => {
      if (currentViewerId() !== viewerId) throw new TrackedChangeRefused(SESSION_CLOSED_TEXT);
      await client.cancelQueries({ queryKey: detailKey, exact: true });
      return service === undefined
        ? createServiceOnce(businessId, input)
        : updateBusinessService(businessId, service.id, input);
    },
    onSuccess: async (saved) => {
      if (currentViewerId() !== viewerId) return;
      await client.cancelQueries({ queryKey: detailKey, exact: true });
      storeCatalogueRecord(client, businessId, 'services', saved);
      toast.success(editing ? 'Xizmat yangilandi' : "Xizmat qo'shildi");
      close();
      void client.invalidateQueries({ queryKey: detailKey, exact: true });
    },
    onError: (failure) => {
      if (currentViewerId() !== viewerId) return;
      if (failure instanceof CreationUnsure) toast.error(failure.message);
      else toast.error(editing ? "Xizmatni yangilab bo'lmadi" : "Xizmatni qo'shib bo'lmadi");
    },
  });
  const saving = save.isPending;

  const set = (change: Partial<ServiceFields>) => {
    setFields((current) => ({ ...current, ...change }));
  };

  const onSubmit = (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (saving || fields.name.trim() === '') return;
    save.mutate(serviceInputOf(fields, service));
  };

  return (
    <CatalogueDialogFrame
      dialogRef={dialogRef}
      label={editing ? 'Xizmatni tahrirlash' : 'Yangi xizmat'}
      eyebrow={editing ? 'XIZMATNI TAHRIRLASH' : 'YANGI XIZMAT'}
      title={editing ? "Xizmat ma'lumotlarini yangilang" : "Katalogga xizmat qo'shing"}
      close={close}
    >
      <form onSubmit={onSubmit}>
        <fieldset className="business-modal-fields" disabled={saving}>
          <label>
            Nomi
            <input
              name="name"
              required
              minLength={2}
              placeholder="Masalan, Soch olish"
              value={fields.name}
              onChange={(event) => {
                set({ name: event.target.value });
              }}
            />
          </label>
          <label>
            Tavsif
            <textarea
              name="description"
              rows={3}
              value={fields.description}
              onChange={(event) => {
                set({ description: event.target.value });
              }}
            />
          </label>
          <label>
            Davomiylik (daq.)
            <input
              name="duration"
              type="number"
              required
              min={DURATION_MIN}
              max={DURATION_MAX}
              step={1}
              value={fields.duration}
              onChange={(event) => {
                set({ duration: event.target.value });
              }}
            />
          </label>
          <label>
            Narx (so'm)
            <input
              name="price"
              type="number"
              min={0}
              // A stored price that is not whole som stays savable while it is left unchanged.
              step={fields.price === initialPrice ? 'any' : 1}
              placeholder="Kelishiladi"
              value={fields.price}
              onChange={(event) => {
                set({ price: event.target.value });
              }}
            />
          </label>
        </fieldset>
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
