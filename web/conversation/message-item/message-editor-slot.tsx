// The rich-text editor the edit form draws. It is handed in by the screen that hosts the
// timeline, because the editor's own module builds on this folder's rich-text model.
import { createContext, useContext, type ReactNode } from 'react';
import type { FormattedBody } from '../rich-text';
import type { MessageFormat } from '../../service/types/message-format';

export interface MessageEditorProps {
  readonly body: string;
  readonly format: MessageFormat | null;
  readonly expanded: boolean;
  readonly disabled?: boolean;
  readonly label: string;
  readonly autoFocus?: boolean;
  readonly onChange?: (content: FormattedBody) => void;
  readonly onSubmit?: (content: FormattedBody) => void;
  readonly onEscape?: () => void;
}

/** Draws the editor, e.g. `(props) => <LazyRichTextEditor {...props} />`. */
export type MessageEditorRenderer = (props: MessageEditorProps) => ReactNode;

const MessageEditorContext = createContext<MessageEditorRenderer | null>(null);

export function MessageEditorProvider({
  editor,
  children,
}: {
  readonly editor: MessageEditorRenderer;
  readonly children: ReactNode;
}) {
  return <MessageEditorContext value={editor}>{children}</MessageEditorContext>;
}

export function useMessageEditor(): MessageEditorRenderer | null {
  return useContext(MessageEditorContext);
}
