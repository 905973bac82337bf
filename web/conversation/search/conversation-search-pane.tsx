// The search over one conversation's messages beside the timeline; a hit jumps the timeline.
import { useInfiniteQuery } from '@tanstack/react-query';
import { Search, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Virtuoso } from 'react-virtuoso';
import { errorMessage } from '../../service/api-error';
import type { MessageSearchScope } from '../../service/query-keys';
import type { Message } from '../../service/types';
import { IconButton, joinClassNames, useSettledValue } from '../../kit';
import { HighlightedText } from './highlighted-text';
import {
  hitTime,
  paneSenderName,
  SEARCH_MIN_UNITS,
  SEARCH_SETTLE_MS,
  searchHits,
  searchQueryOptions,
} from './search-query';
import './search.css';

export const SEARCH_PANE_NAME = 'Suhbatdagi xabarlarni qidirish';
export const SEARCH_TITLE = 'Suhbatda qidirish';
export const CLOSE_SEARCH_LABEL = 'Qidirishni yopish';
export const CLOSE_TOOLTIP = 'Yopish (Esc)';
export const SEARCH_INPUT_LABEL = 'Xabar matnini qidirish';
export const SCOPE_GROUP_LABEL = 'Qidiruv doirasi';
export const TOO_SHORT_TEXT = 'Kamida 2 ta belgi kiriting.';
export const SEARCHING_TEXT = 'Qidirilmoqda…';
export const RETRY_TEXT = 'Qayta urinish';
export const NO_HIT_YET_TEXT = "Hozirgi qismda natija yo'q. Eski xabarlarni tekshiring.";
export const NO_HIT_TEXT = 'Xabar topilmadi.';
export const OLDER_TEXT = 'Eski xabarlarni qidirish';
const BODYLESS_TEXT = 'Xabar';

const SCOPES: readonly { readonly value: MessageSearchScope; readonly label: string }[] = [
  { value: 'all', label: 'Barchasi' },
  { value: 'media', label: 'Media bilan' },
];

export interface ConversationSearchPaneProps {
  readonly conversationId: string;
  readonly onClose: () => void;
  readonly onJump: (messageId: string) => void;
}

export function ConversationSearchPane({
  conversationId,
  onClose,
  onJump,
}: ConversationSearchPaneProps) {
  const [raw, setRaw] = useState('');
  const [scope, setScope] = useState<MessageSearchScope>('all');
  const trimmed = raw.trim();
  const query = useSettledValue(trimmed, SEARCH_SETTLE_MS);
  const typing = trimmed !== query;
  const search = useInfiniteQuery(searchQueryOptions(conversationId, query, scope));
  const inputRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    inputRef.current?.focus();
  }, []);

  const longEnough = trimmed.length >= SEARCH_MIN_UNITS;
  const searching = longEnough && (typing || search.isPending);
  const hits = searchHits(search.data);
  const showData = !typing && search.data !== undefined && longEnough;
  const fetchOlder = () => {
    if (search.hasNextPage && !search.isFetchingNextPage) void search.fetchNextPage();
  };

  return (
    <aside
      className="conversation-side-pane conversation-search-pane"
      aria-label={SEARCH_PANE_NAME}
      onKeyDown={(event) => {
        if (event.key !== 'Escape') return;
        event.preventDefault();
        event.stopPropagation();
        onClose();
      }}
    >
      <header className="conversation-search-heading">
        <h2>{SEARCH_TITLE}</h2>
        <IconButton label={CLOSE_SEARCH_LABEL} tooltip={CLOSE_TOOLTIP} onClick={onClose}>
          <X size={18} aria-hidden="true" />
        </IconButton>
      </header>
      <label className="conversation-search-field">
        <Search size={16} aria-hidden="true" />
        <input
          ref={inputRef}
          type="search"
          value={raw}
          placeholder={SEARCH_INPUT_LABEL}
          aria-label={SEARCH_INPUT_LABEL}
          onChange={(event) => {
            setRaw(event.target.value);
          }}
        />
      </label>
      <div className="conversation-search-filters" role="group" aria-label={SCOPE_GROUP_LABEL}>
        {SCOPES.map((option) => (
          <button
            key={option.value}
            type="button"
            className={joinClassNames(scope === option.value && 'active')}
            aria-pressed={scope === option.value}
            onClick={() => {
              setScope(option.value);
            }}
          >
            {option.label}
          </button>
        ))}
      </div>
      <div className="conversation-search-results">
        {!longEnough && <p className="conversation-search-state">{TOO_SHORT_TEXT}</p>}
        {searching && (
          <p className="conversation-search-state" role="status">
            {SEARCHING_TEXT}
          </p>
        )}
        {longEnough && !typing && search.isError && (
          <div className="conversation-search-error" role="alert">
            <span>{errorMessage(search.error)}</span>
            <button
              type="button"
              onClick={() => {
                void search.refetch();
              }}
            >
              {RETRY_TEXT}
            </button>
          </div>
        )}
        {showData && hits.length === 0 && (
          <p className="conversation-search-state">
            {search.hasNextPage ? NO_HIT_YET_TEXT : NO_HIT_TEXT}
          </p>
        )}
        {showData && hits.length > 0 && (
          <Virtuoso
            className="conversation-search-list"
            data={hits}
            computeItemKey={(_, message) => message.id}
            endReached={fetchOlder}
            itemContent={(_, message) => (
              <SearchHit message={message} query={query} onJump={onJump} />
            )}
          />
        )}
      </div>
      {showData && (
        <footer className="conversation-search-footer">
          <span>
            {hits.length} ta natija · {search.data.pages.length} qism
          </span>
          {search.hasNextPage && (
            <button type="button" disabled={search.isFetchingNextPage} onClick={fetchOlder}>
              {search.isFetchingNextPage ? SEARCHING_TEXT : OLDER_TEXT}
            </button>
          )}
        </footer>
      )}
    </aside>
  );
}

function SearchHit({
  message,
  query,
  onJump,
}: {
  readonly message: Message;
  readonly query: string;
  readonly onJump: (messageId: string) => void;
}) {
  const body = message.body !== null && message.body !== '' ? message.body : BODYLESS_TEXT;
  return (
    <button
      type="button"
      className="conversation-search-hit"
      onClick={() => {
        onJump(message.id);
      }}
    >
      <span className="conversation-search-hit-meta">
        <strong>{paneSenderName(message)}</strong>
        <time dateTime={message.createdAt}>{hitTime(message.createdAt)}</time>
      </span>
      <span className="conversation-search-hit-body">
        <HighlightedText text={body} query={query} />
      </span>
    </button>
  );
}
