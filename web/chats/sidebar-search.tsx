// The sidebar's search field and the quick filters under it.
import { Search, X } from 'lucide-react';
import { useRef } from 'react';
import { CONVERSATION_SEARCH_MAX_LENGTH } from '../service/types';
import { IconButton } from '../kit';
import { focusTarget, useFocusTarget } from '../kit/workspace-actions';
import { useWorkspaceStore } from '../kit/workspace-store';
import { filterLabel, QUICK_FILTERS, showsFilterChip } from './conversation-list-model';
import { SIDEBAR_TEXTS } from './sidebar-texts';

export function focusSearch(): void {
  focusTarget('chat-search');
}

export function SidebarSearch() {
  const search = useWorkspaceStore((state) => state.search);
  const setSearch = useWorkspaceStore((state) => state.setSearch);
  const inputRef = useRef<HTMLInputElement>(null);
  useFocusTarget('chat-search', inputRef);
  return (
    <div className="sidebar-search">
      <Search size={16} aria-hidden="true" />
      <input
        ref={inputRef}
        type="search"
        value={search}
        maxLength={CONVERSATION_SEARCH_MAX_LENGTH}
        placeholder={SIDEBAR_TEXTS.search}
        aria-label={SIDEBAR_TEXTS.search}
        onChange={(event) => {
          setSearch(event.target.value);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            setSearch('');
          }
        }}
      />
      {search !== '' && (
        <IconButton
          size="sm"
          label={SIDEBAR_TEXTS.clearSearch}
          title={SIDEBAR_TEXTS.clearSearchTip}
          onClick={() => {
            setSearch('');
            inputRef.current?.focus();
          }}
        >
          <X size={14} aria-hidden="true" />
        </IconButton>
      )}
    </div>
  );
}

export function QuickFilters() {
  const filter = useWorkspaceStore((state) => state.filter);
  const setFilter = useWorkspaceStore((state) => state.setFilter);
  return (
    <div className="sidebar-filters">
      <div className="sidebar-quick-filters" role="group" aria-label={SIDEBAR_TEXTS.quickFilters}>
        {QUICK_FILTERS.map((entry) => (
          <button
            key={entry.value}
            type="button"
            className="sidebar-quick-filter"
            aria-pressed={filter === entry.value}
            onClick={() => {
              setFilter(entry.value);
            }}
          >
            {entry.label}
          </button>
        ))}
      </div>
      {showsFilterChip(filter) && (
        <button
          type="button"
          className="sidebar-active-filter"
          aria-label={SIDEBAR_TEXTS.clearFilter}
          onClick={() => {
            setFilter('all');
          }}
        >
          {filterLabel(filter)} ×
        </button>
      )}
    </div>
  );
}
