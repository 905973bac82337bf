import { useId, useState } from 'react';
import { EMOJI_CATEGORIES, emojiLabel, searchEmoji, type EmojiEntry } from './emoji-categories';
import { readRecentEmoji, rememberRecentEmoji } from './recent-emoji';

const SEARCH_PLACEHOLDER = 'Qidirish';
const SEARCH_LABEL = 'Emoji qidirish';
const NOTHING_FOUND_TEXT = 'Emoji topilmadi';
const RECENT_TITLE = "So'nggi";

export interface EmojiPickerPanelProps {
  readonly heading: string;
  readonly onSelect: (emoji: string) => void;
}

function EmojiGrid({
  entries,
  onPick,
}: {
  readonly entries: readonly EmojiEntry[];
  readonly onPick: (emoji: string) => void;
}) {
  return (
    <div className="chat-emoji-grid">
      {entries.map((entry) => (
        <button
          key={entry.emoji}
          type="button"
          className="chat-emoji-option"
          aria-label={entry.label}
          title={entry.label}
          onClick={() => {
            onPick(entry.emoji);
          }}
        >
          {entry.emoji}
        </button>
      ))}
    </div>
  );
}

function EmojiSection({
  title,
  entries,
  onPick,
}: {
  readonly title: string;
  readonly entries: readonly EmojiEntry[];
  readonly onPick: (emoji: string) => void;
}) {
  const headingId = useId();
  return (
    <section className="chat-emoji-section" aria-labelledby={headingId}>
      <h3 id={headingId} className="chat-emoji-section-title">
        {title}
      </h3>
      <EmojiGrid entries={entries} onPick={onPick} />
    </section>
  );
}

export function EmojiPickerPanel({ heading, onSelect }: EmojiPickerPanelProps) {
  // Read once when the panel is shown; a pick writes the list that was read then.
  const [recent] = useState(readRecentEmoji);
  const [search, setSearch] = useState('');
  const headingId = useId();

  const pick = (emoji: string) => {
    rememberRecentEmoji(emoji, recent);
    onSelect(emoji);
  };

  const wanted = search.trim();
  const found = wanted === '' ? [] : searchEmoji(wanted);
  const recentEntries = recent.map((emoji) => ({ emoji, label: emojiLabel(emoji) ?? emoji }));

  return (
    <div className="chat-emoji-panel" aria-labelledby={headingId}>
      <h2 id={headingId} className="chat-emoji-heading">
        {heading}
      </h2>
      <input
        type="search"
        className="chat-emoji-search"
        placeholder={SEARCH_PLACEHOLDER}
        aria-label={SEARCH_LABEL}
        value={search}
        onChange={(event) => {
          setSearch(event.target.value);
        }}
      />
      <div className="chat-emoji-scroll">
        {wanted !== '' ? (
          found.length > 0 ? (
            <EmojiGrid entries={found} onPick={pick} />
          ) : (
            <p className="chat-emoji-empty" role="status">
              {NOTHING_FOUND_TEXT}
            </p>
          )
        ) : (
          <>
            {recentEntries.length > 0 && (
              <EmojiSection title={RECENT_TITLE} entries={recentEntries} onPick={pick} />
            )}
            {EMOJI_CATEGORIES.map((category) => (
              <EmojiSection
                key={category.title}
                title={category.title}
                entries={category.emoji}
                onPick={pick}
              />
            ))}
          </>
        )}
      </div>
    </div>
  );
}
