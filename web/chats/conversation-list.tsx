// The sidebar's conversation list: sections, paging, search results and their failures.
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Virtuoso, type ContextProp, type ItemProps, type VirtuosoHandle } from 'react-virtuoso';
import type { Conversation, ConversationFilter } from '../service/types';
import { Button, RenderTiming } from '../kit';
import { useWorkspaceStore, workspaceStore } from '../kit/workspace-store';
import {
  conversationSections,
  listRows,
  SECTION_LABELS,
  type ListRow,
  type SectionId,
} from './conversation-list-model';
import { ConversationRow, openRowContextMenu, type MenuRequest } from './conversation-row';
import { focusSearch } from './sidebar-search';
import { SIDEBAR_TEXTS } from './sidebar-texts';
import { useAltNavigation } from './use-alt-navigation';
import { useConversationList } from './use-conversation-list';
import { useListPageWindow } from './use-list-page-window';

const SKELETON_ROWS = 8;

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

export function ConversationList({ onMenu }: { readonly onMenu: (request: MenuRequest) => void }) {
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
        <RenderTiming id="chat-list">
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
        </RenderTiming>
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
