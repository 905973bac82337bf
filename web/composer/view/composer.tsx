// The message editor at the foot of a conversation or a thread: a view of its composer session,
// which keeps the draft and sends through the scope's outbox.
import { useQuery } from '@tanstack/react-query';
import { Suspense, useEffect, useLayoutEffect, useRef, useSyncExternalStore } from 'react';
import { conversationQueryOptions, TypingIndicator, type FormattedBody } from '../../conversation';
import { errorMessage } from '../../service/api-error';
import { useSessionStore } from '../../service/session-store';
import type { MediaAsset, Message } from '../../service/types';
import { conversationTitle, isShortcutLetter, joinClassNames } from '../../kit';
import { editLastOwnMessage, registerFocusTarget } from '../../kit/workspace-actions';
import { useWorkspaceStore, workspaceStore } from '../../kit/workspace-store';
import { composerScope } from '../drafts/composer-records';
import {
  LazyRichTextEditor,
  RichEditorLoading,
  type RichTextEditorHandle,
} from '../rich-text-editor';
import type { ComposerState } from '../session/composer-session';
import { OUTBOX_READ_FAILED_TEXT, sendButtonEnabled } from '../session/composer-rules';
import { AttachedMedia, AttachmentFeedback } from './attachment-parts';
import { ComposerDropZone } from './composer-drop-zone';
import { ComposerTools } from './composer-tools';
import { OutboxBanner, RETRY_TEXT, type OutboxBannerState } from './outbox-banner';
import { ReplyContext } from './reply-context';
import { useAttachments } from './use-attachments';
import { useComposerSession } from './use-composer-session';
import './composer.css';

export const UNKNOWN_TITLE = 'suhbat';

export function editorLabel(title: string): string {
  return `${title} uchun xabar`;
}

export interface ComposerProps {
  readonly conversationId: string;
  readonly threadRootId?: string | null;
  readonly replyTo?: Message | null;
  readonly onCancelReply?: () => void;
  /** Escape in the editor once it has nothing of its own to close (the thread pane closes). */
  readonly onEscape?: () => void;
}

/** The composer of the signed-in account; drafts of another account are never seen here. */
export function Composer(props: ComposerProps) {
  const accountId = useSessionStore((state) => state.viewer?.id ?? null);
  if (accountId === null) return null;
  const scope = composerScope(props.conversationId, props.threadRootId);
  return (
    <AccountComposer key={JSON.stringify([accountId, scope])} accountId={accountId} {...props} />
  );
}

function bannerOf(state: ComposerState): OutboxBannerState | null {
  if (state.outboxItem === null) return null;
  if (state.sending) return { kind: 'sending' };
  if (state.sendFailure !== null) {
    return { kind: 'failed', message: errorMessage(state.sendFailure.error) };
  }
  return { kind: 'restored' };
}

