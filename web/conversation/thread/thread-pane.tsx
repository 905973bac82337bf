// One message's thread beside the timeline: the root on top, its replies, and a composer of its
// own at the foot.
import { useInfiniteQuery, useQueryClient } from '@tanstack/react-query';
import { X } from 'lucide-react';
import { memo, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Virtuoso, type ListRange } from 'react-virtuoso';
import { keepFirstPages } from '../../service/page-window';
import { queryKeys } from '../../service/query-keys';
import { useSessionStore } from '../../service/session-store';
import type { Message } from '../../service/types';
import { IconButton, RenderTiming } from '../../kit';
import { MessageCards } from '../cards';
import { MessageItem, type MessageItemProps } from '../message-item';
import { loadedMembers, membersQueryOptions } from '../members/members-query';
import { createReadPredicate } from '../read-receipts';
import { MessageRichText } from '../rich-text';
import { paneSenderName } from '../search/search-query';
import { TimelineSkeleton } from '../message-item/message-skeleton';
import {
  THREAD_PAGES_KEPT_CLOSED,
  THREAD_PAGES_KEPT_PAST_VIEW,
  threadPagesInReach,
  threadQueryOptions,
  threadReplies,
} from './thread-query';
import './thread.css';

export const THREAD_PANE_NAME = "Xabar tarmog'i";
export const THREAD_TITLE = 'Javoblar';
export const REPLIES_SUFFIX = ' ta javob';
export const CLOSE_THREAD_LABEL = 'Tarmoqni yopish';
export const CLOSE_TOOLTIP = 'Yopish (Esc)';
export const DELETED_ROOT_TEXT = "Xabar o'chirilgan";
export const THREAD_FAILED_TEXT = "Javoblarni yuklab bo'lmadi.";
export const THREAD_EMPTY_TEXT = 'Birinchi javobni yozing.';
export const THREAD_NEXT_FAILED_TEXT = 'Keyingi javoblar yuklanmadi.';
export const RETRY_TEXT = 'Qayta urinish';

/** What the pane hands the composer it draws at its foot. */
export interface ThreadComposerProps {
  readonly conversationId: string;
  readonly threadRootId: string;
  readonly replyTo: Message | null;
  readonly onCancelReply: () => void;
  /** Escape in the editor, once the editor has nothing of its own to close. */
  readonly onEscape: () => void;
}

export interface ThreadPaneProps {
  readonly root: Message;
  readonly onClose: () => void;
  readonly composer?: (props: ThreadComposerProps) => ReactNode;
}

interface ThreadRowProps extends Pick<MessageItemProps, 'message' | 'own' | 'read'> {
  readonly onReply: (message: Message) => void;
}

const noThread = () => undefined;

/**
 * One reply. Memoised: the list renders every mounted row again on each scroll step, and only
 * the rows whose message or read mark changed need to.
 */
const ThreadRow = memo(function ThreadRow({ message, own, read, onReply }: ThreadRowProps) {
  return (
    <div className="timeline-item">
      <MessageItem
        message={message}
        own={own}
        compact={false}
        endsGroup
        read={read}
        onReply={() => {
          onReply(message);
        }}
        onThread={noThread}
      />
    </div>
  );
});

const replyKey = (_index: number, message: Message) => message.id;

