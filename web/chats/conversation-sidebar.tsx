import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { useMutation } from '@tanstack/react-query';
import { ListFilter, MoreHorizontal, Search, SquarePen, X } from 'lucide-react';
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
} from 'react';
import { Virtuoso, type ContextProp, type ItemProps, type VirtuosoHandle } from 'react-virtuoso';
import { toast } from 'sonner';
import { composerStoreFor } from '../composer';
import { ConversationSurface } from '../conversation';
import { errorMessage } from '../service/api-error';
import { openSavedConversation } from '../service/endpoints';
import { useSessionStore } from '../service/session-store';
import {
  CONVERSATION_SEARCH_MAX_LENGTH,
  type Conversation,
  type ConversationFilter,
} from '../service/types';
import { Button, IconButton } from '../shell/kit';
import { focusTarget, useFocusTarget } from '../shell/workspace-actions';
import { useWorkspaceStore, workspaceStore } from '../shell/workspace-store';
import { ConversationContextMenu } from './conversation-context-menu';
import {
  CHAT_FILTERS,
  conversationSections,
  filterLabel,
  listRows,
  QUICK_FILTERS,
  SECTION_LABELS,
  showsFilterChip,
  type ListRow,
  type SectionId,
} from './conversation-list-model';
import { ConversationRow, openRowContextMenu, type MenuRequest } from './conversation-row';
import { subscribeDraftPreviews } from './draft-previews';
import { useAltNavigation } from './use-alt-navigation';
import { useConversationList } from './use-conversation-list';
import { useListPageWindow } from './use-list-page-window';
import './chats.css';

export const SIDEBAR_TEXTS = {
  title: 'Chat',
  options: 'Chat tanlovlari',
  searchItem: 'Suhbatlarni qidirish',
  saved: 'Saqlangan xabarlar',
  requests: "So'rovlar",
  archive: 'Arxiv',
  communities: 'Hamjamiyatlar',
  filterMenu: 'Suhbatlarni filtrlash',
  newConversation: 'Yangi suhbat',
  search: 'Suhbatlarni qidirish',
  clearSearch: 'Qidiruvni tozalash',
  clearSearchTip: 'Qidiruvni tozalash (Esc)',
  quickFilters: 'Tezkor suhbat filtrlari',
  clearFilter: 'Suhbat filtrini tozalash',
  listRegion: "Suhbatlar ro'yxati",
  loadFailed: "Suhbatlarni yuklab bo'lmadi.",
  reload: 'Suhbatlarni qayta yuklash',
  pageFailed: 'Qolgan suhbatlar yuklanmadi. Yuklangan suhbatlar saqlandi.',
  reloadRest: 'Qolgan suhbatlarni qayta yuklash',
  refetchFailed: "Suhbatlar yangilanmadi. Oxirgi ma'lumotlar ko'rsatilmoqda.",
  searching: 'Qidirilmoqda…',
  foundSuffix: ' ta suhbat topildi.',
  notFoundSuffix: ' uchun suhbat topilmadi.',
  allRead: "Barcha xabarlarni o'qib bo'ldingiz.",
  empty: "Bu yerda hozircha suhbat yo'q.",
  allChats: 'Barcha suhbatlar',
  startNew: 'Yangi suhbat boshlash',
  paging: 'Suhbatlar yuklanmoqda…',
  moreResults: 'Yana natijalarni yuklash',
  moreChats: 'Yana suhbatlarni yuklash',
} as const;

const SKELETON_ROWS = 8;

function focusSearch(): void {
  focusTarget('chat-search');
}

/**
 * The filter menu's choices. Only this part reads the filter, and only while the menu is open, so
 * that a filter change does not render the heading's menus again.
 */
function FilterMenuChoices() {
  const filter = useWorkspaceStore((state) => state.filter);
  const setFilter = useWorkspaceStore((state) => state.setFilter);
  return (
    <DropdownMenu.RadioGroup
      value={filter}
      onValueChange={(value) => {
        const entry = CHAT_FILTERS.find((candidate) => candidate.value === value);
        if (entry !== undefined) setFilter(entry.value);
      }}
    >
      {CHAT_FILTERS.map((entry) => (
        <DropdownMenu.RadioItem
          key={entry.value}
          value={entry.value}
          className="conversation-menu-item"
        >
          {entry.label}
        </DropdownMenu.RadioItem>
      ))}
    </DropdownMenu.RadioGroup>
  );
}

