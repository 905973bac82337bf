// The dialog that creates a business: its form, the category choices and what it sends.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { Loader2, X } from 'lucide-react';
import { useRef, useState, type SubmitEvent, type KeyboardEvent } from 'react';
import { toast } from 'sonner';
import { CreationUnsure } from '../service/create-once';
import { listBusinessCategories, type NewBusiness } from '../service/endpoints';
import type { BusinessCategory } from '../service/types';
import { Button, IconButton, useModalDialog } from '../kit';
import { BusinessFormFeedback } from './shared/business-form-feedback';
import { RETRY_TEXT } from './shared/business-load-error';
import { businessKeys } from './shared/business-queries';
import { createBusinessOnce } from './create-business-once';

export const CREATE_TEXTS = {
  label: 'Yangi biznes',
  eyebrow: 'YANGI BIZNES',
  title: 'Biznesingizni Tavloga ulang',
  text: "Asosiy ma'lumotlar bilan boshlang. Qolganini boshqaruv markazida to'ldirasiz.",
  close: 'Yopish',
  fields: 'Ma’lumotlar',
  categoriesLoading: "Yo'nalishlar yuklanmoqda…",
  chooseCategory: "Yo'nalishni tanlang",
  categoriesFailed: "Yo'nalishlarni yuklab bo'lmadi.",
  descriptionPlaceholder: 'Mijoz nima uchun aynan sizni tanlashi kerak?',
  addressPlaceholder: 'Toshkent, ...',
  phonePlaceholder: '998901234567',
  submit: 'Biznesni yaratish',
  cancel: 'Bekor qilish',
  created: 'Biznes yaratildi',
  createFailed: "Biznesni yaratib bo'lmadi",
  footerFailed: 'Saqlanmadi. Qayta urinib ko‘ring.',
} as const;

export interface CreateBusinessForm {
  readonly name: string;
  readonly categoryId: string;
  readonly description: string;
  readonly address: string;
  readonly phone: string;
}

const BUSINESS_NAME_MIN_LENGTH = 2;

/** What the form sends: blank fields left out, the phone as its digits alone. */
export function newBusinessOf(form: CreateBusinessForm): NewBusiness | null {
  const name = form.name.trim();
  // The form sets noValidate, so the field's own two-character minimum is kept here.
  if (name.length < BUSINESS_NAME_MIN_LENGTH || form.categoryId === '') return null;
  const description = form.description.trim();
  const address = form.address.trim();
  const phone = form.phone.trim();
  return {
    name,
    categoryId: form.categoryId,
    ...(description === '' ? {} : { description }),
    ...(address === '' ? {} : { address }),
    ...(phone === '' ? {} : { phone: phone.replace(/\D/g, '') }),
  };
}

/** What the footer says of a failed creation: the earlier attempt may still be made, or not saved. */
function creationError(failure: Error | null): string | null {
  if (failure === null) return null;
  return failure instanceof CreationUnsure ? failure.message : CREATE_TEXTS.footerFailed;
}

/** The sub-categories, or every category when none has a parent. */
export function categoryChoices(categories: readonly BusinessCategory[]): BusinessCategory[] {
  const children = categories.filter((category) => category.parentId !== null);
  return children.length > 0 ? children : [...categories];
}

export interface CreateBusinessDialogProps {
  readonly onClose: () => void;
  readonly onCreated: (businessId: string) => void;
}

