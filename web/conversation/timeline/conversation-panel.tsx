import { useQuery } from '@tanstack/react-query';
import { X } from 'lucide-react';
import { Fragment, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { Message } from '../../service/types';
import { IconButton, joinClassNames, useNarrowLayout } from '../../shell/kit';
import { useWorkspaceStore, workspaceStore } from '../../shell/workspace-store';
import { MembersDialog } from '../members/members-dialog';
import { conversationQueryOptions } from './conversation-query';
import { ConversationHeader } from './conversation-header';
import { ConversationSurface } from './conversation-surface';
import { ConversationTimeline } from './conversation-timeline';
import { ConversationWelcome } from './conversation-welcome';
import './timeline.css';

const SEARCH_PANE_LABEL = 'Suhbatda qidirish';
const THREAD_PANE_LABEL = 'Muhokama';
const CLOSE_SEARCH_TEXT = 'Qidiruvni yopish';
const CLOSE_THREAD_TEXT = 'Muhokamani yopish';

function focusNextFrame(find: () => HTMLElement | null): void {
  window.requestAnimationFrame(() => {
    find()?.focus();
  });
}

/** Ctrl+F / Meta+F: the chat list's search while the list is shown, else the search pane. */
function useFindShortcut(openSearch: () => void): void {
  const narrow = useNarrowLayout();
  const narrowRef = useRef(narrow);
  const openRef = useRef(openSearch);
  useLayoutEffect(() => {
    narrowRef.current = narrow;
    openRef.current = openSearch;
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== 'f') return;
      if (event.isComposing || event.repeat || document.querySelector('dialog[open]') !== null) {
        return;
      }
      event.preventDefault();
      const { inboxOpen, conversationId } = workspaceStore.getState();
      if ((narrowRef.current && inboxOpen) || conversationId === null) {
        const input = document.querySelector<HTMLInputElement>('.sidebar-search input');
        input?.focus();
        input?.select();
        return;
      }
      openRef.current();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
    };
  }, []);
}

/** What the panel hands the composer it draws at its foot. */
export interface PanelComposerProps {
  readonly conversationId: string;
  readonly replyTo: Message | null;
  readonly onCancelReply: () => void;
}

export interface ConversationPanelProps {
  /** Draws the conversation's composer (a "composer-wrap"); the panel keys it per conversation. */
  readonly composer?: (props: PanelComposerProps) => ReactNode;
}

export function ConversationPanel({ composer }: ConversationPanelProps = {}) {
  const conversationId = useWorkspaceStore((state) => state.conversationId);
  const searchOpen = useWorkspaceStore((state) => state.conversationSearchOpen);
  const inspectorOpen = useWorkspaceStore((state) => state.inspectorOpen);
  const jumpMessageId = useWorkspaceStore((state) => state.jumpMessageId);
  const jumpRequestId = useWorkspaceStore((state) => state.jumpRequestId);
  const setSearchOpen = useWorkspaceStore((state) => state.setConversationSearchOpen);
  const setInspectorOpen = useWorkspaceStore((state) => state.setInspectorOpen);
  const setJumpMessageId = useWorkspaceStore((state) => state.setJumpMessageId);
  const [replyTarget, setReplyTarget] = useState<Message | null>(null);
  const [threadRoot, setThreadRoot] = useState<Message | null>(null);
  const [threadReturn, setThreadReturn] = useState<HTMLElement | null>(null);

  // A reply, a thread and its return focus belong to one conversation.
  const [shownFor, setShownFor] = useState(conversationId);
  if (shownFor !== conversationId) {
    setShownFor(conversationId);
    setReplyTarget(null);
    setThreadRoot(null);
    setThreadReturn(null);
  }

  const openSearch = () => {
    setThreadRoot(null);
    setInspectorOpen(false);
    setSearchOpen(true);
  };
  useFindShortcut(openSearch);

  if (conversationId === null) return <ConversationWelcome />;

  const toggleInfo = () => {
    setSearchOpen(false);
    setThreadRoot(null);
    setInspectorOpen(!inspectorOpen);
  };
  const openThread = (message: Message) => {
    const focused = document.activeElement;
    setThreadReturn(
      focused instanceof HTMLElement && focused.closest('[data-message-id]') !== null
        ? focused
        : document.getElementById(`message-actions-${message.id}`),
    );
    setSearchOpen(false);
    setInspectorOpen(false);
    setReplyTarget(null);
    setThreadRoot(message);
  };
  const closeSearch = () => {
    setSearchOpen(false);
    focusNextFrame(() => document.getElementById('conversation-search-trigger'));
  };
  const closeThread = () => {
    setThreadRoot(null);
    const remembered = threadReturn;
    focusNextFrame(() =>
      remembered?.isConnected === true
        ? remembered
        : document.querySelector<HTMLElement>(
            '.conversation-panel > .composer-wrap [contenteditable="true"]',
          ),
    );
  };
  const sideOpen = searchOpen || threadRoot !== null;

  return (
    <ConversationSurface surface="chat" className="conversation-panel">
      <ConversationHeader
        conversationId={conversationId}
        onSearch={openSearch}
        onInfo={toggleInfo}
      />
      <div
        className={joinClassNames('conversation-main', sideOpen && 'conversation-main-with-thread')}
      >
        <ConversationTimeline
          key={`timeline:${conversationId}`}
          active={!sideOpen}
          conversationId={conversationId}
          onReply={setReplyTarget}
          onThread={openThread}
          jumpMessageId={jumpMessageId}
          jumpRequestId={jumpRequestId}
          onBackToLatest={() => {
            setJumpMessageId(null);
          }}
        />
        {searchOpen ? (
          <aside
            key={`search:${conversationId}`}
            className="conversation-side-pane"
            aria-label={SEARCH_PANE_LABEL}
          >
            <IconButton label={CLOSE_SEARCH_TEXT} onClick={closeSearch}>
              <X size={18} aria-hidden="true" />
            </IconButton>
          </aside>
        ) : threadRoot !== null ? (
          <aside
            key={`thread:${threadRoot.id}`}
            className="conversation-side-pane"
            aria-label={THREAD_PANE_LABEL}
          >
            <IconButton label={CLOSE_THREAD_TEXT} onClick={closeThread}>
              <X size={18} aria-hidden="true" />
            </IconButton>
          </aside>
        ) : null}
      </div>
      {threadRoot !== null ? (
        <div className="conversation-thread-footer" />
      ) : composer !== undefined ? (
        <Fragment key={conversationId}>
          {composer({
            conversationId,
            replyTo: replyTarget,
            onCancelReply: () => {
              setReplyTarget(null);
            },
          })}
        </Fragment>
      ) : (
        <div key={conversationId} className="composer-wrap" data-reply-to={replyTarget?.id} />
      )}
      <ProvisionalDetails
        conversationId={conversationId}
        open={inspectorOpen}
        onClose={() => {
          setInspectorOpen(false);
        }}
      />
    </ConversationSurface>
  );
}

/** Until the conversation inspector lands, its members part opens straight from the header. */
function ProvisionalDetails({
  conversationId,
  open,
  onClose,
}: {
  readonly conversationId: string;
  readonly open: boolean;
  readonly onClose: () => void;
}) {
  const conversation = useQuery(conversationQueryOptions(conversationId)).data;
  if (conversation === undefined || conversation.type === 'DM' || conversation.type === 'SAVED') {
    return null;
  }
  return <MembersDialog conversation={conversation} open={open} onClose={onClose} />;
}
