import { useId, useRef, type KeyboardEvent, type ReactNode, type SyntheticEvent } from 'react';
import { Button } from './button';
import { useModalDialog } from './use-modal-dialog';

export type ConfirmationKind = 'leave' | 'clear' | 'remove-member' | 'delete-message' | 'decline';

const TITLES: Record<ConfirmationKind, string> = {
  leave: 'Suhbatni tark etish',
  clear: 'Tarixni tozalash',
  'remove-member': "A'zoni olib tashlash",
  'delete-message': "Xabarni o'chirish",
  decline: "So'rovni rad etish",
};

const BUSY_TEXT = 'Bajarilmoqda…';
const BUSY_STATUS_TEXT = 'Bajarilmoqda… Natija suhbatda saqlanadi.';

export interface ConversationActionConfirmationProps {
  readonly kind: ConfirmationKind;
  /** Shown in bold: the conversation, member or sender the action concerns. */
  readonly name: ReactNode;
  readonly prompt: ReactNode;
  readonly busy: boolean;
  readonly error?: string | null;
  /** The action can no longer be confirmed (rights or membership changed). */
  readonly unavailable?: boolean;
  /** Runs the action; the owner calls close once it has succeeded. */
  readonly onConfirm: (close: () => void) => void;
  readonly onClose: () => void;
}

export function ConversationActionConfirmation({
  kind,
  name,
  prompt,
  busy,
  error,
  unavailable = false,
  onConfirm,
  onClose,
}: ConversationActionConfirmationProps) {
  const { dialogRef, close } = useModalDialog(onClose);
  const cancelRef = useRef<HTMLButtonElement>(null);
  const titleId = useId();
  const descriptionId = useId();
  const title = TITLES[kind];
  const failed = error !== undefined && error !== null && error !== '';

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Escape') return;
    // Handled here so that Escape closes with the animation and nothing behind the dialog sees it.
    event.preventDefault();
    event.stopPropagation();
    close();
  };

  const onCancel = (event: SyntheticEvent<HTMLDialogElement>) => {
    event.preventDefault();
    close();
  };

  const confirm = () => {
    // Focus moves off the button that is about to be disabled, so it is not lost to the body.
    cancelRef.current?.focus();
    onConfirm(close);
  };

  let confirmLabel = title;
  if (busy) confirmLabel = BUSY_TEXT;
  else if (failed) confirmLabel = 'Qayta urinish';

  return (
    <dialog
      ref={dialogRef}
      className="message-action-dialog conversation-action-confirmation"
      aria-labelledby={titleId}
      aria-describedby={descriptionId}
      onKeyDown={onKeyDown}
      onCancel={onCancel}
    >
      <h2 id={titleId} className="message-action-dialog-title">
        {title}
      </h2>
      <div id={descriptionId} className="message-action-dialog-description">
        <strong>{name}</strong>
        <p>{prompt}</p>
      </div>
      {failed ? (
        <p key="alert" className="message-action-dialog-feedback" role="alert">
          {error}
        </p>
      ) : (
        <p key="status" className="message-action-dialog-feedback" role="status">
          {busy ? BUSY_STATUS_TEXT : ' '}
        </p>
      )}
      <div className="message-action-dialog-footer">
        <Button ref={cancelRef} variant="secondary" data-dialog-autofocus="" onClick={close}>
          {busy ? 'Yopish' : 'Bekor qilish'}
        </Button>
        <Button variant="danger" disabled={busy || unavailable} onClick={confirm}>
          {confirmLabel}
        </Button>
      </div>
    </dialog>
  );
}
