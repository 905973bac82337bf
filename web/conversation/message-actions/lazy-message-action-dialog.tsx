import { lazy, Suspense } from 'react';
import type { MessageActionDialogProps } from '../message-item';

const MessageActionDialog = lazy(() =>
  import('./message-action-dialog').then((module) => ({ default: module.MessageActionDialog })),
);

/** The forward and report dialog, loaded on its first opening. */
export function LazyMessageActionDialog(props: MessageActionDialogProps) {
  return (
    <Suspense fallback={null}>
      <MessageActionDialog {...props} />
    </Suspense>
  );
}
