// The inspector's row of member faces, opening the members dialog.
import type { Conversation } from '../service/types';
import { Avatar } from '../kit/avatars';
import { INSPECTOR_TEXTS } from './inspector-texts';

const MEMBER_FACES = 5;

export function InspectorParticipants({
  conversation,
  onOpenMembers,
}: {
  readonly conversation: Conversation;
  readonly onOpenMembers: () => void;
}) {
  const managed = conversation.type === 'GROUP' || conversation.type === 'CHANNEL';
  const extra = conversation.memberCount - MEMBER_FACES;
  return (
    <section className="inspector-section" aria-label={INSPECTOR_TEXTS.participants}>
      <div className="inspector-section-heading">
        <h4>{`${INSPECTOR_TEXTS.participants} (${String(conversation.memberCount)})`}</h4>
        {managed && (
          <button type="button" className="inspector-link" onClick={onOpenMembers}>
            {INSPECTOR_TEXTS.all}
          </button>
        )}
      </div>
      <div className="inspector-faces">
        {conversation.memberPreview.slice(0, MEMBER_FACES).map((member) => (
          <span key={member.id} title={member.displayName}>
            <Avatar
              size="sm"
              src={member.avatarThumbUrl ?? member.avatarUrl}
              name={member.displayName}
            />
          </span>
        ))}
        {extra > 0 && (
          <button type="button" className="inspector-more-members" onClick={onOpenMembers}>
            {/* Seen: the count; heard: what the button opens. */}
            <span aria-hidden="true">{`+${String(extra)}`}</span>
            <span className="sr-only">{INSPECTOR_TEXTS.allParticipants}</span>
          </button>
        )}
      </div>
    </section>
  );
}
