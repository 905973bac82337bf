import { useQuery } from '@tanstack/react-query';
import { X } from 'lucide-react';
import { useEffect, type KeyboardEvent } from 'react';
import { conversationQueryOptions } from '../conversation';
import { focusTarget } from '../kit/workspace-actions';
import { useWorkspaceStore, workspaceStore } from '../kit/workspace-store';
import { IconButton, useModalDialog } from '../kit';
import { InspectorPanel } from './inspector-panel';
import { INSPECTOR_TEXTS } from './inspector-texts';

const INFO_TRIGGER_ID = 'conversation-info-trigger';

/** After the inspector closed, focus that fell to the body goes to the details button or the search. */
function restoreFocusNextFrame(): void {
  window.requestAnimationFrame(() => {
    if (document.querySelector('dialog.inspector-dialog[open]') !== null) return;
    if (document.activeElement !== null && document.activeElement !== document.body) return;
    const trigger = document.getElementById(INFO_TRIGGER_ID);
    if (trigger !== null) trigger.focus({ preventScroll: true });
    else focusTarget('chat-search', { preventScroll: true });
  });
}

/** The selected conversation's details, as a modal dialog while the store asks for it. */
export function ConversationInspector() {
  const open = useWorkspaceStore((state) => state.inspectorOpen);
  const conversationId = useWorkspaceStore((state) => state.conversationId);
  if (!open || conversationId === null) return null;
  return <InspectorDialog key={conversationId} conversationId={conversationId} />;
}

function InspectorDialog({ conversationId }: { readonly conversationId: string }) {
  const setOpen = useWorkspaceStore((state) => state.setInspectorOpen);
  const query = useQuery(conversationQueryOptions(conversationId));
  const { dialogRef, close } = useModalDialog(() => {
    setOpen(false);
  });
  // Every way out unmounts the dialog, a departure too, which never reports a close.
  useEffect(() => restoreFocusNextFrame, []);

  const onJump = (messageId: string) => {
    dialogRef.current?.close();
    workspaceStore.getState().setInspectorOpen(false);
    focusTarget('timeline', { preventScroll: true });
    workspaceStore.getState().setJumpMessageId(messageId);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    event.preventDefault();
    close();
  };

  return (
    <dialog
      ref={dialogRef}
      className="inspector-dialog"
      aria-label={INSPECTOR_TEXTS.label}
      onKeyDown={onKeyDown}
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
    >
      {query.data !== undefined ? (
        <InspectorPanel
          key={query.data.id}
          data={query.data}
          onClose={close}
          onJump={onJump}
          refreshFailed={query.isRefetchError}
          onRefresh={() => void query.refetch()}
        />
      ) : (
        <aside className="conversation-inspector" aria-label={INSPECTOR_TEXTS.label}>
          <header className="inspector-heading">
            <h2>{INSPECTOR_TEXTS.heading}</h2>
            <IconButton label={INSPECTOR_TEXTS.close} onClick={close}>
              <X size={18} aria-hidden="true" />
            </IconButton>
          </header>
          {query.isError ? (
            <div role="alert" className="inspector-load-failed">
              <p>{INSPECTOR_TEXTS.loadFailed}</p>
              <button type="button" onClick={() => void query.refetch()}>
                {INSPECTOR_TEXTS.retry}
              </button>
            </div>
          ) : (
            <p className="inspector-loading">{INSPECTOR_TEXTS.loading}</p>
          )}
        </aside>
      )}
    </dialog>
  );
}
