// The message editor at the foot of a conversation or a thread. Its text is kept as the scope's
// draft; a send is first written to the outbox with a new client nonce and only then posted, so
// a failed or interrupted send repeats with the same nonce and never makes a second message.
import {
  useIsMutating,
  useMutation,
  useMutationState,
  useQuery,
  useQueryClient,
} from '@tanstack/react-query';
import { Loader2, Paperclip, Reply, Send, Type, X } from 'lucide-react';
import { Suspense, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import {
  conversationQueryOptions,
  EmojiButton,
  normalizeMessageBody,
  TypingIndicator,
  type FormattedBody,
} from '../../conversation';
import { ApiError, errorMessage } from '../../service/api-error';
import { getMessageThread, listMessages, sendMessage, sendTyping } from '../../service/endpoints';
import { randomUuid } from '../../service/installation';
import { queryKeys } from '../../service/query-keys';
import { useSessionStore } from '../../service/session-store';
import { withTimeLimit } from '../../service/time-limit';
import type { MediaAsset, Message } from '../../service/types';
import type { MessageFormat } from '../../service/types/message-format';
import { conversationTitle, IconButton, joinClassNames } from '../../kit';
import { editLastOwnMessage } from '../../kit/workspace-actions';
import { useWorkspaceStore, workspaceStore } from '../../kit/workspace-store';
import { ATTACHMENT_ACCEPT } from '../attachments/file-kinds';
import { composerScope, type Draft, type OutboxItem } from '../drafts/composer-records';
import { composerStoreFor, type ComposerStore } from '../drafts/composer-store';
import {
  LazyRichTextEditor,
  RichEditorLoading,
  type RichTextEditorHandle,
} from '../rich-text-editor';
import { AttachedMedia, AttachmentFeedback } from './attachment-parts';
import { ComposerDropZone } from './composer-drop-zone';
import {
  composerHint,
  DRAFT_WRITE_DELAY_MS,
  DRAFT_WRITE_FAILED_TEXT,
  DRAFT_WRITE_MAX_WAIT_MS,
  EDIT_OPEN_FAILED_TEXT,
  maySend,
  OUTBOX_READ_FAILED_TEXT,
  RESTORE_FAILED_TEXT,
  SEND_WRITE_FAILED_TEXT,
  sendButtonEnabled,
  TYPING_REPORT_INTERVAL_MS,
} from './composer-rules';
import { registerDraftFlush } from './draft-flush';
import { OutboxBanner, RETRY_TEXT, type OutboxBannerState } from './outbox-banner';
import { useAttachments } from './use-attachments';
import './composer.css';

export const UNKNOWN_TITLE = 'suhbat';
export const SAVED_REPLY_NAME = 'Saqlangan javob';
export const SAVED_REPLY_BODY = 'Asl xabarga javob yuboriladi';
export const CANCEL_REPLY_LABEL = 'Javobni bekor qilish';
export const ATTACH_LABEL = 'Rasm, audio yoki video biriktirish';
export const FORMAT_OPEN_LABEL = 'Xabarni formatlash';
export const FORMAT_CLOSE_LABEL = 'Formatlashni yopish';
export const SEND_LABEL = 'Yuborish';
export const SENDS_TEXT = ' yuboradi';
const FORMAT_SHORTCUT = 'Control+Shift+X';
// Pages of a thread read at most when looking for a reply that may have landed.
const THREAD_LOOKUP_PAGES = 100;
// "Tahrirlash" is a local step: it waits this long at most for the look-up before taking the text
// back anyway, with the message's nonce.
const LANDED_LOOKUP_WAIT_MS = 5000;

export function editorLabel(title: string): string {
  return `${title} uchun xabar`;
}

export interface ComposerProps {
  readonly conversationId: string;
  readonly threadRootId?: string | null;
  readonly replyTo?: Message | null;
  readonly onCancelReply?: () => void;
}

/** A send refused before anything was posted: the local write failed. */
class LocalWriteError extends Error {}

/** The composer of the signed-in account; drafts of another account are never seen here. */
export function Composer(props: ComposerProps) {
  const accountId = useSessionStore((state) => state.viewer?.id ?? null);
  if (accountId === null) return null;
  return <AccountComposer key={accountId} accountId={accountId} {...props} />;
}

function refusedByService(failure: unknown): boolean {
  return failure instanceof ApiError && failure.status >= 400 && failure.status < 500;
}

/** Whether the send of `item` landed after all: its nonce where the message would be. */
async function findLanded(item: OutboxItem): Promise<boolean> {
  const carries = (page: { readonly items: readonly Message[] }) =>
    page.items.some((message) => message.clientNonce === item.clientNonce);
  if (!item.threadRootId) return carries(await listMessages(item.conversationId));
  // A thread is paged oldest first: a reply just sent is on its last page.
  let after: string | null = null;
  for (let read = 0; read < THREAD_LOOKUP_PAGES; read += 1) {
    const page = await getMessageThread(item.threadRootId, after);
    if (carries(page)) return true;
    if (!page.hasMore || page.latestSeq === null || page.latestSeq === after) return false;
    after = page.latestSeq;
  }
  return false;
}

/** `findLanded`, or null when the look-up cannot be made in good time (offline, no answer). */
function lookUpLanded(item: OutboxItem): Promise<boolean | null> {
  return withTimeLimit(LANDED_LOOKUP_WAIT_MS, undefined, () => findLanded(item)).catch(() => null);
}

function draftOf(item: OutboxItem): Draft {
  return {
    body: item.body,
    format: item.format,
    replyToId: item.replyToId,
    media: item.media,
    updatedAt: item.createdAt,
    clientNonce: item.clientNonce,
  };
}

function AccountComposer({
  accountId,
  conversationId,
  threadRootId = null,
  replyTo = null,
  onCancelReply,
}: ComposerProps & { readonly accountId: string }) {
  const store: ComposerStore = composerStoreFor(accountId);
  const scope = composerScope(conversationId, threadRootId);
  const queryClient = useQueryClient();
  const outboxKey = ['composer-outbox', scope, accountId] as const;
  const sendKey = ['send-message', scope, accountId] as const;

  const expanded = useWorkspaceStore((state) => state.composerExpanded);
  const maxUploadBytes = useSessionStore(
    (state) => state.bootstrap?.runtime.maxUploadBytes ?? null,
  );
  const conversation = useQuery(conversationQueryOptions(conversationId)).data;
  const title = conversation === undefined ? UNKNOWN_TITLE : conversationTitle(conversation);

  const outbox = useQuery({
    queryKey: outboxKey,
    queryFn: () => store.loadOutboxItem(scope),
    staleTime: Infinity,
  });
  const outboxItem = outbox.data ?? null;

  const [body, setBody] = useState('');
  const [format, setFormat] = useState<MessageFormat | null>(null);
  const [media, setMediaState] = useState<readonly MediaAsset[]>([]);
  const [ready, setReady] = useState(false);
  const [restoredReplyId, setRestoredReplyId] = useState<string | null>(null);
  // The nonce of an unsent message taken back into the editor, until it is sent or emptied away.
  const [carriedNonce, setCarriedNonce] = useState<string | null>(null);
  const [restoreCount, setRestoreCount] = useState(0);
  const [storageError, setStorageError] = useState<string | null>(null);
  const [reloadCount, setReloadCount] = useState(0);

  const mounted = useRef(true);
  // The outbox item the last restore found (null: none); undefined before the first restore.
  const restoredWith = useRef<OutboxItem | null | undefined>(undefined);
  const focusIntent = useRef(false);
  // "Tahrirlash" runs: its look-up may take a moment, and a second press must not repeat it.
  const editing = useRef(false);
  const pending = useRef<Draft | null>(null);
  // When the oldest change not yet written was made.
  const unwrittenSince = useRef<number | null>(null);
  const lastTyping = useRef(0);
  const wrapRef = useRef<HTMLDivElement>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const attachButton = useRef<HTMLButtonElement>(null);
  const editorHandle = useRef<RichTextEditorHandle>(null);
  const latest = useRef({ onCancelReply });
  useLayoutEffect(() => {
    latest.current = { onCancelReply };
  });

  const sending = useIsMutating({ mutationKey: sendKey }) > 0;
  const lastSend = useMutationState({
    filters: { mutationKey: sendKey },
    select: (mutation) => ({
      status: mutation.state.status,
      error: mutation.state.error,
      nonce: (mutation.state.variables as OutboxItem | undefined)?.clientNonce,
    }),
  }).at(-1);
  const sendError =
    outboxItem !== null &&
    lastSend?.status === 'error' &&
    lastSend.nonce === outboxItem.clientNonce &&
    !sending
      ? lastSend.error
      : null;

  const focusInsideBox = () => boxRef.current?.contains(document.activeElement) ?? false;
  const replyToId = replyTo?.id ?? restoredReplyId;

  const writeDraft = (draft: Draft): Promise<void> => {
    const keep = draft.body !== '' || draft.replyToId !== null || draft.media.length > 0;
    return (keep ? store.saveDraft(scope, draft) : store.deleteDraft(scope)).then(
      () => {
        if (mounted.current && pending.current === draft) setStorageError(null);
      },
      () => {
        if (mounted.current) setStorageError(DRAFT_WRITE_FAILED_TEXT);
        else toast.error(DRAFT_WRITE_FAILED_TEXT);
      },
    );
  };

  const setMedia = (update: (current: readonly MediaAsset[]) => readonly MediaAsset[]) => {
    setMediaState(update);
  };

  const attachments = useAttachments({
    media,
    setMedia,
    canAttach: ready && outboxItem === null && !sending,
    maxUploadBytes,
    saveDraftWith: async (remaining) => {
      await store.saveDraft(scope, {
        body,
        format,
        replyToId,
        media: [...remaining],
        updatedAt: new Date().toISOString(),
        ...(carriedNonce === null ? {} : { clientNonce: carriedNonce }),
      });
    },
  });

  // Restore: once at mount, and again whenever the outbox item goes away, also when it came and
  // went between two renders (a send answered at once leaves the editor waiting).
  useEffect(() => {
    if (!outbox.isSuccess) return undefined;
    const seen = restoredWith.current;
    const due = seen === undefined || (outboxItem === null && (seen !== null || !ready));
    if (!due) return undefined;
    if (focusInsideBox()) focusIntent.current = true;
    let live = true;
    store.loadDraft(scope).then(
      (draft) => {
        if (!live) return;
        setRestoredReplyId(outboxItem?.replyToId ?? draft?.replyToId ?? null);
        setCarriedNonce(draft?.clientNonce ?? null);
        setBody(outboxItem?.body || draft?.body || '');
        setFormat(outboxItem?.format ?? draft?.format ?? null);
        setMediaState(
          outboxItem !== null && outboxItem.media.length > 0
            ? outboxItem.media
            : (draft?.media ?? []),
        );
        setRestoreCount((count) => count + 1);
        setStorageError(null);
        setReady(true);
        restoredWith.current = outboxItem;
      },
      () => {
        if (live) setStorageError(RESTORE_FAILED_TEXT);
      },
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- runs on the outbox item and retries only
  }, [outbox.isSuccess, outboxItem, ready, scope, reloadCount]);

  // Draft saving: 350 ms after the last change, and at least once a second while typing goes on,
  // so a crash in the middle of a long burst loses at most the last second of it.
  useEffect(() => {
    if (!ready || outboxItem !== null || sending) {
      pending.current = null;
      unwrittenSince.current = null;
      return undefined;
    }
    const changedAt = new Date();
    const now = changedAt.getTime();
    const draft: Draft = {
      body,
      format,
      replyToId,
      updatedAt: changedAt.toISOString(),
      media: [...media],
      ...(carriedNonce === null ? {} : { clientNonce: carriedNonce }),
    };
    pending.current = draft;
    const since = unwrittenSince.current ?? now;
    unwrittenSince.current = since;
    const delay = Math.min(
      DRAFT_WRITE_DELAY_MS,
      Math.max(0, since + DRAFT_WRITE_MAX_WAIT_MS - now),
    );
    const timer = window.setTimeout(() => {
      unwrittenSince.current = null;
      void writeDraft(draft);
    }, delay);
    return () => {
      window.clearTimeout(timer);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- writeDraft reads the same state
  }, [body, format, replyToId, media, carriedNonce, ready, outboxItem, sending]);

  // On unmount (or the page going away) the latest snapshot is written at once.
  useEffect(() => {
    mounted.current = true;
    const flush = () => {
      const draft = pending.current;
      return draft === null ? Promise.resolve() : writeDraft(draft);
    };
    const unregister = registerDraftFlush(flush);
    return () => {
      unregister();
      mounted.current = false;
      void flush();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one flush per mounted composer
  }, []);

  // Focus intent is dropped by any focus that lands outside the composer box.
  useEffect(() => {
    const onFocusIn = (event: FocusEvent) => {
      if (!(event.target instanceof Node) || boxRef.current?.contains(event.target) !== true) {
        focusIntent.current = false;
      }
    };
    document.addEventListener('focusin', onFocusIn);
    return () => {
      document.removeEventListener('focusin', onFocusIn);
    };
  }, []);

  // A new reply target brings the cursor to the editor.
  useEffect(() => {
    if (replyTo === null) return;
    boxRef.current?.querySelector<HTMLElement>('[contenteditable="true"]')?.focus();
  }, [replyTo]);

  const finishSent = async (item: OutboxItem) => {
    if (await store.completeOutboxItem(item)) {
      await queryClient.cancelQueries({ queryKey: outboxKey });
      if (mounted.current) {
        setReady(false);
        setRestoredReplyId(null);
        latest.current.onCancelReply?.();
      }
      queryClient.setQueryData(outboxKey, null);
    }
    void queryClient.invalidateQueries({ queryKey: queryKeys.messages.of(item.conversationId) });
    if (item.threadRootId) {
      void queryClient.invalidateQueries({ queryKey: queryKeys.thread.of(item.threadRootId) });
    }
    void queryClient.invalidateQueries({ queryKey: queryKeys.conversations.all });
  };

  const mutation = useMutation({
    mutationKey: sendKey,
    mutationFn: async (item: OutboxItem) => {
      try {
        await store.saveDraft(scope, draftOf(item));
        await store.saveOutboxItem(item);
      } catch {
        throw new LocalWriteError(SEND_WRITE_FAILED_TEXT);
      }
      queryClient.setQueryData(outboxKey, item);
      const message = await sendMessage(item.conversationId, {
        body: item.body,
        clientNonce: item.clientNonce,
        replyToId: item.replyToId,
        mediaIds: item.media.map((asset) => asset.id),
        format: item.format,
        threadRootId: item.threadRootId ?? null,
      });
      await finishSent(item);
      return message;
    },
    onError: (failure) => {
      if (failure instanceof LocalWriteError && mounted.current) setStorageError(failure.message);
    },
  });

  const sendState = {
    format,
    mediaCount: media.length,
    ready,
    sending,
    hasOutboxItem: outboxItem !== null,
    uploading: attachments.uploading,
  };

  const send = (content: FormattedBody = { body, format }) => {
    const normalized = normalizeMessageBody(content);
    if (!maySend({ ...sendState, body: normalized.body, format: normalized.format })) return;
    const item: OutboxItem = {
      clientNonce: carriedNonce ?? randomUuid(),
      conversationId,
      scopeKey: scope,
      threadRootId,
      body: normalized.body,
      format: normalized.format,
      replyToId,
      createdAt: new Date().toISOString(),
      media: [...media],
    };
    pending.current = null;
    attachments.clearNotice();
    setStorageError(null);
    if (focusInsideBox()) focusIntent.current = true;
    mutation.mutate(item);
  };

  const retry = () => {
    if (outboxItem === null || sending) return;
    mutation.mutate(outboxItem);
  };

  const edit = async () => {
    if (outboxItem === null || sending || editing.current) return;
    editing.current = true;
    focusIntent.current = true;
    // Unless the service refused it, the attempt may have landed: then it is done, not repeated.
    // When that cannot be told, the text comes back all the same and keeps the message's nonce,
    // so whatever is sent next cannot make a second copy. A refused attempt stored nothing: its
    // text comes back as a new message.
    const refused = refusedByService(sendError);
    const landed = refused ? false : await lookUpLanded(outboxItem);
    try {
      if (landed === true) {
        await finishSent(outboxItem);
        return;
      }
      const taken = draftOf(outboxItem);
      await store.saveDraft(scope, refused ? { ...taken, clientNonce: undefined } : taken);
      await store.deleteOutboxItem(scope);
    } catch {
      if (mounted.current) setStorageError(EDIT_OPEN_FAILED_TEXT);
      return;
    } finally {
      editing.current = false;
    }
    if (mounted.current) setReady(false);
    queryClient.setQueryData(outboxKey, null);
    mutation.reset();
  };

  const retryStorage = () => {
    if (outboxItem !== null && storageError !== null) {
      void edit();
      return;
    }
    const draft = pending.current;
    if (ready && draft !== null) {
      void writeDraft(draft);
      return;
    }
    setReloadCount((count) => count + 1);
    void outbox.refetch();
  };

  const onChange = (content: FormattedBody) => {
    setBody(content.body);
    setFormat(content.format);
    // An emptied editor holds a new message from here on.
    if (content.body.trim() === '' && media.length === 0) setCarriedNonce(null);
    const now = Date.now();
    if (content.body !== '' && now - lastTyping.current >= TYPING_REPORT_INTERVAL_MS) {
      lastTyping.current = now;
      sendTyping(conversationId).catch(() => undefined);
    }
  };

  const onArrowUpEmpty = (): boolean => {
    if (threadRootId !== null) return false;
    return editLastOwnMessage(conversationId);
  };

  const onEditable = (element: HTMLElement) => {
    if (!focusIntent.current || sending || outboxItem !== null) return;
    const active = document.activeElement;
    if (active === document.body || active === null || wrapRef.current?.contains(active) === true) {
      element.focus();
    }
  };

  const toggleExpanded = () => {
    workspaceStore.getState().setComposerExpanded(!workspaceStore.getState().composerExpanded);
    window.requestAnimationFrame(() => {
      boxRef.current?.querySelector<HTMLElement>('[contenteditable="true"]')?.focus();
    });
  };

  const focusAttachOrEditor = () => {
    const button = attachButton.current;
    if (button !== null && !button.disabled) button.focus();
    else boxRef.current?.querySelector<HTMLElement>('[contenteditable="true"]')?.focus();
  };

  const chooseFiles = (files: readonly File[]) => {
    const started = attachments.attachFiles(files);
    if (fileInput.current !== null) fileInput.current.value = '';
    if (!started && document.activeElement === fileInput.current) focusAttachOrEditor();
  };

  const editorDisabled = !ready || sending || outboxItem !== null;
  const blocked = editorDisabled || attachments.uploading;
  const bannerState: OutboxBannerState | null =
    outboxItem === null
      ? null
      : sending
        ? { kind: 'sending' }
        : sendError !== null
          ? { kind: 'failed', message: errorMessage(sendError) }
          : { kind: 'restored' };
  const storageText = storageError ?? (outbox.isError ? OUTBOX_READ_FAILED_TEXT : null);
  const hint = composerHint(body.length);
  const label = editorLabel(title);

  return (
    <div
      className="composer-wrap"
      data-composer-scope={scope}
      ref={wrapRef}
      onKeyDown={(event) => {
        if ((event.ctrlKey || event.metaKey) && event.shiftKey && event.key.toLowerCase() === 'x') {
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
      {replyToId !== null && outboxItem === null && (
        <div className="composer-reply">
          <Reply size={16} aria-hidden="true" />
          <div className="composer-reply-text">
            <strong>{replyTo?.sender?.displayName ?? SAVED_REPLY_NAME}</strong>
            <span>{replyTo?.body ?? SAVED_REPLY_BODY}</span>
          </div>
          <IconButton
            size="sm"
            label={CANCEL_REPLY_LABEL}
            onClick={() => {
              setRestoredReplyId(null);
              onCancelReply?.();
            }}
          >
            <X size={14} aria-hidden="true" />
          </IconButton>
        </div>
      )}
      {bannerState !== null && (
        <OutboxBanner state={bannerState} onRetry={retry} onEdit={() => void edit()} />
      )}
      {storageText !== null && (
        <div className="composer-storage-error" role="alert">
          <span>{storageText}</span>
          <button type="button" className="button button-secondary" onClick={retryStorage}>
            {RETRY_TEXT}
          </button>
        </div>
      )}
      {media.length > 0 && outboxItem === null && (
        <AttachedMedia
          media={media}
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
      <div className={joinClassNames('composer', expanded && 'composer-expanded')} ref={boxRef}>
        <Suspense fallback={<RichEditorLoading label={label} />}>
          <LazyRichTextEditor
            key={`${scope}:${String(ready)}:${String(restoreCount)}`}
            editorRef={editorHandle}
            body={body}
            format={format}
            expanded={expanded}
            disabled={editorDisabled}
            label={label}
            onChange={onChange}
            onSubmit={send}
            onEditable={onEditable}
            onArrowUpEmpty={onArrowUpEmpty}
            onPaste={(event) => {
              const files = [...event.clipboardData.files];
              if (files.length === 0) return;
              event.preventDefault();
              event.stopPropagation();
              chooseFiles(files);
            }}
          />
        </Suspense>
        <div className="composer-tools">
          <input
            ref={fileInput}
            type="file"
            hidden
            multiple
            accept={ATTACHMENT_ACCEPT}
            onChange={(event) => {
              chooseFiles([...(event.currentTarget.files ?? [])]);
            }}
          />
          <IconButton
            ref={attachButton}
            label={ATTACH_LABEL}
            data-attachment-trigger=""
            disabled={blocked || media.length >= 10}
            onClick={() => fileInput.current?.click()}
          >
            {attachments.uploading ? (
              <Loader2 className="composer-spinner" size={18} aria-hidden="true" />
            ) : (
              <Paperclip size={18} aria-hidden="true" />
            )}
          </IconButton>
          <IconButton
            label={expanded ? FORMAT_CLOSE_LABEL : FORMAT_OPEN_LABEL}
            aria-pressed={expanded}
            aria-keyshortcuts={FORMAT_SHORTCUT}
            onClick={toggleExpanded}
          >
            <Type size={18} aria-hidden="true" />
          </IconButton>
          <EmojiButton
            disabled={editorDisabled}
            onSelect={(emoji) => {
              editorHandle.current?.insertText(emoji);
            }}
          />
          {expanded && (
            <span className="composer-hint">
              {hint.kind === 'count' ? (
                <span className={joinClassNames(hint.over && 'composer-count-over')}>
                  {hint.text}
                </span>
              ) : (
                <>
                  <kbd>Ctrl</kbd>
                  <kbd>Enter</kbd>
                  {SENDS_TEXT}
                </>
              )}
            </span>
          )}
          <button
            type="button"
            className="send-button"
            aria-label={SEND_LABEL}
            data-sending={sending ? '' : undefined}
            disabled={!sendButtonEnabled({ ...sendState, body })}
            onClick={() => {
              send();
            }}
          >
            <Send size={18} aria-hidden="true" />
          </button>
        </div>
      </div>
    </div>
  );
}
