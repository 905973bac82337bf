import type { ClipboardEvent, Ref } from 'react';
import type { FormattedBody } from '../../conversation';
import type { MessageFormat } from '../../service/types/message-format';

export interface RichTextEditorHandle {
  /** Unless disabled, focuses the editor and inserts the text as plain text at the selection. */
  insertText(text: string): void;
}

export interface RichTextEditorProps {
  /** The starting content, read once when the editor is created. */
  readonly body: string;
  readonly format: MessageFormat | null;
  /** With the toolbar, Enter making a new paragraph; without, Enter submits. */
  readonly expanded: boolean;
  readonly disabled?: boolean;
  readonly label: string;
  readonly autoFocus?: boolean;
  readonly editorRef?: Ref<RichTextEditorHandle>;
  readonly onChange?: (content: FormattedBody) => void;
  readonly onSubmit?: (content: FormattedBody) => void;
  readonly onEditable?: (element: HTMLElement) => void;
  readonly onEscape?: () => void;
  readonly onPaste?: (event: ClipboardEvent<HTMLDivElement>) => void;
  /** Arrow-Up in an empty document; true means the key was handled. */
  readonly onArrowUpEmpty?: () => boolean;
}
