import { useInfiniteQuery, useQuery, useQueryClient } from '@tanstack/react-query';
import { ArrowDown } from 'lucide-react';
import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
} from 'react';
import { Virtuoso, type ListRange, type VirtuosoHandle } from 'react-virtuoso';
import { getMessageContext } from '../../service/endpoints';
import { keepFirstPages } from '../../service/page-window';
import { queryKeys } from '../../service/query-keys';
import { useSessionStore } from '../../service/session-store';
import type { Message } from '../../service/types';
import { RenderTiming, useNarrowLayout, useReducedMotion } from '../../kit';
import { useFocusTarget } from '../../kit/workspace-actions';
import { useWorkspaceStore } from '../../kit/workspace-store';
import { MessageItem, type MessageItemProps } from '../message-item';
import { PinnedMessagesBar } from '../pins';
import { createReadPredicate } from '../read-receipts';
import { loadedMembers, membersQueryOptions } from '../members/members-query';
import { conversationQueryOptions } from './conversation-query';
import {
  messagesQueryOptions,
  olderItemCount,
  pagesInReach,
  TIMELINE_KEPT_ABOVE_VIEW,
  TIMELINE_PAGES_KEPT_CLOSED,
  timelineItems,
} from './messages-query';
import { warmTextFontsWhenIdle } from './warm-text-fonts';
import {
  AT_BOTTOM_THRESHOLD_PX,
  continuesGroup,
  findUnreadAnchor,
  startsNewDay,
  TIMELINE_FIRST_INDEX_BASE,
  type UnreadAnchor,
} from './timeline-model';
import {
  DayDivider,
  TimelineHistoryHeader,
  UnreadDivider,
  type TimelineHistoryContext,
} from './timeline-parts';
import { TimelineSkeleton } from '../message-item/message-skeleton';
import { useLastOwnMessageEdit } from './use-last-own-message-edit';
import { useReadMarking } from './use-read-marking';
import { useShowLatest, useShowOwnSend } from './use-show-latest';

export const TIMELINE_FAILED_TEXT = "Xabarlarni yuklab bo'lmadi.";
export const CONTEXT_FAILED_TEXT = 'Tanlangan xabar ochilmadi.';
export const RETRY_TEXT = 'Qayta urinish';
export const CONTEXT_LOADING_TEXT = 'Tanlangan xabar yuklanmoqda…';
export const CONTEXT_TITLE_TEXT = 'Tanlangan xabar';
export const CONTEXT_LOADED_TEXT = 'Tanlangan xabar atrofidagi xabarlar';
export const BACK_TO_LATEST_TEXT = 'Oxirgi xabarlarga qaytish';
export const LATEST_TEXT = 'Oxirgi xabarlar';
export const NEW_MESSAGES_SUFFIX = ' ta yangi xabar';
export const TIMELINE_REGION_LABEL = 'Suhbat xabarlari';
/**
 * Frames a jump's row may stay hidden while the list measures it before it takes the focus:
 * about a second, as a list with the composer below and thousands loaded may take that long.
 */
const HIGHLIGHT_FOCUS_FRAMES = 60;

export interface ConversationTimelineProps {
  readonly active?: boolean;
  readonly conversationId: string;
  readonly onReply: (message: Message) => void;
  readonly onThread: (message: Message) => void;
  readonly jumpMessageId?: string | null;
  readonly jumpRequestId?: number;
  readonly onBackToLatest: () => void;
}

/** Whether the timeline counts as the one being read (see the narrow layout's list). */
function useTimelineActive(active: boolean, conversationId: string): boolean {
  const narrow = useNarrowLayout();
  const listShown = useWorkspaceStore((state) => state.inboxOpen || state.conversationId === null);
  const selected = useWorkspaceStore((state) => state.conversationId);
  return active && (!narrow || (!listShown && selected === conversationId));
}