function SidebarHeading() {
  const setFilter = useWorkspaceStore((state) => state.setFilter);
  const setNewOpen = useWorkspaceStore((state) => state.setNewConversationOpen);
  const saved = useMutation({
    mutationFn: openSavedConversation,
    onSuccess: (conversation) => {
      workspaceStore.getState().selectConversation(conversation.id);
    },
    onError: (failure) => {
      toast.error(errorMessage(failure));
    },
  });
  return (
    <div className="sidebar-heading">
      <h1 className="sidebar-title">{SIDEBAR_TEXTS.title}</h1>
      <div className="sidebar-heading-actions">
        <DropdownMenu.Root modal={false}>
          <DropdownMenu.Trigger asChild>
            <IconButton label={SIDEBAR_TEXTS.options}>
              <MoreHorizontal size={18} aria-hidden="true" />
            </IconButton>
          </DropdownMenu.Trigger>
          <DropdownMenu.Portal>
            <DropdownMenu.Content className="conversation-context-menu" side="bottom" align="end">
              <DropdownMenu.Item
                className="conversation-menu-item"
                onSelect={() => {
                  window.requestAnimationFrame(focusSearch);
                }}
              >
                {SIDEBAR_TEXTS.searchItem}
              </DropdownMenu.Item>
              <DropdownMenu.Item
                className="conversation-menu-item"
                disabled={saved.isPending}
                onSelect={() => {
                  saved.mutate();
                }}
              >
                {SIDEBAR_TEXTS.saved}
              </DropdownMenu.Item>
              <DropdownMenu.Item
                className="conversation-menu-item"
                onSelect={() => {
                  setFilter('requests');
                }}
              >
                {SIDEBAR_TEXTS.requests}
              </DropdownMenu.Item>
              <DropdownMenu.Item
                className="conversation-menu-item"
                onSelect={() => {
                  setFilter('archived');
                }}
              >
                {SIDEBAR_TEXTS.archive}
              </DropdownMenu.Item>
              <DropdownMenu.Item
                className="conversation-menu-item"
                onSelect={() => {
                  setNewOpen(true);
                }}
              >
                {SIDEBAR_TEXTS.communities}
              </DropdownMenu.Item>
            </DropdownMenu.Content>
          </DropdownMenu.Portal>
        </DropdownMenu.Root>
        <DropdownMenu.Root modal={false}>
          <DropdownMenu.Trigger asChild>
            <IconButton label={SIDEBAR_TEXTS.filterMenu}>
              <ListFilter size={18} aria-hidden="true" />
            </IconButton>
          </DropdownMenu.Trigger>
          <DropdownMenu.Portal>
            <DropdownMenu.Content className="conversation-context-menu" side="bottom" align="end">
              <FilterMenuChoices />
            </DropdownMenu.Content>
          </DropdownMenu.Portal>
        </DropdownMenu.Root>
        <IconButton
          label={SIDEBAR_TEXTS.newConversation}
          onClick={() => {
            setNewOpen(true);
          }}
        >
          <SquarePen size={18} aria-hidden="true" />
        </IconButton>
      </div>
    </div>
  );
}

