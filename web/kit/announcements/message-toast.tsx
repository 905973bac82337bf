import { MessageCircle, X } from 'lucide-react';
import { toast } from 'sonner';
import { Avatar } from '../avatars';
import type { MessageNewPayload } from '../../service/realtime/payloads';
import { messagePreviewText, messageSenderName } from './message-text';

export const MESSAGE_TOAST_DURATION_MS = 5_200;
export const MESSAGE_TOAST_CLOSE_LABEL = 'Bildirishnomani yopish';

/** One toast per conversation: a later message replaces the one shown. */
export function messageToastId(conversationId: string): string {
  return `message:${conversationId}`;
}

interface MessageToastProps {
  readonly toastId: string | number;
  readonly payload: MessageNewPayload;
  readonly onOpen: () => void;
}

function MessageToast({ toastId, payload, onOpen }: MessageToastProps) {
  const { message } = payload;
  const sender = messageSenderName(message);
  const avatarUrl = message.senderBusiness?.avatarUrl ?? message.sender?.avatarUrl ?? null;
  return (
    <div className="desktop-message-toast">
      <button
        type="button"
        className="desktop-message-toast-main"
        onClick={() => {
          toast.dismiss(toastId);
          onOpen();
        }}
      >
        <span className="desktop-message-toast-avatar">
          <Avatar src={avatarUrl} name={sender} size="md" />
          <span className="desktop-message-toast-badge" aria-hidden="true">
            <MessageCircle size={11} strokeWidth={2.4} />
          </span>
        </span>
        <span className="desktop-message-toast-copy">
          <span className="desktop-message-toast-heading">
            <strong>{sender}</strong>
            <small>hozir</small>
          </span>
          <span className="desktop-message-toast-preview">{messagePreviewText(message)}</span>
        </span>
      </button>
      <button
        type="button"
        className="desktop-message-toast-close"
        aria-label={MESSAGE_TOAST_CLOSE_LABEL}
        title="Yopish"
        onClick={() => {
          toast.dismiss(toastId);
        }}
      >
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}

// The toasts shown since the last sign-out, so they can go with the account.
const shownToastIds = new Set<string>();

/** The in-app announcement of a new message, at the top right of the window. */
export function showMessageToast(payload: MessageNewPayload, open: () => void): void {
  const id = messageToastId(payload.conversationId);
  shownToastIds.add(id);
  toast.custom((toastId) => <MessageToast toastId={toastId} payload={payload} onOpen={open} />, {
    id,
    duration: MESSAGE_TOAST_DURATION_MS,
    position: 'top-right',
    unstyled: true,
    className: 'desktop-message-toast-shell',
  });
}

/** Removes every message toast still shown, when the account's application goes away. */
export function dismissMessageToasts(): void {
  for (const id of shownToastIds) toast.dismiss(id);
  shownToastIds.clear();
}