interface TimelineRowProps extends Omit<MessageItemProps, 'onReply' | 'onThread'> {
  readonly newDay: boolean;
  readonly unreadDivider: boolean;
  readonly onReply: (message: Message) => void;
  readonly onThread: (message: Message) => void;
}

/**
 * One message with the dividers above it. Memoised: the list renders every mounted row again on
 * each scroll step, and only the rows whose message or place changed need to.
 */
const TimelineRow = memo(function TimelineRow({
  message,
  newDay,
  unreadDivider,
  onReply,
  onThread,
  ...item
}: TimelineRowProps) {
  return (
    <div className="timeline-item">
      {newDay && <DayDivider time={message.createdAt} />}
      {unreadDivider && <UnreadDivider />}
      <MessageItem
        {...item}
        message={message}
        onReply={() => {
          onReply(message);
        }}
        onThread={() => {
          onThread(message);
        }}
      />
    </div>
  );
});

const messageKey = (_index: number, message: Message) => message.id;
const TIMELINE_COMPONENTS = { Header: TimelineHistoryHeader };

export function ConversationTimeline({
  active = true,
  conversationId,
  onReply,
  onThread,
  jumpMessageId = null,
  jumpRequestId = 0,
  onBackToLatest,
}: ConversationTimelineProps) {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? null);
  const timelineActive = useTimelineActive(active, conversationId);
  const reducedMotion = useReducedMotion();
  const conversation = useQuery(conversationQueryOptions(conversationId));
  const client = useQueryClient();
  const messages = useInfiniteQuery(messagesQueryOptions(conversationId));
  const members = useInfiniteQuery(membersQueryOptions(conversationId));
  const jumpMode = jumpMessageId !== null;
  const context = useQuery({
    queryKey: queryKeys.messageContext.of(jumpMessageId ?? ''),
    queryFn: () => getMessageContext(jumpMessageId ?? ''),
    enabled: jumpMode,
  });
  const setJumpMessageId = useWorkspaceStore((state) => state.setJumpMessageId);
  const note = useReadMarking(conversationId, timelineActive && !jumpMode);
  const regionRef = useRef<HTMLDivElement>(null);
  const bannerRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<VirtuosoHandle>(null);
  const { scrollerRef, onScrolling, onHeightChanged, showLatest } = useShowLatest(listRef);
  const [atBottom, setAtBottom] = useState(true);
  const [bottomReached, setBottomReached] = useState(false);
  const [anchor, setAnchor] = useState<UnreadAnchor | null>(null);
  const [highlightTarget, setHighlightTarget] = useState<string | null>(null);
  const [olderFailed, setOlderFailed] = useState(false);
  useLastOwnMessageEdit(conversationId, viewerId, regionRef);
  useFocusTarget('timeline', regionRef);

  const pages = useMemo(() => messages.data?.pages ?? [], [messages.data]);
  const hasOlder = messages.hasNextPage;
  const latestItems = useMemo(() => timelineItems(pages), [pages]);
  const contextItems = context.data?.items;
  const items = useMemo(
    () => (jumpMode ? (contextItems ?? []) : latestItems),
    [contextItems, jumpMode, latestItems],
  );
  const firstItemIndex = jumpMode
    ? TIMELINE_FIRST_INDEX_BASE
    : TIMELINE_FIRST_INDEX_BASE - olderItemCount(pages);

  // Computed once, as soon as both the conversation and the first page are known.
  const conversationData = conversation.data;
  const conversationFailed = conversation.isError;
  const firstPageKnown = pages.length > 0;
  if (anchor === null && firstPageKnown) {
    if (conversationData !== undefined) {
      setAnchor(findUnreadAnchor(conversationData, latestItems, viewerId, hasOlder));
    } else if (conversationFailed) {
      setAnchor({ messageId: null, count: 0 });
    }
  }

  const isRead = useMemo(
    () => createReadPredicate(loadedMembers(members.data), viewerId),
    [members.data, viewerId],
  );

  // A new jump request makes its target the highlight target and takes the focus to the banner.
  const request = `${String(jumpRequestId)}:${jumpMessageId ?? ''}`;
  const [seenRequest, setSeenRequest] = useState(request);
  if (seenRequest !== request) {
    setSeenRequest(request);
    setHighlightTarget(jumpMessageId);
  }
  useEffect(warmTextFontsWhenIdle, []);
  // Reopening the conversation starts at its newest messages: the older pages are not kept.
  useEffect(
    () => () => {
      keepFirstPages(client, queryKeys.messages.of(conversationId), TIMELINE_PAGES_KEPT_CLOSED);
    },
    [client, conversationId],
  );

  useEffect(() => {
    if (jumpMessageId === null) return;
    const focused = document.activeElement;
    if (focused === document.body || focused === null || focused === regionRef.current) {
      bannerRef.current?.focus({ preventScroll: true });
    }
  }, [jumpMessageId, jumpRequestId]);

  useEffect(() => {
    if (highlightTarget === null) return;
    const cancelOnFocus = (event: FocusEvent) => {
      if (event.target !== bannerRef.current) setHighlightTarget(null);
    };
    document.addEventListener('focusin', cancelOnFocus);
    return () => {
      document.removeEventListener('focusin', cancelOnFocus);
    };
  }, [highlightTarget]);

  const highlightTargetRef = useRef(highlightTarget);
  const activeRef = useRef(timelineActive);
  useLayoutEffect(() => {
    highlightTargetRef.current = highlightTarget;
    activeRef.current = timelineActive;
  });
  // Rows are memoised: they get callbacks that stay the same while the parent's change.
  const latestHandlers = useRef({ onReply, onThread });
  useLayoutEffect(() => {
    latestHandlers.current = { onReply, onThread };
  });
  const replyTo = useCallback((message: Message) => {
    latestHandlers.current.onReply(message);
  }, []);
  const openThread = useCallback((message: Message) => {
    latestHandlers.current.onThread(message);
  }, []);
  const onHighlightReady = useCallback((element: HTMLElement) => {
    if (highlightTargetRef.current === null) return;
    if (element.dataset.messageId !== highlightTargetRef.current) return;
    setHighlightTarget(null);
    // The list keeps a row hidden until it has measured it, and a hidden row takes no focus:
    // the focus is tried again on the next frames, while nothing else has taken it.
    let frames = HIGHLIGHT_FOCUS_FRAMES;
    const focusRow = () => {
      const focused = document.activeElement;
      if (!activeRef.current || !element.isConnected) return;
      if (focused !== document.body && focused !== null && focused !== bannerRef.current) return;
      element.focus({ preventScroll: true });
      if (document.activeElement === element) {
        element.scrollIntoView({ block: 'start', behavior: 'instant' });
      } else if (frames > 0) {
        frames -= 1;
        window.requestAnimationFrame(focusRow);
      }
    };
    focusRow();
  }, []);

  const fetchOlder = messages.fetchNextPage;
  const loadOlder = useCallback(() => {
    setOlderFailed(false);
    void fetchOlder().then((result) => {
      if (result.isFetchNextPageError) setOlderFailed(true);
    });
  }, [fetchOlder]);

  // The list's props keep their identity while nothing in them changed, so a render of the
  // timeline does not make the list pass new ones to every row.
  const historyLoading = messages.isFetchingNextPage;
  const historyFailed = olderFailed || messages.isFetchNextPageError;
  const history = useMemo<TimelineHistoryContext>(
    () => ({
      contextMode: jumpMode,
      loading: historyLoading,
      hasMore: hasOlder,
      failed: historyFailed,
      load: loadOlder,
    }),
    [jumpMode, historyLoading, hasOlder, historyFailed, loadOlder],
  );

  // The list reports the bottom while it mounts, before it has moved to the unread anchor: the
  // bottom only counts as reached once the anchor has been in view.
  const positioned = useRef(false);
  const atBottomRef = useRef(false);
  const showsLast = useRef(false);
  const anchorId = anchor?.messageId ?? null;
  const firstShown = useRef(0);
  // At the newest messages, the pages far above the view go; they load again on the way up. Not
  // while the reader is higher up: the engine may draw the rows below before the list makes up
  // for the rows gone above, and the view would slide down a page at a time. Nor before the list
  // has reached its anchor: while it mounts it reports the bottom, and the anchor's page would go.
  // The bottom it reports may come late, after the list has moved: the newest message must also be
  // among the rows drawn.
  const dropPagesFarAbove = useCallback(() => {
    if (!positioned.current || !atBottomRef.current || !showsLast.current) return;
    if (messages.data === undefined) return;
    const kept = pagesInReach(pages, firstShown.current, TIMELINE_KEPT_ABOVE_VIEW);
    if (kept < pages.length) {
      keepFirstPages(client, queryKeys.messages.of(conversationId), kept, messages.data);
    }
  }, [client, conversationId, messages.data, pages]);
  const onRangeChanged = useCallback(
    (range: ListRange) => {
      if (jumpMode) return;
      const first = range.startIndex - firstItemIndex;
      const lastIndex = range.endIndex - firstItemIndex;
      if (!positioned.current) {
        const anchorAt = anchorId === null ? -1 : items.findIndex((item) => item.id === anchorId);
        positioned.current = anchorAt < 0 || (anchorAt >= first && anchorAt <= lastIndex);
      }
      showsLast.current = lastIndex === items.length - 1;
      if (positioned.current && showsLast.current && atBottomRef.current) setBottomReached(true);
      const last = items[lastIndex];
      if (last !== undefined) note(last.seq);
      firstShown.current = first;
      dropPagesFarAbove();
    },
    [anchorId, dropPagesFarAbove, firstItemIndex, items, jumpMode, note],
  );

  const backToLatest = (fromKeyboard: boolean) => {
    showLatest(reducedMotion || fromKeyboard ? 'auto' : 'smooth');
  };
  const pointerActivation = useRef(false);

  const leaveJump = () => {
    if (regionRef.current?.contains(document.activeElement) === true) regionRef.current.focus();
    setHighlightTarget(null);
    onBackToLatest();
  };

  const ready = jumpMode ? context.data !== undefined : firstPageKnown && anchor !== null;
  const showSent = useCallback(() => {
    showLatest(reducedMotion ? 'auto' : 'smooth');
  }, [reducedMotion, showLatest]);
  useShowOwnSend(items, viewerId, ready && !jumpMode, showSent);
  const failedWithoutData = jumpMode
    ? context.isError && context.data === undefined
    : messages.isError && messages.data === undefined;

  const anchorIndex =
    anchor?.messageId == null ? -1 : latestItems.findIndex((item) => item.id === anchor.messageId);
  const jumpIndex = jumpMode ? items.findIndex((item) => item.id === jumpMessageId) : -1;
  const initialTopMostItemIndex = jumpMode
    ? { index: Math.max(0, jumpIndex), align: 'start' as const }
    : anchorIndex >= 0
      ? { index: anchorIndex, align: 'center' as const }
      : { index: Math.max(0, items.length - 1), align: 'end' as const };

  const anchorMessageId = anchor?.messageId ?? null;
  const renderItem = useCallback(
    (index: number, message: Message) => {
      const position = index - firstItemIndex;
      const previous = items[position - 1];
      const next = items[position + 1];
      const newDay = startsNewDay(items, position);
      return (
        <TimelineRow
          message={message}
          newDay={newDay}
          unreadDivider={!jumpMode && anchorMessageId === message.id}
          own={message.viewer.isAuthor || (viewerId !== null && message.sender?.id === viewerId)}
          compact={!newDay && continuesGroup(previous, message)}
          endsGroup={!continuesGroup(message, next)}
          read={isRead(message.seq)}
          highlighted={highlightTarget === message.id || (jumpMode && jumpMessageId === message.id)}
          onHighlightReady={onHighlightReady}
          onReply={replyTo}
          onThread={openThread}
        />
      );
    },
    [
      anchorMessageId,
      firstItemIndex,
      highlightTarget,
      isRead,
      items,
      jumpMessageId,
      jumpMode,
      onHighlightReady,
      openThread,
      replyTo,
      viewerId,
    ],
  );

  const contextText = context.isPending
    ? CONTEXT_LOADING_TEXT
    : context.isError
      ? CONTEXT_TITLE_TEXT
      : CONTEXT_LOADED_TEXT;

  const anchorCount = anchor?.count ?? 0;
  const backLabel =
    anchorCount !== 0 && !bottomReached
      ? `${String(anchorCount)}${NEW_MESSAGES_SUFFIX}`
      : LATEST_TEXT;

  return (
    <div
      ref={regionRef}
      className="timeline-wrap"
      role="region"
      aria-label={TIMELINE_REGION_LABEL}
      tabIndex={-1}
    >
      <PinnedMessagesBar conversationId={conversationId} onJump={setJumpMessageId} />
      {jumpMode && (
        <div ref={bannerRef} className="message-context-banner" tabIndex={-1}>
          <span>{contextText}</span>
          <button type="button" onClick={leaveJump}>
            {BACK_TO_LATEST_TEXT}
          </button>
        </div>
      )}
      {failedWithoutData ? (
        <div className="timeline-state">
          <p role="alert">{jumpMode ? CONTEXT_FAILED_TEXT : TIMELINE_FAILED_TEXT}</p>
          <button
            type="button"
            onClick={() => {
              if (jumpMode) {
                bannerRef.current?.focus({ preventScroll: true });
                setHighlightTarget(jumpMessageId);
                void context.refetch();
              } else {
                void messages.refetch();
              }
            }}
          >
            {RETRY_TEXT}
          </button>
        </div>
      ) : !ready ? (
        <TimelineSkeleton />
      ) : (
        <RenderTiming id="timeline">
          <Virtuoso<Message, TimelineHistoryContext>
            key={jumpMode ? `${String(jumpRequestId)}:${jumpMessageId}` : 'latest'}
            ref={listRef}
            scrollerRef={scrollerRef}
            className="message-virtuoso"
            data={items}
            context={history}
            firstItemIndex={firstItemIndex}
            initialTopMostItemIndex={initialTopMostItemIndex}
            alignToBottom
            atBottomThreshold={AT_BOTTOM_THRESHOLD_PX}
            followOutput={jumpMode ? false : reducedMotion ? 'auto' : 'smooth'}
            computeItemKey={messageKey}
            itemContent={renderItem}
            components={TIMELINE_COMPONENTS}
            startReached={() => {
              if (!jumpMode && hasOlder && !messages.isFetchingNextPage && !history.failed) {
                loadOlder();
              }
            }}
            atBottomStateChange={(bottom) => {
              atBottomRef.current = bottom;
              setAtBottom(bottom);
              if (bottom && positioned.current && showsLast.current) setBottomReached(true);
              if (bottom && !jumpMode) dropPagesFarAbove();
            }}
            rangeChanged={onRangeChanged}
            isScrolling={onScrolling}
            totalListHeightChanged={onHeightChanged}
          />
        </RenderTiming>
      )}
      {!atBottom && !jumpMode && ready && (
        <button
          type="button"
          className="chat-back-to-latest"
          onPointerDown={() => {
            pointerActivation.current = true;
          }}
          onKeyDown={(event: ReactKeyboardEvent) => {
            if (event.key === 'Enter' || event.key === ' ') pointerActivation.current = false;
          }}
          onClick={() => {
            const fromKeyboard = !pointerActivation.current;
            pointerActivation.current = false;
            backToLatest(fromKeyboard);
          }}
        >
          <ArrowDown size={16} aria-hidden="true" />
          {backLabel}
        </button>
      )}
    </div>
  );
}
