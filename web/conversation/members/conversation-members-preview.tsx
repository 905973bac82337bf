import type { UserSummary } from '../../service/types';
import { Avatar } from '../../kit/avatars';

const PREVIEW_AVATARS = 3;

const PARTICIPANTS_SUFFIX = ' ishtirokchi';

export function formatParticipantCount(total: number): string {
  return new Intl.NumberFormat('uz').format(total) + PARTICIPANTS_SUFFIX;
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
    <button type="button" className="conversation-members-preview" title={label} onClick={onOpen}>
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
      {/* The name is what is seen, the count, with the word only a screen reader needs. */}
      <strong>{new Intl.NumberFormat('uz').format(total)}</strong>
      <span className="sr-only">{PARTICIPANTS_SUFFIX}</span>
    </button>
  );
}
