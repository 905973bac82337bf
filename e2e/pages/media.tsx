// Messages of the stand-in drawn with their cards and attachments, for the media suite to drive
// until the conversation timeline draws them itself.
import { QueryClientProvider } from '@tanstack/react-query';
import { createRoot } from 'react-dom/client';
import { MessageCards } from '../../web/conversation/cards';
import { listMessages } from '../../web/service/endpoints';
import { queryClient } from '../../web/service/query-client';
import { storeSession } from '../../web/service/session-bridge';
import { MessageSchema, type Message, type SessionTokens } from '../../web/service/types';
import '../../web/styles/index.css';

const container = document.getElementById('root');
if (!container) throw new Error('The page has no #root element');
const root = createRoot(container);
const VIEWER_ID = 'u-aziz';

function draw(messages: readonly Message[]): void {
  root.render(
    <QueryClientProvider client={queryClient}>
      <ol className="media-harness">
        {messages.map((message) => (
          <li key={message.id} data-message-id={message.id}>
            {message.body !== null && message.body !== '' && <p>{message.body}</p>}
            <MessageCards message={message} own={message.sender?.id === VIEWER_ID} />
          </li>
        ))}
      </ol>
    </QueryClientProvider>,
  );
}

const media = {
  /** Starts a test afresh: nothing drawn, nothing cached, signed in with `tokens`. */
  async begin(tokens: SessionTokens): Promise<void> {
    root.render(null);
    queryClient.clear();
    await storeSession(tokens);
  },
  /** Draws the conversation's latest page; resolves with the ids drawn. */
  async showConversation(conversationId: string): Promise<string[]> {
    const page = await listMessages(conversationId);
    draw(page.items);
    return page.items.map((message) => message.id);
  },
  /** Draws messages given as the service would send them. */
  showMessages(messages: unknown[]): void {
    draw(messages.map((message) => MessageSchema.parse(message)));
  },
};

export type MediaOnPage = typeof media;

declare global {
  interface Window {
    tavloMedia?: MediaOnPage;
  }
}

window.tavloMedia = media;
