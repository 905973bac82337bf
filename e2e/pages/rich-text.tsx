// Formatted message bodies and the rich-text editor, mounted alone for the rich-text suite to
// drive until a screen of the client shows them.
import { QueryClientProvider } from '@tanstack/react-query';
import { createRef, StrictMode, Suspense } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import {
  LazyRichTextEditor,
  RichEditorLoading,
  type RichTextEditorHandle,
} from '../../web/composer/rich-text-editor';
import {
  EMOJI_BUBBLE_CLASS,
  MessageRichText,
  normalizeMessageBody,
  takesEmojiBubble,
  type FormattedBody,
} from '../../web/conversation/rich-text';
import { createQueryClient } from '../../web/service/query-client';
import { storeSession } from '../../web/service/session-bridge';
import type { MessageFormat, SessionTokens } from '../../web/service/types';
import '../../web/styles/tokens.css';
import '../../web/styles/base.css';
import '../../web/styles/rich-text.css';

export interface EditorOptions {
  readonly body?: string;
  readonly format?: MessageFormat | null;
  readonly expanded?: boolean;
  readonly disabled?: boolean;
  readonly autoFocus?: boolean;
  /** The Arrow-Up handler's answer; absent: no handler. */
  readonly arrowUpHandled?: boolean;
}

export type EditorEvent =
  | { readonly kind: 'change' | 'submit'; readonly content: FormattedBody }
  | { readonly kind: 'escape' | 'arrow-up' | 'editable' };

export interface DrawnMessage {
  readonly body: string;
  readonly format: MessageFormat | null;
}

const EDITOR_LABEL = 'Oila uchun xabar';
const container = document.getElementById('root');
if (!container) throw new Error('the page has no root');
let root: Root | null = null;
const events: EditorEvent[] = [];
const handle = createRef<RichTextEditorHandle>();
let editorOptions: EditorOptions = {};
let queryClient = createQueryClient();

function renderEditor(): void {
  const options = editorOptions;
  root?.render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <Suspense fallback={<RichEditorLoading label={EDITOR_LABEL} />}>
          <LazyRichTextEditor
            body={options.body ?? ''}
            format={options.format ?? null}
            expanded={options.expanded ?? false}
            disabled={options.disabled ?? false}
            autoFocus={options.autoFocus ?? true}
            label={EDITOR_LABEL}
            editorRef={handle}
            onChange={(content) => events.push({ kind: 'change', content })}
            onSubmit={(content) => events.push({ kind: 'submit', content })}
            onEscape={() => events.push({ kind: 'escape' })}
            onEditable={() => events.push({ kind: 'editable' })}
            {...(options.arrowUpHandled === undefined
              ? {}
              : {
                  onArrowUpEmpty: () => {
                    events.push({ kind: 'arrow-up' });
                    return options.arrowUpHandled ?? false;
                  },
                })}
          />
        </Suspense>
      </QueryClientProvider>
    </StrictMode>,
  );
}

function freshRoot(): Root {
  root?.unmount();
  root = createRoot(container ?? document.body);
  return root;
}

let drawn: readonly DrawnMessage[] = [];

function DrawnMessages({ messages }: { messages: readonly DrawnMessage[] }) {
  return (
    <StrictMode>
      {messages.map((message, index) => {
        const emoji = takesEmojiBubble(
          {
            type: 'TEXT',
            body: message.body,
            format: message.format,
            attachments: [],
            isDeleted: false,
            replyTo: null,
          },
          false,
        );
        return (
          <article
            key={index}
            className={emoji ? `message-bubble ${EMOJI_BUBBLE_CLASS}` : 'message-bubble'}
            data-index={index}
          >
            <MessageRichText body={message.body} format={message.format} />
          </article>
        );
      })}
    </StrictMode>
  );
}

const richText = {
  events,
  async signIn(tokens: SessionTokens): Promise<void> {
    await storeSession(tokens);
  },
  mountEditor(options: EditorOptions): void {
    events.length = 0;
    queryClient = createQueryClient();
    editorOptions = options;
    freshRoot();
    renderEditor();
  },
  setDisabled(disabled: boolean): void {
    editorOptions = { ...editorOptions, disabled };
    renderEditor();
  },
  insertText(text: string): void {
    handle.current?.insertText(text);
  },
  lastChange(): FormattedBody | null {
    for (let i = events.length - 1; i >= 0; i -= 1) {
      const event = events[i];
      if (event?.kind === 'change') return event.content;
    }
    return null;
  },
  submits(): FormattedBody[] {
    return events.flatMap((event) => (event.kind === 'submit' ? [event.content] : []));
  },
  normalize: (content: FormattedBody) => normalizeMessageBody(content),
  drawMessages(messages: readonly DrawnMessage[]): void {
    drawn = [...messages];
    freshRoot().render(<DrawnMessages messages={drawn} />);
  },
  /** Adds rows below those drawn, as a timeline mounts rows scrolled into view. */
  appendMessages(messages: readonly DrawnMessage[]): void {
    drawn = [...drawn, ...messages];
    (root ?? freshRoot()).render(<DrawnMessages messages={drawn} />);
  },
};

export type RichTextOnPage = typeof richText;

declare global {
  interface Window {
    tavloRichText?: RichTextOnPage;
  }
}

window.tavloRichText = richText;