function AccountComposer({
  accountId,
  conversationId,
  threadRootId = null,
  replyTo = null,
  onCancelReply,
  onEscape,
}: ComposerProps & { readonly accountId: string }) {
  const scope = composerScope(conversationId, threadRootId);
  const wrapRef = useRef<HTMLDivElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const attachButton = useRef<HTMLButtonElement>(null);
  const editorHandle = useRef<RichTextEditorHandle>(null);
  const { session, box, attachBox } = useComposerSession({
    accountId,
    conversationId,
    threadRootId,
    scope,
    replyToId: replyTo?.id ?? null,
    onCancelReply,
  });
  const state = useSyncExternalStore(session.subscribe, session.getSnapshot);
  // Before any frame: callers focus the target from the next frame on.
  useLayoutEffect(
    () =>
      registerFocusTarget('composer', {
        focus: () => {
          box.focusEditor();
        },
      }),
    [box],
  );

  const expanded = useWorkspaceStore((store) => store.composerExpanded);
  const maxUploadBytes = useSessionStore(
    (store) => store.bootstrap?.runtime.maxUploadBytes ?? null,
  );
  const conversation = useQuery(conversationQueryOptions(conversationId)).data;
  const title = conversation === undefined ? UNKNOWN_TITLE : conversationTitle(conversation);

  const hasOutboxItem = state.outboxItem !== null;
  const attachments = useAttachments({
    media: state.media,
    setMedia: (change: (media: readonly MediaAsset[]) => readonly MediaAsset[]) => {
      session.setMedia(change);
    },
    canAttach: state.ready && !hasOutboxItem && !state.sending,
    maxUploadBytes,
    saveDraftWith: (remaining) => session.saveDraftWithMedia(remaining),
    wasSent: (asset) => session.wasSent(asset),
  });

  // Focus intent is dropped by any focus that lands outside the composer box.
  useEffect(() => {
    const onFocusIn = (event: FocusEvent) => {
      if (!(event.target instanceof Node) || !box.contains(event.target)) {
        session.dropFocusIntent();
      }
    };
    document.addEventListener('focusin', onFocusIn);
    return () => {
      document.removeEventListener('focusin', onFocusIn);
    };
  }, [session, box]);

  // A new reply target brings the cursor to the editor.
  useEffect(() => {
    if (replyTo !== null) box.focusEditor();
  }, [box, replyTo]);

  const send = (content: FormattedBody | null) => {
    if (session.send(content, attachments.uploading)) attachments.clearNotice();
  };

  const onEditable = (element: HTMLElement) => {
    if (!session.wantsFocus) return;
    const active = document.activeElement;
    if (active === document.body || active === null || wrapRef.current?.contains(active) === true) {
      element.focus();
    }
  };

  const toggleExpanded = () => {
    workspaceStore.getState().setComposerExpanded(!workspaceStore.getState().composerExpanded);
    window.requestAnimationFrame(() => {
      box.focusEditor();
    });
  };

  const focusAttachOrEditor = () => {
    const button = attachButton.current;
    if (button !== null && !button.disabled) button.focus();
    else box.focusEditor();
  };

  const chooseFiles = (files: readonly File[]) => {
    const started = attachments.attachFiles(files);
    if (fileInput.current !== null) fileInput.current.value = '';
    if (!started && document.activeElement === fileInput.current) focusAttachOrEditor();
  };

  const editorDisabled = !state.ready || state.sending || hasOutboxItem;
  const blocked = editorDisabled || attachments.uploading;
  const bannerState = bannerOf(state);
  const storageText =
    state.storageError ?? (state.outboxReadFailed ? OUTBOX_READ_FAILED_TEXT : null);
  const label = editorLabel(title);
  const sendEnabled = sendButtonEnabled({
    body: state.body,
    format: state.format,
    mediaCount: state.media.length,
    ready: state.ready,
    sending: state.sending,
    hasOutboxItem,
    uploading: attachments.uploading,
  });

  return (
    <div
      className="composer-wrap"
      data-composer-scope={scope}
      ref={wrapRef}
      onKeyDown={(event) => {
        if ((event.ctrlKey || event.metaKey) && event.shiftKey && isShortcutLetter(event, 'x')) {
          event.preventDefault();
          toggleExpanded();
        }
      }}
    >
      <ComposerDropZone
        anchor={wrapRef}
        conversationName={title}
        disabled={blocked}
        onFiles={chooseFiles}
      />
      {threadRootId === null && <TypingIndicator conversationId={conversationId} />}
      {state.replyToId !== null && !hasOutboxItem && (
        <ReplyContext
          replyTo={replyTo}
          onCancel={() => {
            session.cancelReply();
          }}
        />
      )}
      {bannerState !== null && (
        <OutboxBanner
          state={bannerState}
          onRetry={() => {
            session.retry();
          }}
          onEdit={() => void session.edit()}
        />
      )}
      {storageText !== null && (
        <div className="composer-storage-error" role="alert">
          <span>{storageText}</span>
          <button
            type="button"
            className="button button-secondary"
            onClick={() => {
              session.retryStorage();
            }}
          >
            {RETRY_TEXT}
          </button>
        </div>
      )}
      {state.media.length > 0 && !hasOutboxItem && (
        <AttachedMedia
          media={state.media}
          removing={attachments.removing}
          onRemove={(asset) => void attachments.removeAttachment(asset)}
        />
      )}
      <AttachmentFeedback
        attachments={attachments}
        onClose={() => {
          attachments.dismissError();
          focusAttachOrEditor();
        }}
      />
      <div className={joinClassNames('composer', expanded && 'composer-expanded')} ref={attachBox}>
        <Suspense fallback={<RichEditorLoading label={label} />}>
          <LazyRichTextEditor
            key={`${scope}:${String(state.ready)}:${String(state.restoreCount)}`}
            editorRef={editorHandle}
            body={state.body}
            format={state.format}
            expanded={expanded}
            disabled={editorDisabled}
            label={label}
            onChange={(content) => {
              session.change(content);
            }}
            onSubmit={send}
            onEscape={onEscape}
            onEditable={onEditable}
            onArrowUpEmpty={() => threadRootId === null && editLastOwnMessage(conversationId)}
            onPaste={(event) => {
              const files = [...event.clipboardData.files];
              if (files.length === 0) return;
              event.preventDefault();
              event.stopPropagation();
              chooseFiles(files);
            }}
          />
        </Suspense>
        <ComposerTools
          fileInput={fileInput}
          attachButton={attachButton}
          bodyLength={state.body.length}
          format={state.format}
          mediaCount={state.media.length}
          expanded={expanded}
          editorDisabled={editorDisabled}
          blocked={blocked}
          uploading={attachments.uploading}
          sending={state.sending}
          sendEnabled={sendEnabled}
          onFiles={chooseFiles}
          onToggleExpanded={toggleExpanded}
          onEmoji={(emoji) => {
            editorHandle.current?.insertText(emoji);
          }}
          onSend={() => {
            send(null);
          }}
        />
      </div>
    </div>
  );
}
