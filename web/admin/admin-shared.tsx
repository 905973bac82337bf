// The pieces every admin screen is built from: search, list states, the confirmation and editor
// dialogs, the "more" button and the action runner with its toasts.

import { useQueryClient, type QueryKey } from '@tanstack/react-query';
import { AlertCircle, Loader2, Search } from 'lucide-react';
import {
  useDeferredValue,
  useId,
  useLayoutEffect,
  useState,
  type SubmitEvent,
  type KeyboardEvent,
  type ReactNode,
} from 'react';
import { toast } from 'sonner';
import { errorMessage } from '../service/api-error';
import { Button, useModalDialog } from '../kit';

export const LOADING_TEXT = 'Yuklanmoqda…';
export const LOAD_FAILED_TEXT = "Ma'lumotni yuklab bo'lmadi.";
export const RETRY_TEXT = 'Qayta urinish';
export const EMPTY_TEXT = "Bu yerda hali yozuv yo'q.";
export const MORE_TEXT = "Yana ko'rsatish";
export const CANCEL_TEXT = 'Bekor qilish';
export const SAVING_TEXT = 'Saqlanmoqda…';
export const DEFAULT_REASON_LABEL = 'Sabab';
export const NOTES_LABEL = 'Ichki qayd (ixtiyoriy)';

export interface AdminSearchProps {
  readonly value: string;
  readonly onChange: (value: string) => void;
  readonly placeholder: string;
}

export function AdminSearch({ value, onChange, placeholder }: AdminSearchProps) {
  return (
    <label className="admin-search">
      <Search aria-hidden="true" size={16} />
      <span className="visually-hidden">{placeholder}</span>
      <input
        type="search"
        value={value}
        placeholder={placeholder}
        onChange={(event) => {
          onChange(event.target.value);
        }}
      />
    </label>
  );
}

/** The field's text, and its trimmed value deferred behind typing. */
export function useAdminSearch() {
  const [search, setSearch] = useState('');
  const deferred = useDeferredValue(search.trim());
  return { search, setSearch, deferred };
}

export interface AdminListStateProps {
  readonly loading: boolean;
  readonly error: boolean;
  readonly empty: boolean;
  readonly onRetry: () => void;
  readonly children?: ReactNode;
}

export function AdminListState({ loading, error, empty, onRetry, children }: AdminListStateProps) {
  if (loading) {
    return (
      <div className="admin-state" role="status">
        <Loader2 className="spin" aria-hidden="true" size={18} />
        {LOADING_TEXT}
      </div>
    );
  }
  if (error) {
    return (
      <div className="admin-state is-error" role="alert">
        <AlertCircle aria-hidden="true" size={18} />
        <span>{LOAD_FAILED_TEXT}</span>
        <Button variant="secondary" onClick={onRetry}>
          {RETRY_TEXT}
        </Button>
      </div>
    );
  }
  if (empty) return <div className="admin-state">{EMPTY_TEXT}</div>;
  return <>{children}</>;
}

export interface AdminMoreButtonProps {
  readonly hasMore: boolean;
  readonly busy: boolean;
  readonly onMore: () => void;
}

export function AdminMoreButton({ hasMore, busy, onMore }: AdminMoreButtonProps) {
  if (!hasMore) return null;
  return (
    <Button variant="secondary" className="admin-more" disabled={busy} onClick={onMore}>
      {busy ? LOADING_TEXT : MORE_TEXT}
    </Button>
  );
}

/** Escape and the dialog's own cancel close it, unless a request runs. */
function useGuardedClose(busy: boolean, onClose: () => void) {
  const { dialogRef, close } = useModalDialog(onClose);
  const guarded = () => {
    if (!busy) close();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    guarded();
  };
  const onCancel = (event: { preventDefault: () => void }) => {
    event.preventDefault();
    guarded();
  };
  return { dialogRef, close: guarded, onKeyDown, onCancel };
}

export interface AdminConfirmDialogProps {
  readonly title: string;
  readonly description: ReactNode;
  readonly confirmLabel: string;
  readonly reasonRequired?: boolean;
  readonly reasonLabel?: string;
  readonly notes?: boolean;
  readonly busy?: boolean;
  readonly onClose: () => void;
  readonly onConfirm: (reason: string, notes: string) => void;
  readonly children?: ReactNode;
}

