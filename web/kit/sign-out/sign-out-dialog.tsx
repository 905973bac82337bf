import {
  useEffect,
  useId,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
  type SyntheticEvent,
} from 'react';
import { toast } from 'sonner';
import { signOut } from '../../service/sign-out';
import { Button, useModalDialog } from '..';
import { resetAccountState } from '../workspace-store';

export const SIGN_OUT_TITLE = 'Hisobdan chiqasizmi?';
export const SIGN_OUT_TEXT =
  'Bu kompyuterdagi sessiya yopiladi. Qayta kirish uchun telefoningiz bilan QR kodni skanerlaysiz.';
export const SIGN_OUT_LABEL = 'Hisobdan chiqish';
export const SIGNING_OUT_LABEL = 'Chiqilmoqda…';
export const SIGN_OUT_FAILED_TEXT = "Sessiyani qurilmadan o'chirib bo'lmadi";

export interface SignOutDialogProps {
  readonly open: boolean;
  readonly onClose: () => void;
}

/*
 * A native modal dialog: the page behind it is inert only while it is open. (A dialog whose
 * modality hides the rest of the page by attributes left the pairing screen hidden from
 * assistive technology, because a successful sign-out removes the dialog with the whole shell.)
 */
function SignOutConfirmation({ onClose }: { readonly onClose: () => void }) {
  const { dialogRef, close } = useModalDialog(onClose);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const mounted = useRef(true);
  const titleId = useId();
  const textId = useId();

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const dismiss = () => {
    // Nothing dismisses the dialog while the sign-out runs.
    if (!busyRef.current) close();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    dismiss();
  };

  const onCancel = (event: SyntheticEvent<HTMLDialogElement>) => {
    event.preventDefault();
    dismiss();
  };

  // A press on the backdrop reaches the dialog element itself; presses inside hit its content.
  const onClick = (event: MouseEvent<HTMLDialogElement>) => {
    if (event.target === event.currentTarget) dismiss();
  };

  const confirm = async () => {
    // Focus leaves the buttons about to be disabled for the dialog, rather than falling to the page.
    dialogRef.current?.focus();
    busyRef.current = true;
    setBusy(true);
    try {
      await signOut({ resetAccount: resetAccountState });
    } catch {
      toast.error(SIGN_OUT_FAILED_TEXT);
      busyRef.current = false;
      if (mounted.current) setBusy(false);
      return;
    }
    busyRef.current = false;
    // Signed out: the start-up gate usually replaces the whole shell, this dialog with it.
    if (mounted.current) close();
  };

  return (
    <dialog
      ref={dialogRef}
      className="message-action-dialog sign-out-dialog"
      aria-labelledby={titleId}
      aria-describedby={textId}
      aria-busy={busy}
      tabIndex={-1}
      onKeyDown={onKeyDown}
      onCancel={onCancel}
      onClick={onClick}
    >
      <h2 id={titleId} className="message-action-dialog-title">
        {SIGN_OUT_TITLE}
      </h2>
      <p id={textId} className="message-action-dialog-description">
        {SIGN_OUT_TEXT}
      </p>
      <div className="message-action-dialog-footer">
        <Button variant="secondary" disabled={busy} data-dialog-autofocus="" onClick={dismiss}>
          Bekor qilish
        </Button>
        <Button variant="primary" disabled={busy} onClick={() => void confirm()}>
          {busy ? SIGNING_OUT_LABEL : SIGN_OUT_LABEL}
        </Button>
      </div>
    </dialog>
  );
}

/** Asks before ending the session on this computer; used by the title bar and the settings. */
export function SignOutDialog({ open, onClose }: SignOutDialogProps) {
  return open ? <SignOutConfirmation onClose={onClose} /> : null;
}
