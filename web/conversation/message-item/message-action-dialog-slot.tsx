// The forward and report dialogs, owned above the message lists: a row of a virtual list is
// dropped when it scrolls out of the drawn range or its message is deleted, and a dialog opened
// from its menu must outlive it. The share-and-report dialogs fill the place.
import { useQueryClient } from '@tanstack/react-query';
import { createContext, useCallback, useContext, useRef, type ReactNode } from 'react';
import type { Message } from '../../service/types';
import { focusThroughRow, useDialogSession } from '../../kit';
import { invalidateMessageAndListCaches } from './message-caches';

export type MessageActionDialogKind = 'forward' | 'report';

export const messageActionsId = (messageId: string) => `message-actions-${messageId}`;

export interface MessageActionDialogProps {
  readonly message: Message;
  readonly kind: MessageActionDialogKind;
  /** Invalidates the message's caches. */
  readonly refresh: () => void;
  readonly onClose: () => void;
}

/** Draws the dialog for one opening. */
export type MessageActionDialogRenderer = (props: MessageActionDialogProps) => ReactNode;

/** Opens the dialog of `kind` for `message`; `opener` is the menu button it was asked from. */
export type OpenMessageActionDialog = (
  message: Message,
  kind: MessageActionDialogKind,
  opener: HTMLElement | null,
) => void;

const OpenContext = createContext<OpenMessageActionDialog | null>(null);

interface Opening {
  readonly message: Message;
  readonly kind: MessageActionDialogKind;
}

/** Focus back on the menu button the dialog came from, its row first (which places the toolbar). */
export function focusMessageActions(opener: HTMLElement | null, messageId: string): void {
  // The opener's row may have been drawn again meanwhile, or be gone with its toolbar.
  const button =
    opener?.isConnected === true ? opener : document.getElementById(messageActionsId(messageId));
  if (button !== null) {
    focusThroughRow(button);
    return;
  }
  document
    .querySelector<HTMLElement>(`[data-message-id="${CSS.escape(messageId)}"]`)
    ?.focus({ preventScroll: true });
}

export function MessageActionDialogProvider({
  dialog,
  children,
}: {
  readonly dialog: MessageActionDialogRenderer;
  readonly children: ReactNode;
}) {
  const client = useQueryClient();
  const dialogs = useDialogSession<Opening>();
  const opener = useRef<HTMLElement | null>(null);
  const { open: openSession, dismiss } = dialogs;

  const open = useCallback<OpenMessageActionDialog>(
    (message, kind, from) => {
      opener.current = from;
      openSession({ message, kind });
    },
    [openSession],
  );

  const session = dialogs.session;
  return (
    <OpenContext value={open}>
      {children}
      {session !== null && (
        <DialogPlace
          key={session.id}
          render={dialog}
          message={session.value.message}
          kind={session.value.kind}
          refresh={() => {
            invalidateMessageAndListCaches(client, session.value.message.conversationId);
          }}
          onClose={() => {
            dismiss();
            focusMessageActions(opener.current, session.value.message.id);
          }}
        />
      )}
    </OpenContext>
  );
}

function DialogPlace({
  render,
  ...props
}: MessageActionDialogProps & { readonly render: MessageActionDialogRenderer }) {
  return render(props);
}

/** How a message's menu opens its dialogs; null where no place for them is mounted. */
export function useOpenMessageActionDialog(): OpenMessageActionDialog | null {
  return useContext(OpenContext);
}
