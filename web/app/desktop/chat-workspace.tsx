// The messages page: the chat list beside the conversation panel, and the inspector over them.
// In the narrow layout one surface slides over the other. Loaded as its own chunk.
import { useEffect, useReducer } from 'react';
import { ConversationInspector, ConversationSidebar } from '../../chats';
import { Composer, LazyRichTextEditor } from '../../composer';
import {
  ConversationPanel,
  LazyMessageActionDialog,
  MessageActionDialogProvider,
  MessageEditorProvider,
  subscribeTyping,
} from '../../conversation';
import { useSessionStore } from '../../service/session-store';
import { useMediaQuery, useNarrowLayout } from '../../kit';
import { focusTarget } from '../../kit/workspace-actions';
import { useWorkspaceStore, workspaceStore } from '../../kit/workspace-store';
import { SidebarResizer } from './sidebar-resizer';

// From this width down the thread and search panes cover the timeline.
export const SIDE_PANE_COVER_QUERY = '(max-width: 1200px)';

function canKeepFocus(element: Element | null): boolean {
  if (!(element instanceof HTMLElement) || element === document.body) return false;
  if (element.closest('[inert]') !== null) return false;
  if (element.getClientRects().length === 0) return false;
  return getComputedStyle(element).visibility !== 'hidden';
}

/** Puts focus back on a sensible element when the focused one disappeared with a layout change. */
export function restoreWorkspaceFocus(narrow: boolean): void {
  if (document.querySelector('dialog[open]') !== null) return;
  if (canKeepFocus(document.activeElement)) return;
  const { inboxOpen, conversationId } = workspaceStore.getState();
  if (narrow && (inboxOpen || conversationId === null)) {
    focusTarget('chat-search', { preventScroll: true });
    return;
  }
  const target =
    document.querySelector<HTMLElement>('.conversation-search-field input') ??
    document.querySelector<HTMLElement>('.conversation-thread-heading button') ??
    document.getElementById('conversation-heading');
  target?.focus({ preventScroll: true });
}

/** `viewsShown` counts the conversation views drawn: the first one may come after its code loads. */
function useFocusRestoration(viewsShown: number): void {
  const conversationId = useWorkspaceStore((state) => state.conversationId);
  const inboxOpen = useWorkspaceStore((state) => state.inboxOpen);
  const narrow = useNarrowLayout();
  const sidePanesCover = useMediaQuery(SIDE_PANE_COVER_QUERY);
  useEffect(() => {
    // A newer run replaces a pending one.
    const frame = window.requestAnimationFrame(() => {
      restoreWorkspaceFocus(narrow);
    });
    return () => {
      window.cancelAnimationFrame(frame);
    };
  }, [conversationId, inboxOpen, narrow, sidePanesCover, viewsShown]);
}

export default function ChatWorkspace() {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? null);
  const view = useWorkspaceStore((state) =>
    state.conversationId !== null && !state.inboxOpen ? 'chat' : 'list',
  );
  useEffect(() => (viewerId === null ? undefined : subscribeTyping(viewerId)), [viewerId]);
  const [viewsShown, countViewShown] = useReducer((count: number) => count + 1, 0);
  useFocusRestoration(viewsShown);
  return (
    <main className="desktop-chat-place chat-workspace" data-conversation-view={view}>
      <ConversationSidebar />
      <SidebarResizer />
      <div className="desktop-conversation-place">
        <MessageEditorProvider editor={(props) => <LazyRichTextEditor {...props} />}>
          <MessageActionDialogProvider dialog={(props) => <LazyMessageActionDialog {...props} />}>
            <ConversationPanel
              composer={(props) => <Composer {...props} />}
              onViewShown={countViewShown}
            />
          </MessageActionDialogProvider>
        </MessageEditorProvider>
      </div>
      <ConversationInspector />
    </main>
  );
}
