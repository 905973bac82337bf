// One conversation's messages drawn as message rows, with its pinned-messages bar, typing
// indicator and an emoji button, for the message-row suite to drive until the conversation
// panel hosts the rows.
import { QueryClientProvider, useQuery } from '@tanstack/react-query';
import { createRoot } from 'react-dom/client';
import { Toaster } from 'sonner';
import { LazyRichTextEditor } from '../../web/composer/rich-text-editor';
import { EmojiButton } from '../../web/conversation/emoji';
import { MessageEditorProvider, MessageItem } from '../../web/conversation/message-item';
import { PinnedMessagesBar } from '../../web/conversation/pins';
import { createReadPredicate } from '../../web/conversation/read-receipts';
import { subscribeTyping, TypingIndicator } from '../../web/conversation/typing';
import {
  getDesktopBootstrap,
  listConversationMembers,
  listMessages,
  sendMessage,
} from '../../web/service/endpoints';
import { queryClient } from '../../web/service/query-client';
import { queryKeys } from '../../web/service/query-keys';
import { storeSession } from '../../web/service/session-bridge';
import { sessionStore } from '../../web/service/session-store';
import type { SessionTokens } from '../../web/service/types';
import { SocketManager } from '../../web/kit/realtime/socket-manager';
import '../../web/styles/index.css';

const VIEWER_ID = 'u-aziz';
const container = document.getElementById('root');
if (!container) throw new Error('The page has no #root element');
const root = createRoot(container);
const jumps: string[] = [];
const picked: string[] = [];
const replies: string[] = [];
const threads: string[] = [];
let stopTyping: (() => void) | null = null;

function Conversation({ conversationId }: { readonly conversationId: string }) {
  const messages = useQuery({
    queryKey: queryKeys.messages.of(conversationId),
    queryFn: () => listMessages(conversationId),
  });
  const members = useQuery({
    queryKey: queryKeys.conversation.members(conversationId),
    queryFn: () => listConversationMembers(conversationId),
  });
  const isRead = createReadPredicate(members.data?.items ?? [], VIEWER_ID);
  const items = messages.data?.items ?? [];
  return (
    <section className="message-row-harness" aria-label="Suhbat">
      <PinnedMessagesBar conversationId={conversationId} onJump={(id) => jumps.push(id)} />
      <div
        className="message-virtuoso"
        style={{ height: '70vh', overflowY: 'auto', paddingTop: 40 }}
      >
        {items.map((message) => (
          <MessageItem
            key={message.id}
            message={message}
            own={message.sender?.id === VIEWER_ID}
            compact={false}
            endsGroup
            read={isRead(message.seq)}
            onReply={() => replies.push(message.id)}
            onThread={() => threads.push(message.id)}
          />
        ))}
      </div>
      <TypingIndicator conversationId={conversationId} />
      <EmojiButton onSelect={(emoji) => picked.push(emoji)} />
    </section>
  );
}

const rows = {
  jumps,
  picked,
  replies,
  threads,
  /** Starts a test afresh: signed in with `tokens`, connected, nothing drawn or cached. */
  async begin(tokens: SessionTokens): Promise<void> {
    root.render(null);
    stopTyping?.();
    queryClient.clear();
    for (const list of [jumps, picked, replies, threads]) list.length = 0;
    window.localStorage.clear();
    // A refusal a test put in place goes with it.
    Reflect.deleteProperty(navigator.clipboard, 'writeText');
    await storeSession(tokens);
    sessionStore.getState().setSignedIn(await getDesktopBootstrap());
    stopTyping = subscribeTyping(VIEWER_ID);
  },
  show(conversationId: string): void {
    root.render(
      <QueryClientProvider client={queryClient}>
        <SocketManager />
        <MessageEditorProvider editor={(props) => <LazyRichTextEditor {...props} />}>
          <Conversation conversationId={conversationId} />
        </MessageEditorProvider>
        <Toaster position="bottom-right" />
      </QueryClientProvider>,
    );
  },
  /** The viewer sends a message now (so it may still be edited); resolves with its seq. */
  async send(conversationId: string, body: string): Promise<string> {
    const sent = await sendMessage(conversationId, { body, clientNonce: crypto.randomUUID() });
    await queryClient.invalidateQueries({ queryKey: queryKeys.messages.of(conversationId) });
    return sent.seq;
  },
  /** The system refuses clipboard writes from now on. */
  refuseClipboard(): void {
    Object.defineProperty(navigator.clipboard, 'writeText', {
      configurable: true,
      value: () => Promise.reject(new DOMException('Ruxsat berilmagan', 'NotAllowedError')),
    });
  },
};

export type MessageRowsOnPage = typeof rows;

declare global {
  interface Window {
    tavloMessageRows?: MessageRowsOnPage;
  }
}

window.tavloMessageRows = rows;
sessionStore.getState().setSignedOut();