export function CreateBusinessDialog({ onClose, onCreated }: CreateBusinessDialogProps) {
  const client = useQueryClient();
  const { dialogRef, close } = useModalDialog(onClose);
  const open = useRef(true);
  const [form, setForm] = useState<CreateBusinessForm>({
    name: '',
    categoryId: '',
    description: '',
    address: '',
    phone: '',
  });
  const categories = useQuery({
    queryKey: businessKeys.categories,
    queryFn: listBusinessCategories,
  });
  const creation = useMutation({
    mutationFn: (business: NewBusiness) => createBusinessOnce(business),
    onSuccess: (created) => {
      void client.invalidateQueries({ queryKey: businessKeys.mine, exact: true });
      toast.success(CREATE_TEXTS.created);
      if (!open.current) return;
      onCreated(created.id);
      close();
    },
    onError: (failure) => {
      toast.error(failure instanceof CreationUnsure ? failure.message : CREATE_TEXTS.createFailed);
    },
  });
  const saving = creation.isPending;
  const body = newBusinessOf(form);
  const set = (change: Partial<CreateBusinessForm>) => {
    setForm((current) => ({ ...current, ...change }));
  };

  const dismiss = () => {
    open.current = false;
    close();
  };

  const onSubmit = (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (saving || body === null) return;
    creation.mutate(body);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    dismiss();
  };

  const categoriesLoading = categories.isPending;
  const categoriesFailed = categories.isError;
  return (
    <dialog
      ref={dialogRef}
      className="business-modal"
      aria-label={CREATE_TEXTS.label}
      onKeyDown={onKeyDown}
      onCancel={(event) => {
        event.preventDefault();
        dismiss();
      }}
      onClick={(event) => {
        // A click on the backdrop lands on the dialog element itself.
        if (event.target === event.currentTarget) dismiss();
      }}
    >
      <form className="business-modal-body" noValidate onSubmit={onSubmit}>
        <header className="business-modal-header">
          <div>
            <span className="business-eyebrow">{CREATE_TEXTS.eyebrow}</span>
            <h2>{CREATE_TEXTS.title}</h2>
            <p>{CREATE_TEXTS.text}</p>
          </div>
          <IconButton label={CREATE_TEXTS.close} onClick={dismiss}>
            <X aria-hidden="true" size={18} />
          </IconButton>
        </header>
        <fieldset className="business-modal-fields" disabled={saving}>
          <legend className="sr-only">{CREATE_TEXTS.fields}</legend>
          <label>
            Biznes nomi
            <input
              data-dialog-autofocus=""
              required
              minLength={BUSINESS_NAME_MIN_LENGTH}
              value={form.name}
              onChange={(event) => {
                set({ name: event.target.value });
              }}
            />
          </label>
          <label>
            Yo'nalish
            <select
              required
              disabled={categoriesLoading || categoriesFailed}
              value={form.categoryId}
              onChange={(event) => {
                set({ categoryId: event.target.value });
              }}
            >
              <option value="">
                {categoriesLoading ? CREATE_TEXTS.categoriesLoading : CREATE_TEXTS.chooseCategory}
              </option>
              {categoryChoices(categories.data ?? []).map((category) => (
                <option key={category.id} value={category.id}>
                  {category.nameUz}
                </option>
              ))}
            </select>
          </label>
          {categoriesFailed ? (
            <div role="alert" className="business-inline-error">
              {CREATE_TEXTS.categoriesFailed}{' '}
              <Button
                variant="ghost"
                onClick={() => {
                  void categories.refetch();
                }}
              >
                {RETRY_TEXT}
              </Button>
            </div>
          ) : null}
          <label>
            Qisqa tavsif
            <textarea
              rows={3}
              placeholder={CREATE_TEXTS.descriptionPlaceholder}
              value={form.description}
              onChange={(event) => {
                set({ description: event.target.value });
              }}
            />
          </label>
          <label>
            Manzil
            <input
              placeholder={CREATE_TEXTS.addressPlaceholder}
              value={form.address}
              onChange={(event) => {
                set({ address: event.target.value });
              }}
            />
          </label>
          <label>
            Telefon
            <input
              type="tel"
              placeholder={CREATE_TEXTS.phonePlaceholder}
              value={form.phone}
              onChange={(event) => {
                set({ phone: event.target.value });
              }}
            />
          </label>
        </fieldset>
        <footer className="business-modal-footer">
          <BusinessFormFeedback pending={saving} error={creationError(creation.error)} />
          <Button variant="secondary" onClick={dismiss}>
            {CREATE_TEXTS.cancel}
          </Button>
          <Button type="submit" disabled={saving || body === null}>
            {saving ? <Loader2 className="spin" aria-hidden="true" size={16} /> : null}
            {CREATE_TEXTS.submit}
          </Button>
        </footer>
      </form>
    </dialog>
  );
}
