// The frame of the catalogue's dialogs: a native modal with its heading and close button.
import { Loader2, X } from 'lucide-react';
import type { KeyboardEvent, ReactNode, RefObject } from 'react';
import { Button, IconButton } from '../../kit';
import { CreationUnsure } from '../../service/create-once';
import { BusinessFormFeedback } from './business-form-feedback';

export const CLOSE_TEXT = 'Yopish';
export const CANCEL_TEXT = 'Bekor qilish';
export const DIALOG_SAVE_FAILED = 'Saqlanmadi. Qayta urinib ko‘ring.';

export interface CatalogueDialogFrameProps {
  readonly dialogRef: RefObject<HTMLDialogElement | null>;
  readonly label: string;
  readonly eyebrow: string;
  readonly title: string;
  readonly close: () => void;
  readonly className?: string;
  readonly describedBy?: string;
  readonly children: ReactNode;
}

/** The native modal dialog of the catalogue: heading with a close button, then the form. */
export function CatalogueDialogFrame({
  dialogRef,
  label,
  eyebrow,
  title,
  close,
  className,
  describedBy,
  children,
}: CatalogueDialogFrameProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    close();
  };
  return (
    <dialog
      ref={dialogRef}
      className={`business-modal ${className ?? ''}`}
      aria-label={label}
      aria-describedby={describedBy}
      onKeyDown={onKeyDown}
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
      onClick={(event) => {
        if (event.target === event.currentTarget) close();
      }}
    >
      <div className="business-modal-body">
        <header className="business-modal-header">
          <div>
            <span className="business-eyebrow">{eyebrow}</span>
            <h2>{title}</h2>
          </div>
          <IconButton label={CLOSE_TEXT} onClick={close}>
            <X aria-hidden="true" size={18} />
          </IconButton>
        </header>
        {children}
      </div>
    </dialog>
  );
}

/** What a failed save says: the earlier attempt may still be made, or it was not saved. */
export function saveFailureText(failure: Error | null): string | null {
  if (failure === null) return null;
  return failure instanceof CreationUnsure ? failure.message : DIALOG_SAVE_FAILED;
}

export interface CatalogueDialogFooterProps {
  readonly saving: boolean;
  /** The last save's failure, or null. */
  readonly failure: Error | null;
  /** An edit saves ("Saqlash"); a new record is added ("Qo'shish"). */
  readonly editing: boolean;
  readonly onCancel: () => void;
}

/** The save state, "Bekor qilish" and the submit button of a catalogue dialog's form. */
export function CatalogueDialogFooter({
  saving,
  failure,
  editing,
  onCancel,
}: CatalogueDialogFooterProps) {
  return (
    <footer className="business-modal-footer">
      <BusinessFormFeedback pending={saving} error={saveFailureText(failure)} />
      <Button variant="secondary" onClick={onCancel}>
        {CANCEL_TEXT}
      </Button>
      <Button type="submit" disabled={saving}>
        {saving ? <Loader2 className="spin" aria-hidden="true" size={16} /> : null}
        {editing ? 'Saqlash' : "Qo'shish"}
      </Button>
    </footer>
  );
}
