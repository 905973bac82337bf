// The message the next send answers: the given one, or only its id when a restore found it.
import { Reply, X } from 'lucide-react';
import type { Message } from '../../service/types';
import { IconButton } from '../../kit';

export const SAVED_REPLY_NAME = 'Saqlangan javob';
export const SAVED_REPLY_BODY = 'Asl xabarga javob yuboriladi';
export const CANCEL_REPLY_LABEL = 'Javobni bekor qilish';

export function ReplyContext({
  replyTo,
  onCancel,
}: {
  readonly replyTo: Message | null;
  readonly onCancel: () => void;
}) {
  return (
    <div className="composer-reply">
      <Reply size={16} aria-hidden="true" />
      <div className="composer-reply-text">
        <strong>{replyTo?.sender?.displayName ?? SAVED_REPLY_NAME}</strong>
        <span>{replyTo?.body ?? SAVED_REPLY_BODY}</span>
      </div>
      <IconButton size="sm" label={CANCEL_REPLY_LABEL} onClick={onCancel}>
        <X size={14} aria-hidden="true" />
      </IconButton>
    </div>
  );
}