/** Whether the dialog asks for a reason at all. */
export function showsReason(reasonRequired: boolean, reasonLabel: string): boolean {
  return reasonRequired || reasonLabel !== DEFAULT_REASON_LABEL;
}

/** Whether confirming may go ahead with this reason. */
export function canConfirm(busy: boolean, reasonRequired: boolean, reason: string): boolean {
  return !busy && !(reasonRequired && reason.trim() === '');
}

export function AdminConfirmDialog({
  title,
  description,
  confirmLabel,
  reasonRequired = false,
  reasonLabel = DEFAULT_REASON_LABEL,
  notes = false,
  busy = false,
  onClose,
  onConfirm,
  children,
}: AdminConfirmDialogProps) {
  const { dialogRef, close, onKeyDown, onCancel } = useGuardedClose(busy, onClose);
  const [reason, setReason] = useState('');
  const [note, setNote] = useState('');
  const titleId = useId();
  const descriptionId = useId();
  const reasonId = useId();
  const notesId = useId();
  const submit = (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (!canConfirm(busy, reasonRequired, reason)) return;
    onConfirm(reason.trim(), note.trim());
  };
  return (
    <dialog
      ref={dialogRef}
      className="admin-dialog"
      aria-labelledby={titleId}
      aria-describedby={descriptionId}
      onKeyDown={onKeyDown}
      onCancel={onCancel}
    >
      <form onSubmit={submit}>
        <h2 id={titleId}>{title}</h2>
        <p id={descriptionId}>{description}</p>
        {showsReason(reasonRequired, reasonLabel) ? (
          <div className="admin-field">
            <label htmlFor={reasonId}>{reasonLabel}</label>
            <textarea
              id={reasonId}
              rows={3}
              required={reasonRequired}
              value={reason}
              onChange={(event) => {
                setReason(event.target.value);
              }}
            />
          </div>
        ) : null}
        {notes ? (
          <div className="admin-field">
            <label htmlFor={notesId}>{NOTES_LABEL}</label>
            <textarea
              id={notesId}
              rows={2}
              value={note}
              onChange={(event) => {
                setNote(event.target.value);
              }}
            />
          </div>
        ) : null}
        {children}
        <footer className="admin-dialog-actions">
          <Button variant="secondary" disabled={busy} onClick={close}>
            {CANCEL_TEXT}
          </Button>
          <Button type="submit" disabled={!canConfirm(busy, reasonRequired, reason)}>
            {busy ? SAVING_TEXT : confirmLabel}
          </Button>
        </footer>
      </form>
    </dialog>
  );
}

export interface AdminEditorDialogProps {
  readonly busy: boolean;
  readonly onClose: () => void;
  readonly children: ReactNode;
}

export function AdminEditorDialog({ busy, onClose, children }: AdminEditorDialogProps) {
  const { dialogRef, onKeyDown, onCancel } = useGuardedClose(busy, onClose);
  const fallbackId = useId();
  // The dialog is named by its first second-level heading, whatever the editor puts there.
  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    const heading = dialog?.querySelector('h2');
    if (!dialog || !heading) return;
    if (heading.id === '') heading.id = fallbackId;
    dialog.setAttribute('aria-labelledby', heading.id);
  });
  return (
    <dialog ref={dialogRef} className="admin-editor" onKeyDown={onKeyDown} onCancel={onCancel}>
      {children}
    </dialog>
  );
}

export interface AdminActionOptions {
  readonly success: string;
  /** Every query under these keys is refetched after success. */
  readonly invalidate: readonly QueryKey[];
  readonly onSuccess?: () => void;
}

/**
 * Runs one change at a time: busy while it runs; on success the given queries are invalidated
 * and the success toast shown; on failure the service's message is toasted and nothing else
 * changes, so the dialog stays with its input.
 */
export function useAdminAction() {
  const queryClient = useQueryClient();
  const [busy, setBusy] = useState(false);
  const run = async (change: () => Promise<unknown>, options: AdminActionOptions) => {
    if (busy) return;
    setBusy(true);
    try {
      await change();
    } catch (error) {
      toast.error(errorMessage(error));
      setBusy(false);
      return;
    }
    setBusy(false);
    options.onSuccess?.();
    for (const queryKey of options.invalidate) void queryClient.invalidateQueries({ queryKey });
    toast.success(options.success);
  };
  return { busy, run };
}
