import type { UserSummary } from '../../service/types';
import { Avatar } from '../../shell/avatars';

const PREVIEW_AVATARS = 3;

export function formatParticipantCount(total: number): string {
  return `${new Intl.NumberFormat('uz').format(total)} ishtirokchi`;
}

export interface ConversationMembersPreviewProps {
  readonly members: readonly UserSummary[];
  readonly total: number;
  readonly onOpen: () => void;
}

/** The header's small member button: the first faces and the total. */
export function ConversationMembersPreview({
  members,
  total,
  onOpen,
}: ConversationMembersPreviewProps) {
  const label = formatParticipantCount(total);
  return (
    <button
      type="button"
      className="conversation-members-preview"
      title={label}
      aria-label={label}
      onClick={onOpen}
    >
      <span className="conversation-members-preview-faces" aria-hidden="true">
        {members.slice(0, PREVIEW_AVATARS).map((member) => (
          <Avatar
            key={member.id}
            size="xs"
            src={member.avatarThumbUrl ?? member.avatarUrl}
            name={member.displayName}
          />
        ))}
      </span>
      <strong aria-hidden="true">{new Intl.NumberFormat('uz').format(total)}</strong>
    </button>
  );
}
