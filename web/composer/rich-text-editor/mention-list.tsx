// The people suggested for an "@name": a listbox under the caret's block.
import type { MentionCandidate, MentionSearch } from './use-mention-search';

export const MENTION_LIST_LABEL = 'Eslatish uchun odamlar';
export const MENTION_LOADING_TEXT = 'Odamlar qidirilmoqda…';
export const MENTION_FAILED_TEXT = "Odamlarni yuklab bo'lmadi.";
export const MENTION_EMPTY_TEXT = 'Hech kim topilmadi.';

export const mentionOptionId = (listId: string, index: number) => `${listId}-option-${index}`;

interface MentionListProps {
  readonly id: string;
  readonly search: MentionSearch;
  readonly selected: number;
  readonly onPick: (candidate: MentionCandidate) => void;
}

export function MentionList({ id, search, selected, onPick }: MentionListProps) {
  if (search.phase === 'hidden') return null;
  const status =
    search.phase === 'loading'
      ? MENTION_LOADING_TEXT
      : search.phase === 'failed'
        ? MENTION_FAILED_TEXT
        : search.candidates.length === 0
          ? MENTION_EMPTY_TEXT
          : null;
  return (
    <div id={id} className="rich-editor-mentions" role="listbox" aria-label={MENTION_LIST_LABEL}>
      {status !== null || search.phase !== 'ready' ? (
        <div
          className="rich-editor-mentions-status"
          role="option"
          aria-selected={false}
          aria-disabled
        >
          {status}
        </div>
      ) : (
        search.candidates.map((candidate, index) => (
          <div
            key={candidate.id}
            id={mentionOptionId(id, index)}
            role="option"
            aria-selected={index === selected}
            className={index === selected ? 'selected' : undefined}
            onMouseDown={(event) => {
              // Focus stays in the text.
              event.preventDefault();
            }}
            onClick={() => {
              onPick(candidate);
            }}
          >
            <strong>{candidate.displayName}</strong>
            <span className="rich-editor-mentions-username">@{candidate.username}</span>
          </div>
        ))
      )}
    </div>
  );
}