function SidebarSearch() {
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

function QuickFilters() {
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

interface Rows {
  readonly items: readonly Conversation[];
  readonly rows: readonly ListRow[];
}

const NO_ROWS: Rows = { items: [], rows: [] };
// A list served from the cache comes back as the same data object: its rows are kept with it, so
// that going back to a filter does not walk thousands of conversations again within the frame.
const rowsByData = new WeakMap<object, Rows & { readonly shape: string }>();

function cachedRows(
  data: { readonly pages: readonly { readonly items: readonly Conversation[] }[] } | undefined,
  filter: ConversationFilter,
  search: string,
  collapsed: ReadonlySet<SectionId>,
): Rows {
  if (data === undefined) return NO_ROWS;
  const shape = `${filter}|${String(search.trim() !== '')}|${[...collapsed].sort().join(',')}`;
  const kept = rowsByData.get(data);
  if (kept?.shape === shape) return kept;
  const items = kept?.items ?? data.pages.flatMap((page) => page.items);
  const rows = listRows(conversationSections(items, filter, search), collapsed);
  rowsByData.set(data, { shape, items, rows });
  return { items, rows };
}

function rowKey(_index: number, row: ListRow): string {
  return row.key;
}

interface ListContext {
  readonly onMenu: (request: MenuRequest) => void;
}

// A conversation's list item is its row's shell, so each row mounts no wrapper of its own.
function ListItem({
  item,
  context,
  children,
  ...rest
}: ItemProps<ListRow> & ContextProp<ListContext>) {
  if (item.kind !== 'conversation') return <div {...rest}>{children}</div>;
  return (
    <div
      {...rest}
      className="conversation-row-shell"
      onContextMenu={(event) => {
        openRowContextMenu(event, item.conversation, context.onMenu);
      }}
    >
      {children}
    </div>
  );
}

const LIST_COMPONENTS = { Item: ListItem };

function toggleIn(collapsed: ReadonlySet<SectionId>, section: SectionId): ReadonlySet<SectionId> {
  const next = new Set(collapsed);
  if (next.has(section)) next.delete(section);
  else next.add(section);
  return next;
}

function selectConversation(conversation: Conversation): void {
  workspaceStore.getState().selectConversation(conversation.id);
}

function ConversationListSkeleton() {
  return (
    <div className="conversation-list-skeleton" aria-hidden="true">
      {Array.from({ length: SKELETON_ROWS }, (_, index) => (
        <div key={index} className="conversation-skeleton-row" />
      ))}
    </div>
  );
}

function ConversationList({ onMenu }: { readonly onMenu: (request: MenuRequest) => void }) {
  const filter = useWorkspaceStore((state) => state.filter);
  const search = useWorkspaceStore((state) => state.search);
  const selectedId = useWorkspaceStore((state) => state.conversationId);
  const setFilter = useWorkspaceStore((state) => state.setFilter);
  const setSearch = useWorkspaceStore((state) => state.setSearch);
  const setNewOpen = useWorkspaceStore((state) => state.setNewConversationOpen);
  const { query, queryKey, settled } = useConversationList(filter, search);
  const [collapsed, setCollapsed] = useState<ReadonlySet<SectionId>>(new Set());
  const regionRef = useRef<HTMLDivElement>(null);
  const virtuoso = useRef<VirtuosoHandle>(null);
  const searching = search.trim() !== '';

  const { items, rows } = useMemo(
    () => (settled ? cachedRows(query.data, filter, search, collapsed) : NO_ROWS),
    [query.data, settled, filter, search, collapsed],
  );

  useAltNavigation(rows, (conversation) => {
    workspaceStore.getState().selectConversation(conversation.id);
    const index = rows.findIndex(
      (row) => row.kind === 'conversation' && row.conversation.id === conversation.id,
    );
    if (index >= 0) virtuoso.current?.scrollIntoView({ index });
  });

  const focusBeforeRetry = () => {
    if (searching) focusSearch();
    else regionRef.current?.focus();
  };
  const failed = query.isError && settled;
  const hasData = query.data !== undefined;
  const pageFailed = failed && hasData && query.isFetchNextPageError;
  let failure: { text: string; button: string; retry: () => void } | null = null;
  if (failed && !hasData) {
    failure = {
      text: SIDEBAR_TEXTS.loadFailed,
      button: SIDEBAR_TEXTS.reload,
      retry: () => void query.refetch(),
    };
  } else if (pageFailed) {
    failure = {
      text: SIDEBAR_TEXTS.pageFailed,
      button: SIDEBAR_TEXTS.reloadRest,
      retry: () => void query.fetchNextPage(),
    };
  } else if (failed) {
    failure = {
      text: SIDEBAR_TEXTS.refetchFailed,
      button: SIDEBAR_TEXTS.reload,
      retry: () => void query.refetch(),
    };
  }

  const firstLoading = query.isPending;
  let status: string | null = null;
  if (searching && failure === null) {
    status =
      !settled || firstLoading
        ? SIDEBAR_TEXTS.searching
        : `${String(items.length)}${query.hasNextPage ? '+' : ''}${SIDEBAR_TEXTS.foundSuffix}`;
  }
  const empty = hasData && !failed && settled && items.length === 0;
  const toAll = searching || filter !== 'all';

  // The list's callbacks keep their identity across a filter change, so the list does not pass a
  // new row renderer through its internals as well as new data.
  const renderRow = useCallback(
    (_index: number, row: ListRow) =>
      row.kind === 'heading' ? (
        <button
          type="button"
          className="conversation-section-toggle"
          aria-expanded={!row.collapsed}
          onClick={() => {
            setCollapsed((current) => toggleIn(current, row.section));
          }}
        >
          {SECTION_LABELS[row.section]}
        </button>
      ) : (
        <ConversationRow
          conversation={row.conversation}
          selected={row.conversation.id === selectedId}
          onSelect={selectConversation}
          onMenu={onMenu}
        />
      ),
    [selectedId, onMenu],
  );
  const listContext = useMemo<ListContext>(() => ({ onMenu }), [onMenu]);
  const fetchMore = useRef<() => void>(() => undefined);
  useLayoutEffect(() => {
    fetchMore.current = () => {
      if (query.hasNextPage && !query.isFetching && !query.isError && !searching) {
        void query.fetchNextPage();
      }
    };
  });
  const endReached = useCallback(() => {
    fetchMore.current();
  }, []);
  const rangeChanged = useListPageWindow({
    queryKey,
    data: query.data,
    rows,
    enabled: settled && !searching,
  });

  return (
    <div
      ref={regionRef}
      className="conversation-list"
      role="region"
      aria-label={SIDEBAR_TEXTS.listRegion}
      tabIndex={-1}
    >
      {firstLoading && !searching && <ConversationListSkeleton />}
      {failure !== null && (
        <div className="conversation-list-alert" role="alert">
          <p>{failure.text}</p>
          <Button
            variant="secondary"
            onClick={() => {
              focusBeforeRetry();
              failure.retry();
            }}
          >
            {failure.button}
          </Button>
        </div>
      )}
      {status !== null && (
        <p
          className="conversation-list-status"
          role="status"
          aria-busy={status === SIDEBAR_TEXTS.searching}
        >
          {status}
        </p>
      )}
      {empty && (
        <div className="conversation-list-empty">
          <p role="status">
            {searching
              ? `“${search.trim()}”${SIDEBAR_TEXTS.notFoundSuffix}`
              : filter === 'unread'
                ? SIDEBAR_TEXTS.allRead
                : SIDEBAR_TEXTS.empty}
          </p>
          <Button
            variant="secondary"
            onClick={() => {
              if (toAll) {
                setSearch('');
                setFilter('all');
                focusSearch();
              } else {
                setNewOpen(true);
              }
            }}
          >
            {toAll ? SIDEBAR_TEXTS.allChats : SIDEBAR_TEXTS.startNew}
          </Button>
        </div>
      )}
      {rows.length > 0 && (
        <Virtuoso
          ref={virtuoso}
          className="conversation-list-virtuoso"
          data={rows}
          computeItemKey={rowKey}
          components={LIST_COMPONENTS}
          context={listContext}
          itemContent={renderRow}
          endReached={endReached}
          rangeChanged={rangeChanged}
        />
      )}
      {query.hasNextPage && settled && !query.isError && (
        <div className="inbox-pagination">
          <Button
            variant="secondary"
            disabled={query.isFetching}
            onClick={() => {
              focusBeforeRetry();
              void query.fetchNextPage();
            }}
          >
            {query.isFetchingNextPage
              ? SIDEBAR_TEXTS.paging
              : searching
                ? SIDEBAR_TEXTS.moreResults
                : SIDEBAR_TEXTS.moreChats}
          </Button>
        </div>
      )}
    </div>
  );
}

/** The left column of the messages page: heading, search, filters and the conversation list. */
export function ConversationSidebar() {
  const sidebarWidth = useWorkspaceStore((state) => state.sidebarWidth);
  const viewerId = useSessionStore((state) => state.viewer?.id ?? null);
  const [menu, setMenu] = useState<(MenuRequest & { readonly serial: number }) | null>(null);
  const serial = useRef(0);
  const openMenu = useCallback((request: MenuRequest) => {
    serial.current += 1;
    setMenu({ ...request, serial: serial.current });
  }, []);

  useEffect(
    () => (viewerId === null ? undefined : subscribeDraftPreviews(composerStoreFor(viewerId))),
    [viewerId],
  );

  const widthStyle = { '--sidebar-width': `${String(sidebarWidth)}px` } as CSSProperties;
  return (
    <ConversationSurface
      surface="list"
      id="conversation-sidebar"
      className="conversation-sidebar"
      style={widthStyle}
    >
      <SidebarHeading />
      <SidebarSearch />
      <QuickFilters />
      <ConversationList onMenu={openMenu} />
      {menu !== null && (
        <ConversationContextMenu
          key={menu.serial}
          request={menu}
          onClosed={() => {
            setMenu(null);
          }}
        />
      )}
    </ConversationSurface>
  );
}
