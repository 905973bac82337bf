// The confirmation before a member is removed, kept honest when the viewer's rights change meanwhile.
import { errorMessage } from '../../service/api-error';
import type { Conversation, Member } from '../../service/types';
import { ConversationActionConfirmation } from '../../kit';
import type { TrackedChange } from './use-member-changes';

export const REMOVAL_UNAVAILABLE_TEXT = "Huquqlar yoki a'zolik o'zgardi. Bu amal endi mavjud emas.";

export function RemovalConfirmation({
  conversation,
  member,
  state,
  allowed,
  onConfirm,
  onClose,
}: {
  readonly conversation: Conversation;
  readonly member: Member;
  readonly state: TrackedChange | undefined;
  readonly allowed: boolean;
  readonly onConfirm: (close: () => void) => void;
  readonly onClose: () => void;
}) {
  const removal = state?.change.kind === 'remove' ? state : undefined;
  const busy = removal?.status === 'pending';
  const title = conversation.title ?? 'Suhbat';
  let error: string | null = null;
  if (!allowed && !busy) error = REMOVAL_UNAVAILABLE_TEXT;
  else if (removal?.status === 'error') error = errorMessage(removal.error);
  return (
    <ConversationActionConfirmation
      kind="remove-member"
      name={member.user.displayName}
      prompt={`Bu foydalanuvchi “${title}” suhbatidan olib tashlansinmi?`}
      busy={busy}
      error={error}
      unavailable={!allowed && !busy}
      onConfirm={(close) => {
        if (allowed) onConfirm(close);
      }}
      onClose={onClose}
    />
  );
}
