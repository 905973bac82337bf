import { X } from 'lucide-react';
import type { KeyboardEvent, ReactNode, RefObject } from 'react';
import { IconButton } from '../shell/kit';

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
