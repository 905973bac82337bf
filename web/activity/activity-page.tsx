import { useInfiniteQuery } from '@tanstack/react-query';
import { Bell, CheckCheck, LoaderCircle } from 'lucide-react';
import { useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { Virtuoso, type VirtuosoHandle } from 'react-virtuoso';
import { toast } from 'sonner';
import { activityListQuery } from '../service/list-queries';
import type { Notification } from '../service/types';
import { Avatar } from '../kit/avatars';
import { Button, EmptyState, PageHeader, useLocalDay } from '../kit';
import { selectConversation, setRail } from '../kit/workspace-store';
import {
  ACTIVITY_FILTERS,
  activityDayGroups,
  activityKind,
  activityListRows,
  activityRelativeTime,
  chatLinkConversation,
  filterActivity,
  type ActivityFilter,
  type ActivityListRow,
} from './activity-model';
import { useMarkActivityRead } from './use-mark-activity-read';
import './activity.css';

export const ACTIVITY_TEXTS = {
  title: 'Faollik',
  newCount: ' ta yangi bildirishnoma',
  quiet: 'Xabarlar, reaksiyalar va muhim yangiliklar',
  markAll: "Hammasini o'qildi qilish",
  filters: 'Faollik filtri',
  loading: 'Faollik yuklanmoqda…',
  failed: 'Faollik yuklanmadi',
  retry: 'Qayta urinish',
  emptyAll: 'Hammasi tinch',
  emptyFiltered: "Bu bo'limda hech narsa yo'q",
  notAmongLoaded: "Yuklanganlar orasida yo'q. Pastdan yana yuklab ko'ring.",
  waiting: "Yangi bildirishnoma kelganda shu yerda ko'rinadi.",
  more: "Yana ko'rsatish",
  mobileOnly: 'Bu bildirishnomani mobil Tavlo ilovasida oching.',
  staysUnread: "O'qilmagan holati saqlanadi.",
  fallbackActor: 'Tavlo',
} as const;

// Rows drawn above and below the visible part, so scrolling and Tab find the next ones ready.
const DRAWN_BEYOND_VIEW_PX = 600;
// How long Tab waits for the list to draw the notification it scrolled to: by time, not frames,
// since a busy or throttled page draws few frames a second, and generously, since a later key
// press wins anyway.
const FOCUS_WAIT_MS = 10_000;
// A notification's line as drawn; the list starts from it instead of drawing one to measure.
const ROW_HEIGHT_PX = 72;

interface ActivityRowProps {
  readonly item: Notification;
  readonly onOpen: (item: Notification) => void;
}

export function ActivityRow({ item, onOpen }: ActivityRowProps) {
  const kind = activityKind(item.type);
  const name = item.actor?.displayName ?? ACTIVITY_TEXTS.fallbackActor;
  return (
    <button
      type="button"
      className="activity-row"
      data-unread={item.isRead ? undefined : ''}
      onClick={() => {
        onOpen(item);
      }}
    >
      <span className="activity-row-avatar">
        <Avatar src={item.actor?.avatarUrl ?? null} name={name} size="sm" />
        <kind.Icon className="activity-row-kind" size={10} strokeWidth={2.5} aria-hidden="true" />
        <span className="visually-hidden">{kind.label}</span>
      </span>
      <span className="activity-row-copy">
        <strong>{item.title}</strong>
        <span className="activity-row-body">{item.body}</span>
      </span>
      <span className="activity-row-time">
        {activityRelativeTime(item.createdAt)}
        {item.groupCount > 1 ? (
          <span className="activity-row-group">{`+${String(item.groupCount - 1)}`}</span>
        ) : null}
      </span>
    </button>
  );
}

/** The index of the next notification line from `index` in `direction`, past day headings. */
function nextItemIndex(
  rows: readonly ActivityListRow[],
  index: number,
  direction: 1 | -1,
): number | null {
  for (let next = index + direction; next >= 0 && next < rows.length; next += direction) {
    if (rows[next]?.kind === 'item') return next;
  }
  return null;
}

const drawnRow = (list: HTMLElement | null, index: number) =>
  list?.querySelector<HTMLElement>(`[data-index="${String(index)}"] .activity-row`) ?? null;

/** The viewer's activity notifications, newest first, by day, with filters and marking read. */
export default function ActivityPage() {
  const [filter, setFilter] = useState<ActivityFilter>('all');
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const virtuoso = useRef<VirtuosoHandle>(null);
  const moveCount = useRef(0);
  const activity = useInfiniteQuery(activityListQuery());
  const markRead = useMarkActivityRead();
  const unreadTotal = activity.data?.pages[0]?.unreadCount ?? 0;
  const pages = activity.data?.pages;
  // The headings move with the day while the page stays open ("Bugun" becomes "Kecha").
  const today = useLocalDay();
  const rows = useMemo(() => {
    const items = pages?.flatMap((page) => page.items) ?? [];
    return activityListRows(activityDayGroups(filterActivity(items, filter), today));
  }, [pages, filter, today]);

  const open = (item: Notification) => {
    const conversationId = chatLinkConversation(item.deepLink);
    if (conversationId !== null) {
      selectConversation(conversationId);
      setRail('messages');
      if (!item.isRead) markRead.mutate([item.id]);
      return;
    }
    if (item.deepLink !== null) {
      toast.info(ACTIVITY_TEXTS.mobileOnly, { description: ACTIVITY_TEXTS.staysUnread });
      return;
    }
    if (!item.isRead) markRead.mutate([item.id]);
  };

  // Only the lines near the view are drawn: Tab from the last drawn notification would leave the
  // list while more are loaded, so the next one is brought into the drawn range and focused.
  const onListKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
    const target = event.target;
    if (!(target instanceof HTMLElement) || !target.classList.contains('activity-row')) return;
    const line = target.closest('[data-index]');
    if (line === null) return;
    const next = nextItemIndex(
      rows,
      Number(line.getAttribute('data-index')),
      event.shiftKey ? -1 : 1,
    );
    // Past either end Tab leaves the list as usual.
    if (next === null) return;
    event.preventDefault();
    moveCount.current += 1;
    const move = moveCount.current;
    const drawn = drawnRow(listRef.current, next);
    if (drawn !== null) {
      drawn.focus();
      return;
    }
    // Not near the view, so not in it: scrolled to its edge of the view, it is drawn a frame or
    // a few later. A later key press wins.
    virtuoso.current?.scrollToIndex({ index: next, align: event.shiftKey ? 'start' : 'end' });
    const giveUpAt = performance.now() + FOCUS_WAIT_MS;
    const focusWhenDrawn = () => {
      if (move !== moveCount.current) return;
      const row = drawnRow(listRef.current, next);
      if (row !== null) row.focus();
      else if (performance.now() < giveUpAt) window.requestAnimationFrame(focusWhenDrawn);
    };
    window.requestAnimationFrame(focusWhenDrawn);
  };

  const loaded = activity.data !== undefined;
  return (
    <main
      ref={setScroller}
      className="section-page feed-page activity-page"
      aria-labelledby="activity-title"
    >
      <div className="page-body">
        <PageHeader
          title={ACTIVITY_TEXTS.title}
          headingProps={{ id: 'activity-title' }}
          description={
            unreadTotal > 0
              ? `${String(unreadTotal)}${ACTIVITY_TEXTS.newCount}`
              : ACTIVITY_TEXTS.quiet
          }
          actions={
            <Button
              className="page-action"
              disabled={unreadTotal === 0 || markRead.isPending}
              onClick={() => {
                markRead.mutate(undefined);
              }}
            >
              {markRead.isPending ? (
                <LoaderCircle className="page-spinner" aria-hidden="true" />
              ) : (
                <CheckCheck aria-hidden="true" />
              )}
              {ACTIVITY_TEXTS.markAll}
            </Button>
          }
        />
        <div className="page-filters" role="group" aria-label={ACTIVITY_TEXTS.filters}>
          {ACTIVITY_FILTERS.map(({ id, label }) => (
            <button
              key={id}
              type="button"
              className="page-filter"
              aria-pressed={id === filter}
              onClick={() => {
                setFilter(id);
              }}
            >
              {label}
            </button>
          ))}
        </div>
        {!loaded && activity.isFetching ? (
          <p className="page-loading" role="status">
            <LoaderCircle className="page-spinner" aria-hidden="true" />
            {ACTIVITY_TEXTS.loading}
          </p>
        ) : null}
        {activity.isError ? (
          <EmptyState role="alert" icon={<Bell aria-hidden="true" />} title={ACTIVITY_TEXTS.failed}>
            <Button onClick={() => void activity.refetch()}>{ACTIVITY_TEXTS.retry}</Button>
          </EmptyState>
        ) : null}
        {loaded && !activity.isError && rows.length === 0 ? (
          <EmptyState
            icon={<Bell aria-hidden="true" />}
            title={filter === 'all' ? ACTIVITY_TEXTS.emptyAll : ACTIVITY_TEXTS.emptyFiltered}
            description={
              activity.hasNextPage ? ACTIVITY_TEXTS.notAmongLoaded : ACTIVITY_TEXTS.waiting
            }
          />
        ) : null}
        {scroller === null || rows.length === 0 ? null : (
          <div ref={listRef} onKeyDown={onListKeyDown}>
            <Virtuoso
              ref={virtuoso}
              className="activity-list"
              customScrollParent={scroller}
              data={rows}
              computeItemKey={(_index, row) => row.key}
              increaseViewportBy={DRAWN_BEYOND_VIEW_PX}
              defaultItemHeight={ROW_HEIGHT_PX}
              itemContent={(_index, row: ActivityListRow) =>
                row.kind === 'day' ? (
                  <h2 className="page-section-label activity-day-label">{row.label}</h2>
                ) : (
                  <div className="activity-list-row">
                    <ActivityRow item={row.item} onOpen={open} />
                  </div>
                )
              }
            />
          </div>
        )}
        {loaded && activity.hasNextPage ? (
          <div className="page-more-place">
            <Button
              className="page-more"
              disabled={activity.isFetchingNextPage}
              aria-busy={activity.isFetchingNextPage}
              onClick={() => void activity.fetchNextPage()}
            >
              {activity.isFetchingNextPage ? (
                <LoaderCircle className="page-spinner" aria-hidden="true" />
              ) : null}
              {ACTIVITY_TEXTS.more}
            </Button>
          </div>
        ) : null}
      </div>
    </main>
  );
}
