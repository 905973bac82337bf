// The dialog that adds a dish to the restaurant's menu.
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { Loader2 } from 'lucide-react';
import { useState, type SubmitEvent } from 'react';
import { toast } from 'sonner';
import { CreationUnsure } from '../../service/create-once';
import type { NewMenuItem } from '../../service/endpoints';
import { Button, useModalDialog } from '../../kit';
import { BusinessFormFeedback } from '../shared/business-form-feedback';
import {
  CANCEL_TEXT,
  CatalogueDialogFrame,
  saveFailureText,
} from '../shared/catalogue-dialog-frame';
import { createDishOnce } from './create-dish-once';
import { foodKeys } from './food-model';

export interface DishFields {
  readonly name: string;
  readonly description: string;
  readonly section: string;
  readonly price: string;
}

/** The dish to send, or null while the name is blank or the price is not above 0. */
export function newDishOf(fields: DishFields): NewMenuItem | null {
  const name = fields.name.trim();
  const price = Number(fields.price);
  if (name === '' || fields.price.trim() === '' || !Number.isFinite(price) || price <= 0)
    return null;
  const description = fields.description.trim();
  const section = fields.section.trim();
  return {
    name,
    ...(description === '' ? {} : { description }),
    ...(section === '' ? {} : { section }),
    priceSom: price,
  };
}

export interface AddDishDialogProps {
  readonly venueId: string;
  readonly onClose: () => void;
}

export function AddDishDialog({ venueId, onClose }: AddDishDialogProps) {
  const client = useQueryClient();
  const { dialogRef, close } = useModalDialog(onClose);
  const [fields, setFields] = useState<DishFields>({
    name: '',
    description: '',
    section: '',
    price: '',
  });
  const save = useMutation({
    mutationFn: (dish: NewMenuItem) => createDishOnce(venueId, dish),
    onSuccess: () => {
      void client.invalidateQueries({ queryKey: foodKeys.menu(venueId), exact: true });
      toast.success("Taom menyuga qo'shildi");
      close();
    },
    onError: (failure) => {
      toast.error(failure instanceof CreationUnsure ? failure.message : "Taomni qo'shib bo'lmadi");
    },
  });
  const saving = save.isPending;
  const set = (change: Partial<DishFields>) => {
    setFields((current) => ({ ...current, ...change }));
  };
  const onSubmit = (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    const dish = newDishOf(fields);
    if (saving || dish === null) return;
    save.mutate(dish);
  };
  return (
    <CatalogueDialogFrame
      dialogRef={dialogRef}
      label="Yangi taom"
      eyebrow="YANGI MENYU POZITSIYASI"
      title="Taom qo'shing"
      className="add-dish-dialog"
      close={close}
    >
      <form onSubmit={onSubmit}>
        <fieldset className="business-modal-fields" aria-label="Ma’lumotlar" disabled={saving}>
          <label>
            Nomi
            <input
              name="name"
              required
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
            Bo'lim
            <input
              name="section"
              placeholder="Issiq taomlar"
              value={fields.section}
              onChange={(event) => {
                set({ section: event.target.value });
              }}
            />
          </label>
          <label>
            Narx (so'm)
            <input
              name="price"
              type="number"
              required
              min={1}
              step={1}
              value={fields.price}
              onChange={(event) => {
                set({ price: event.target.value });
              }}
            />
          </label>
        </fieldset>
        <footer className="business-modal-footer">
          <BusinessFormFeedback pending={saving} error={saveFailureText(save.error)} />
          <Button variant="secondary" onClick={close}>
            {CANCEL_TEXT}
          </Button>
          <Button type="submit" disabled={saving}>
            {saving ? <Loader2 className="spin" aria-hidden="true" size={16} /> : null}
            Menyuga qo'shish
          </Button>
        </footer>
      </form>
    </CatalogueDialogFrame>
  );
}
