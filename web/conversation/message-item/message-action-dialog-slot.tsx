// Where the forward and report dialogs open; the share-and-report dialogs fill it.
import { createContext, useContext, type ReactNode } from 'react';
import type { Message } from '../../service/types';

export type MessageActionDialogKind = 'forward' | 'report';

export interface MessageActionDialogProps {
  readonly message: Message;
  readonly kind: MessageActionDialogKind;
  /** Invalidates the message's caches. */
  readonly refresh: () => void;
  readonly onClose: () => void;
}

/** Draws the dialog for one opening. */
export type MessageActionDialogRenderer = (props: MessageActionDialogProps) => ReactNode;

const MessageActionDialogContext = createContext<MessageActionDialogRenderer | null>(null);

export function MessageActionDialogProvider({
  dialog,
  children,
}: {
  readonly dialog: MessageActionDialogRenderer;
  readonly children: ReactNode;
}) {
  return <MessageActionDialogContext value={dialog}>{children}</MessageActionDialogContext>;
}

export function MessageActionDialogPlace(props: MessageActionDialogProps) {
  const renderDialog = useContext(MessageActionDialogContext);
  return renderDialog === null ? null : renderDialog(props);
}
