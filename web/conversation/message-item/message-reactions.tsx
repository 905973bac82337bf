import { X } from 'lucide-react';
import type { ReactionSummary } from '../../service/types';
import { ReactionPicker } from '../emoji';

/** Thumbs up, red heart, tears of joy, party popper. */
export const QUICK_REACTIONS = ['\u{1F44D}', '\u{2764}\u{FE0F}', '\u{1F602}', '\u{1F389}'] as const;

const REACTION_FAILED_TEXT = 'Reaksiya saqlanmadi. ';

export interface ReactionRowProps {
  readonly reactions: readonly ReactionSummary[];
  readonly disabled: boolean;
  readonly onToggle: (emoji: string) => void;
}

export function ReactionRow({ reactions, disabled, onToggle }: ReactionRowProps) {
  return (
    <div className="reaction-row">
      {reactions.map((reaction) => (
        <button
          key={reaction.emoji}
          type="button"
          className={reaction.reacted ? 'reaction-chip reacted' : 'reaction-chip'}
          aria-pressed={reaction.reacted}
          aria-label={`${reaction.emoji} reaksiyasi, ${String(reaction.count)} kishi`}
          // Unavailable, not disabled, while a reaction is sent: the pressed chip keeps the focus.
          aria-disabled={disabled ? true : undefined}
          onClick={() => {
            if (!disabled) onToggle(reaction.emoji);
          }}
        >
          {reaction.emoji} <strong>{reaction.count}</strong>
        </button>
      ))}
      <ReactionPicker chip disabled={disabled} onSelect={onToggle} />
    </div>
  );
}

export interface ReactionErrorProps {
  readonly text: string;
  readonly onRetry: () => void;
  readonly onDismiss: () => void;
}

export function ReactionError({ text, onRetry, onDismiss }: ReactionErrorProps) {
  return (
    <div className="message-reaction-error" role="alert">
      <span>
        {REACTION_FAILED_TEXT}
        {text}
      </span>
      <button type="button" className="message-reaction-retry" onClick={onRetry}>
        Qayta urinish
      </button>
      <button
        type="button"
        className="message-reaction-dismiss"
        aria-label="Reaksiya xatosini yopish"
        onClick={onDismiss}
      >
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
