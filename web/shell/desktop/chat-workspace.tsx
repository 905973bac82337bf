// The messages page: a plain list of the viewer's conversations (until the chat list proper
// arrives) beside the conversation panel. Loaded as its own chunk.
import { ChatMultiple24Regular } from '@fluentui/react-icons';
import { useInfiniteQuery } from '@tanstack/react-query';
import { useEffect, type CSSProperties } from 'react';
import { Composer, LazyRichTextEditor } from '../../composer';
import {
  ConversationPanel,
  ConversationSurface,
  MessageEditorProvider,
  subscribeTyping,
} from '../../conversation';
import { listConversations } from '../../service/endpoints';
import { queryKeys } from '../../service/query-keys';
import { useSessionStore } from '../../service/session-store';
import { conversationTitle, EmptyState, joinClassNames } from '../kit';
import { useWorkspaceStore } from '../workspace-store';
import { PAGE_PLACE_TEXT } from './page-place';
import { SIDEBAR_ID, SidebarResizer } from './sidebar-resizer';

const CHAT_LIST_LABEL = 'Chatlar';

function ProvisionalConversationList() {
  const selected = useWorkspaceStore((state) => state.conversationId);
  const select = useWorkspaceStore((state) => state.selectConversation);
  const conversations = useInfiniteQuery({
    queryKey: queryKeys.conversations.list('all'),
    queryFn: ({ pageParam }) => listConversations('all', { cursor: pageParam }),
    initialPageParam: null as string | null,
    getNextPageParam: (page) => (page.hasMore ? page.nextCursor : undefined),
  });
  const items = conversations.data?.pages.flatMap((page) => page.items) ?? [];
  if (items.length === 0) {
    return (
      <EmptyState
        icon={<ChatMultiple24Regular aria-hidden="true" />}
        title={CHAT_LIST_LABEL}
        description={PAGE_PLACE_TEXT}
      />
    );
  }
  return (
    <ul className="provisional-chat-list">
      {items.map((conversation) => (
        <li key={conversation.id}>
          <button
            type="button"
            className={joinClassNames(
              'provisional-chat-item',
              conversation.id === selected && 'provisional-chat-item-selected',
            )}
            aria-current={conversation.id === selected ? 'true' : undefined}
            onClick={() => {
              select(conversation.id);
            }}
          >
            <span className="provisional-chat-title">{conversationTitle(conversation)}</span>
            {conversation.viewer.unreadCount > 0 && (
              <span className="provisional-chat-unread">{conversation.viewer.unreadCount}</span>
            )}
          </button>
        </li>
      ))}
    </ul>
  );
}

export default function ChatWorkspace() {
  const sidebarWidth = useWorkspaceStore((state) => state.sidebarWidth);
  const viewerId = useSessionStore((state) => state.viewer?.id ?? null);
  const widthStyle = { '--sidebar-width': `${String(sidebarWidth)}px` } as CSSProperties;
  useEffect(() => (viewerId === null ? undefined : subscribeTyping(viewerId)), [viewerId]);
  return (
    <main className="desktop-chat-place">
      <ConversationSurface
        surface="list"
        id={SIDEBAR_ID}
        className="desktop-chat-list-place"
        style={widthStyle}
      >
        <nav aria-label={CHAT_LIST_LABEL}>
          <ProvisionalConversationList />
        </nav>
      </ConversationSurface>
      <SidebarResizer />
      <div className="desktop-conversation-place">
        <MessageEditorProvider editor={(props) => <LazyRichTextEditor {...props} />}>
          <ConversationPanel composer={(props) => <Composer {...props} />} />
        </MessageEditorProvider>
      </div>
    </main>
  );
}
