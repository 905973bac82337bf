import { useCallback, useEffect, useLayoutEffect, useRef, type RefObject } from 'react';
import { useDialogFocusTrap } from './use-dialog-focus-trap';

export const DIALOG_AUTOFOCUS_ATTRIBUTE = 'data-dialog-autofocus';

const FIRST_FIELD =
  'input:not([type=hidden]):not(:disabled), textarea:not(:disabled), select:not(:disabled)';

export interface ModalDialogControls {
  readonly dialogRef: RefObject<HTMLDialogElement | null>;
  /** Closes the dialog, lets its closing animation finish, then calls onClose. */
  readonly close: () => void;
}

function initialFocusTarget(dialog: HTMLDialogElement): HTMLElement | null {
  return (
    dialog.querySelector<HTMLElement>(`[${DIALOG_AUTOFOCUS_ATTRIBUTE}]`) ??
    dialog.querySelector<HTMLElement>(FIRST_FIELD)
  );
}

function animationsEnded(element: Element): Promise<unknown> {
  if (typeof element.getAnimations !== 'function') return Promise.resolve();
  // A cancelled animation rejects its promise; it has ended all the same.
  return Promise.all(
    element.getAnimations().map((animation) => animation.finished.catch(() => undefined)),
  );
}

/**
 * For a component that renders a dialog element and is mounted only while the dialog is wanted:
 * shows it modally with focus moved in and trapped, and gives focus back when it goes away.
 */
export function useModalDialog(onClose: () => void): ModalDialogControls {
  const dialogRef = useRef<HTMLDialogElement>(null);
  const onCloseRef = useRef(onClose);
  const mounted = useRef(false);
  const closing = useRef(false);

  useLayoutEffect(() => {
    onCloseRef.current = onClose;
  });

  useDialogFocusTrap(dialogRef);

  const finishClose = useCallback(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    void animationsEnded(dialog).then(() => {
      if (mounted.current) onCloseRef.current();
    });
  }, []);

  const close = useCallback(() => {
    const dialog = dialogRef.current;
    if (!dialog || !mounted.current || closing.current) return;
    closing.current = true;
    dialog.close();
    finishClose();
  }, [finishClose]);

  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return undefined;
    mounted.current = true;
    closing.current = false;
    const previouslyFocused = document.activeElement;
    if (!dialog.open) dialog.showModal();
    initialFocusTarget(dialog)?.focus();

    return () => {
      mounted.current = false;
      if (dialog.open) dialog.close();
      // Cleanup runs before the dialog leaves the document, so focus still inside it is about to
      // fall to the body as well.
      const active = document.activeElement;
      const focusFell = active === null || active === document.body || dialog.contains(active);
      if (previouslyFocused instanceof HTMLElement && previouslyFocused.isConnected && focusFell) {
        previouslyFocused.focus();
      }
    };
  }, []);

  // The browser closes a modal dialog by itself on Escape unless its owner prevents that; the
  // owner must still hear of it, or it would keep a closed dialog mounted.
  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return undefined;
    const onNativeClose = () => {
      if (closing.current || !mounted.current) return;
      closing.current = true;
      finishClose();
    };
    dialog.addEventListener('close', onNativeClose);
    return () => {
      dialog.removeEventListener('close', onNativeClose);
    };
  }, [finishClose]);

  return { dialogRef, close };
}