export function ThreadPane({ root: openedWith, onClose, composer }: ThreadPaneProps) {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? null);
  const thread = useInfiniteQuery(threadQueryOptions(openedWith.id));
  const members = useInfiniteQuery(membersQueryOptions(openedWith.conversationId));
  const [replyTo, setReplyTo] = useState<Message | null>(null);
  const headingRef = useRef<HTMLButtonElement>(null);
  const root = thread.data?.pages[0]?.root ?? openedWith;
  const replies = useMemo(() => threadReplies(thread.data), [thread.data]);
  const isRead = useMemo(
    () => createReadPredicate(loadedMembers(members.data), viewerId),
    [members.data, viewerId],
  );

  useEffect(() => {
    headingRef.current?.focus();
  }, []);
  // Opening the thread again starts at its first replies: the later pages are not kept.
  const client = useQueryClient();
  const rootId = openedWith.id;
  useEffect(
    () => () => {
      keepFirstPages(client, queryKeys.thread.of(rootId), THREAD_PAGES_KEPT_CLOSED);
    },
    [client, rootId],
  );
  const data = thread.data;
  const dropPagesPastView = ({ endIndex }: ListRange) => {
    if (data === undefined) return;
    const kept = threadPagesInReach(data.pages, endIndex, THREAD_PAGES_KEPT_PAST_VIEW);
    keepFirstPages(client, queryKeys.thread.of(rootId), kept, data);
  };

  const fetchNext = () => {
    if (thread.hasNextPage && !thread.isFetchingNextPage) void thread.fetchNextPage();
  };

  const renderReply = useCallback(
    (_index: number, message: Message) => (
      <ThreadRow
        message={message}
        own={message.viewer.isAuthor || (viewerId !== null && message.sender?.id === viewerId)}
        read={isRead(message.seq)}
        onReply={setReplyTo}
      />
    ),
    [isRead, viewerId],
  );

  let list: ReactNode;
  if (thread.isPending) {
    list = <TimelineSkeleton />;
  } else if (thread.data === undefined) {
    list = (
      <div className="conversation-thread-state" role="alert">
        <span>{THREAD_FAILED_TEXT}</span>
        <button
          type="button"
          onClick={() => {
            void thread.refetch();
          }}
        >
          {RETRY_TEXT}
        </button>
      </div>
    );
  } else if (replies.length === 0) {
    list = <p className="conversation-thread-empty">{THREAD_EMPTY_TEXT}</p>;
  } else {
    list = (
      <RenderTiming id="thread">
        <Virtuoso
          className="conversation-thread-virtuoso"
          data={replies}
          computeItemKey={replyKey}
          endReached={fetchNext}
          rangeChanged={dropPagesPastView}
          itemContent={renderReply}
        />
      </RenderTiming>
    );
  }

  return (
    <aside
      className="conversation-side-pane conversation-thread-pane"
      aria-label={THREAD_PANE_NAME}
      onKeyDown={(event) => {
        if (event.key !== 'Escape' || event.defaultPrevented) return;
        if (document.querySelector('dialog[open]') !== null) return;
        event.preventDefault();
        event.stopPropagation();
        onClose();
      }}
    >
      <header className="conversation-thread-heading">
        <h2>
          <strong>{THREAD_TITLE}</strong>{' '}
          <span>
            {root.stats.replies}
            {REPLIES_SUFFIX}
          </span>
        </h2>
        <IconButton
          ref={headingRef}
          label={CLOSE_THREAD_LABEL}
          tooltip={CLOSE_TOOLTIP}
          onClick={onClose}
        >
          <X size={18} aria-hidden="true" />
        </IconButton>
      </header>
      <div className="conversation-thread-root">
        <strong>{paneSenderName(root)}</strong>
        {root.isDeleted ? (
          <p className="conversation-thread-root-deleted">{DELETED_ROOT_TEXT}</p>
        ) : (
          <>
            <MessageRichText body={root.body ?? ''} format={root.format} />
            <MessageCards message={root} own={root.viewer.isAuthor} />
          </>
        )}
      </div>
      <div className="conversation-thread-list">
        {list}
        {thread.isFetchNextPageError && (
          <div className="thread-history-error" role="alert">
            <span>{THREAD_NEXT_FAILED_TEXT}</span>
            <button type="button" onClick={fetchNext}>
              {RETRY_TEXT}
            </button>
          </div>
        )}
      </div>
      {composer?.({
        conversationId: root.conversationId,
        threadRootId: root.id,
        replyTo,
        onCancelReply: () => {
          setReplyTo(null);
        },
        onEscape: onClose,
      })}
    </aside>
  );
}
