import {
  Fragment,
  lazy,
  Suspense,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import type { Message } from '../../service/types';
import { focusThroughRow, isShortcutLetter, joinClassNames, useNarrowLayout } from '../../kit';
import { focusTarget } from '../../kit/workspace-actions';
import { useWorkspaceStore, workspaceStore } from '../../kit/workspace-store';
import { ConversationSurface } from './conversation-surface';
import { ConversationWelcome } from './conversation-welcome';
import './conversation-panel.css';

// One chunk for both: the panel draws nothing of the conversation until it has them.
const loadConversationView = () => import('./conversation-view');
const ConversationHeader = lazy(() =>
  loadConversationView().then((module) => ({ default: module.ConversationHeader })),
);
const ConversationTimeline = lazy(() =>
  loadConversationView().then((module) => ({ default: module.ConversationTimeline })),
);
const ThreadPane = lazy(() =>
  import('../thread/thread-pane').then((module) => ({ default: module.ThreadPane })),
);
const ConversationSearchPane = lazy(() =>
  import('../search/conversation-search-pane').then((module) => ({
    default: module.ConversationSearchPane,
  })),
);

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
      if (!(event.ctrlKey || event.metaKey) || !isShortcutLetter(event, 'f')) return;
      if (event.isComposing || event.repeat || document.querySelector('dialog[open]') !== null) {
        return;
      }
      event.preventDefault();
      const { inboxOpen, conversationId } = workspaceStore.getState();
      if ((narrowRef.current && inboxOpen) || conversationId === null) {
        focusTarget('chat-search', { select: true });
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
  /** Set for the thread pane's composer. */
  readonly threadRootId?: string;
  readonly replyTo: Message | null;
  readonly onCancelReply: () => void;
}

export interface ConversationPanelProps {
  /** Draws the conversation's composer (a "composer-wrap"); the panel keys it per conversation. */
  readonly composer?: (props: PanelComposerProps) => ReactNode;
  /** Told each time a conversation's view has been drawn, after its code has loaded the first time. */
  readonly onViewShown?: () => void;
}

/** Reports the view once everything around it in the same Suspense boundary has been drawn. */
function ViewShown({ onShown }: { readonly onShown: () => void }) {
  useEffect(() => {
    onShown();
  }, [onShown]);
  return null;
}

export function ConversationPanel({ composer, onViewShown }: ConversationPanelProps = {}) {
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
    const rootId = threadRoot?.id;
    window.requestAnimationFrame(() => {
      // The opener may sit in the row's toolbar, hidden since the row lost the focus: through the
      // row, as the message menu's focus goes back.
      if (remembered?.isConnected === true) {
        focusThroughRow(remembered);
        return;
      }
      // The list may have drawn the root's row again meanwhile: the same control in the new row.
      const row =
        rootId === undefined
          ? undefined
          : Array.from(document.querySelectorAll<HTMLElement>('[data-message-id]')).find(
              (element) => element.dataset.messageId === rootId,
            );
      const again =
        remembered !== null && row !== undefined
          ? Array.from(row.querySelectorAll<HTMLElement>(remembered.tagName)).find(
              (element) => element.className === remembered.className,
            )
          : undefined;
      if (again !== undefined) {
        focusThroughRow(again);
        return;
      }
      if (row !== undefined && row.tabIndex >= 0) {
        row.focus({ preventScroll: true });
        return;
      }
      focusTarget('composer');
    });
  };
  const jumpToHit = (messageId: string) => {
    setJumpMessageId(messageId);
    setSearchOpen(false);
    setThreadRoot(null);
  };
  const sideOpen = searchOpen || threadRoot !== null;

  // Until the view's code (and the composer's) has loaded, the panel stays empty: no flash of a
  // fallback, and nothing moves.
  return (
    <ConversationSurface
      surface="chat"
      className={joinClassNames('conversation-panel', searchOpen && 'conversation-panel-searching')}
    >
      <Suspense fallback={null}>
        <ConversationHeader
          conversationId={conversationId}
          onSearch={openSearch}
          onInfo={toggleInfo}
        />
        <div
          className={joinClassNames(
            'conversation-main',
            sideOpen && 'conversation-main-with-thread',
          )}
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
          <Suspense fallback={null}>
            {searchOpen ? (
              <ConversationSearchPane
                key={`search:${conversationId}`}
                conversationId={conversationId}
                onClose={closeSearch}
                onJump={jumpToHit}
              />
            ) : threadRoot !== null ? (
              <ThreadPane
                key={`thread:${threadRoot.id}`}
                root={threadRoot}
                onClose={closeThread}
                composer={composer}
              />
            ) : null}
          </Suspense>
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
        {onViewShown !== undefined && (
          <ViewShown key={`shown:${conversationId}`} onShown={onViewShown} />
        )}
      </Suspense>
    </ConversationSurface>
  );
}
