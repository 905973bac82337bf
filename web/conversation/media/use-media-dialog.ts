// The lightbox and the video viewer: a dialog element created on first opening and kept after,
// shown modally while `open`, its focus trapped and starting on its close button. The dialog's
// cancel event (Escape) and a press on its backdrop ask the owner to close.
import { useEffect, useRef, type MouseEvent, type SyntheticEvent } from 'react';
import { useDialogFocusTrap } from '../../kit';

export function useMediaDialog(open: boolean, onClose: () => void) {
  const dialogRef = useRef<HTMLDialogElement>(null);
  const closeButtonRef = useRef<HTMLButtonElement>(null);
  useDialogFocusTrap(dialogRef, open);

  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    if (open && !dialog.open) {
      dialog.showModal();
      closeButtonRef.current?.focus();
    } else if (!open && dialog.open) {
      dialog.close();
    }
  }, [open]);

  const dialogProps = {
    ref: dialogRef,
    onCancel: (event: SyntheticEvent<HTMLDialogElement>) => {
      // The owner closes it, so the open state stays the one truth.
      event.preventDefault();
      onClose();
    },
    onClick: (event: MouseEvent<HTMLDialogElement>) => {
      // A press on the backdrop lands on the dialog element itself, outside its box.
      if (event.target === event.currentTarget) onClose();
    },
  };
  return { dialogRef, closeButtonRef, dialogProps };
}

/** After a dialog closed: at the next frame, focus goes back to `target` unless a dialog is open. */
export function returnFocusAfterDialog(target: HTMLElement | null): void {
  requestAnimationFrame(() => {
    if (document.querySelector('dialog[open]') !== null) return;
    if (target?.isConnected) target.focus();
  });
}
