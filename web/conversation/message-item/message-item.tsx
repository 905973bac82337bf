import { useMutation, useQueryClient } from '@tanstack/react-query';
import { Check, CheckCheck, MessagesSquare, Pencil, Reply, Trash2 } from 'lucide-react';
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { createPortal } from 'react-dom';
import { errorMessage } from '../../service/api-error';
import { deleteMessage, editMessage, setMessageReaction } from '../../service/endpoints';
import type { Message } from '../../service/types';
import { avatarColorSlot, FlatAvatar, ProfileMark } from '../../kit/avatars';
import { ConversationActionConfirmation, IconButton, joinClassNames } from '../../kit';
import { MessageCards } from '../cards';
import { ReactionPicker } from '../emoji';
import {
  EMOJI_BUBBLE_CLASS,
  MessageRichText,
  normalizeMessageBody,
  takesEmojiBubble,
  type FormattedBody,
} from '../rich-text';
import { MessageActionsMenu } from './message-actions-menu';
import { isKeyboardNavigating, subscribeKeyboardNavigation } from './keyboard-navigation';
import { invalidateChangedMessageCaches, invalidateMessageCaches } from './message-caches';
import { MessageEditForm } from './message-edit-form';
import { QUICK_REACTIONS, ReactionError, ReactionRow } from './message-reactions';
import {
  messageTime,
  SENDER_FALLBACK_NAME,
  senderAvatarUrl,
  senderName,
  senderVerified,
} from './message-sender';
import { systemMessageText } from './system-message-text';
import './message-row.css';

export const MESSAGE_EDIT_WINDOW_MS = 900_000;
/** A row this close below its list's top draws its toolbar inside itself. */
export const TOOLBAR_INSIDE_PX = 32;
const ENTERING_MS = 6000;
const SCROLL_LIST_SELECTOR = '.message-virtuoso, .conversation-thread-list';
const DELETE_PROMPT = "Xabar suhbatdagi hamma uchun o'chiriladi. Buni ortga qaytarib bo'lmaydi.";
const DELETED_TEXT = "Xabar o'chirilgan";
const REPLY_WITHOUT_BODY_TEXT = 'Xabar';

/** Whether the viewer may still edit the message, by the local clock at `now`. */
export function canEditMessage(
  message: Pick<Message, 'viewer' | 'isDeleted' | 'createdAt'>,
  now: number,
): boolean {
  const age = now - Date.parse(message.createdAt);
  // Strictly inside the window: the service refuses an edit at the window's end.
  return message.viewer.isAuthor && !message.isDeleted && age < MESSAGE_EDIT_WINDOW_MS;
}

/** The bubble's classes: deleted, pictures only, or one large emoji. */
export function messageBubbleClasses(message: Message, editing: boolean): string {
  const body = message.body ?? '';
  const media =
    body === '' &&
    !message.isDeleted &&
    message.replyTo === null &&
    !editing &&
    message.attachments.length > 0 &&
    message.attachments.every((attachment) => attachment.kind === 'IMAGE');
  return joinClassNames(
    'message-bubble',
    message.isDeleted && 'message-bubble-deleted',
    media && 'message-bubble-media',
    takesEmojiBubble(message, editing) && EMOJI_BUBBLE_CLASS,
  );
}

/** Sets `data-toolbar-inside` while the row's top is near the top of its scrolling list. */
function placeToolbar(row: HTMLElement): void {
  const list = row.closest(SCROLL_LIST_SELECTOR);
  const inside =
    list !== null &&
    row.getBoundingClientRect().top - list.getBoundingClientRect().top < TOOLBAR_INSIDE_PX;
  if (inside) row.setAttribute('data-toolbar-inside', '');
  else row.removeAttribute('data-toolbar-inside');
}

export interface MessageItemProps {
  readonly message: Message;
  readonly own: boolean;
  readonly compact: boolean;
  readonly endsGroup: boolean;
  readonly read?: boolean;
  readonly highlighted?: boolean;
  readonly onHighlightReady?: (element: HTMLElement) => void;
  readonly onReply: () => void;
  readonly onThread: () => void;
}

interface ReactionToggle {
  readonly emoji: string;
  readonly add: boolean;
}

export function MessageItem(props: MessageItemProps) {
  if (props.message.type === 'SYSTEM') return <SystemMessage {...props} />;
  return <MessageRow {...props} />;
}

function SystemMessage({ message, highlighted = false, onHighlightReady }: MessageItemProps) {
  const ref = useHighlightReport(highlighted, onHighlightReady);
  return (
    <article
      ref={ref}
      className={joinClassNames('system-message', highlighted && 'message-row-highlighted')}
      data-message-id={message.id}
      tabIndex={highlighted ? -1 : undefined}
    >
      {systemMessageText(message)}
    </article>
  );
}

function useHighlightReport(
  highlighted: boolean,
  onHighlightReady: ((element: HTMLElement) => void) | undefined,
) {
  const ref = useRef<HTMLElement>(null);
  useEffect(() => {
    if (highlighted && ref.current !== null) onHighlightReady?.(ref.current);
  }, [highlighted, onHighlightReady]);
  return ref;
}

function MessageRow({
  message,
  own,
  compact,
  endsGroup,
  read = false,
  highlighted = false,
  onHighlightReady,
  onReply,
  onThread,
}: MessageItemProps) {
  const client = useQueryClient();
  const rowRef = useHighlightReport(highlighted, onHighlightReady);
  const [editing, setEditing] = useState<FormattedBody | null>(null);
  const [deleteOpen, setDeleteOpen] = useState(false);
  // The toolbar is drawn once the row is first pointed at or entered: most rows scroll past
  // without either, and its buttons and menu are most of a row's work.
  const [entered, setEntered] = useState(false);
  const tabbing = useSyncExternalStore(
    subscribeKeyboardNavigation,
    isKeyboardNavigating,
    isKeyboardNavigating,
  );
  const focusRowAfterEdit = useRef(false);
  // Read when drawn: the window and the entrance are judged against the clock of this drawing.
  const [drawnAt] = useState(() => Date.now());
  const refresh = () => {
    invalidateMessageCaches(client, message.conversationId);
  };

  const edit = useMutation({
    mutationFn: (content: FormattedBody) => {
      const normalized = normalizeMessageBody(content);
      // Only invisible marks left is no message: never send an empty edit.
      if (normalized.body === '') return Promise.reject(new Error(EMPTY_EDIT_TEXT));
      return editMessage(message.id, normalized.body, normalized.format);
    },
    onSuccess: () => {
      setEditing(null);
      invalidateChangedMessageCaches(client, message.conversationId);
    },
  });
  const reaction = useMutation({
    mutationFn: ({ emoji, add }: ReactionToggle) => setMessageReaction(message.id, emoji, add),
    onSuccess: refresh,
  });
  const removal = useMutation({
    mutationFn: () => deleteMessage(message.id),
    onSuccess: () => {
      invalidateChangedMessageCaches(client, message.conversationId);
    },
  });

  useEffect(() => {
    if (editing !== null || !focusRowAfterEdit.current) return;
    focusRowAfterEdit.current = false;
    const row = rowRef.current;
    const active = document.activeElement;
    if (row !== null && (active === document.body || row.contains(active))) {
      row.focus();
    }
  }, [editing, rowRef]);

  const name = senderName(message);
  const time = messageTime(message.createdAt);
  const editable = canEditMessage(message, drawnAt);
  const entering = Math.abs(drawnAt - Date.parse(message.createdAt)) < ENTERING_MS;
  const inThread = message.threadRootId !== null;
  const hasBody = message.body !== null && message.body !== '';
  const avatarShown = !compact && (message.sender !== null || message.senderBusiness !== null);
  const reactionBusy = reaction.isPending;

  const toggleReaction = (emoji: string) => {
    const existing = message.reactions.find((candidate) => candidate.emoji === emoji);
    reaction.mutate({ emoji, add: existing?.reacted !== true });
  };

  const startEditing = () => {
    setEditing({ body: message.body ?? '', format: message.format });
  };
  const stopEditing = () => {
    focusRowAfterEdit.current = true;
    edit.reset();
    setEditing(null);
  };
  const saveEdit = (content: FormattedBody) => {
    const row = rowRef.current;
    focusRowAfterEdit.current = row !== null && row.contains(document.activeElement);
    edit.mutate(content);
  };

  const enter = (event: { currentTarget: HTMLElement }) => {
    placeToolbar(event.currentTarget);
    setEntered(true);
  };
  // An editable row keeps its toolbar drawn: the composer's Arrow-Up presses its edit button.
  const toolbar = entered || tabbing || editable;

  return (
    <article
      ref={rowRef}
      className={joinClassNames(
        'message-row',
        compact && 'message-row-compact',
        endsGroup && 'message-row-group-end',
        own && 'message-row-own',
        highlighted && 'message-row-highlighted',
        entering && 'message-row-entering',
      )}
      data-message-id={message.id}
      tabIndex={0}
      aria-label={`${name}, ${time}`}
      onPointerEnter={enter}
      onFocus={enter}
    >
      <div
        className="message-avatar-cell"
        data-avatar-color={avatarShown ? avatarColorSlot(name) : undefined}
      >
        {avatarShown ? (
          <FlatAvatar
            src={(message.sender?.avatarThumbUrl ?? senderAvatarUrl(message)) || null}
            name={name}
            profileStyle={message.sender?.profileStyle ?? null}
            className="message-sender-avatar"
          />
        ) : (
          <time className="message-side-time">{time}</time>
        )}
      </div>
      <div className="message-main">
        {!compact && (
          <div className="message-sender-line">
            {!own && (
              <>
                <strong className="message-sender-name">{name}</strong>
                {message.sender !== null ? (
                  <ProfileMark
                    profileBadge={message.sender.profileBadge}
                    profileStyle={message.sender.profileStyle}
                    isVerified={message.sender.isVerified}
                    isOfficial={message.sender.isOfficial}
                    isSpam={message.sender.isSpam}
                  />
                ) : (
                  senderVerified(message) && <ProfileMark isVerified />
                )}
              </>
            )}
            <time className="message-time">{time}</time>
            {message.isEdited && <span className="message-edited">tahrirlangan</span>}
          </div>
        )}
        <div className={messageBubbleClasses(message, editing !== null)}>
          {message.replyTo !== null && (
            <div className="reply-preview">
              <strong>{message.replyTo.sender?.displayName ?? SENDER_FALLBACK_NAME}</strong>
              <span>{message.replyTo.body ?? REPLY_WITHOUT_BODY_TEXT}</span>
            </div>
          )}
          {editing !== null ? (
            <MessageEditForm
              initial={editing}
              pending={edit.isPending}
              error={edit.isError ? errorMessage(edit.error) : null}
              onSave={saveEdit}
              onCancel={stopEditing}
            />
          ) : message.isDeleted ? (
            <p className="message-deleted">{DELETED_TEXT}</p>
          ) : (
            hasBody &&
            message.profileStyleGift === null && (
              <MessageRichText body={message.body ?? ''} format={message.format} />
            )
          )}
          {!message.isDeleted && <MessageCards message={message} own={own} />}
          {/* A grouped row has no sender line to carry the mark: it ends the bubble instead. */}
          {compact && message.isEdited && editing === null && (
            <span className="message-edited message-edited-end">tahrirlangan</span>
          )}
          {message.stats.replies > 0 && !inThread && (
            <button type="button" className="message-thread-count" onClick={onThread}>
              {message.stats.replies} ta javobni ko'rish
            </button>
          )}
          {own && <DeliveryMark read={read} />}
        </div>
        {message.reactions.length > 0 && (
          <ReactionRow
            reactions={message.reactions}
            disabled={reactionBusy}
            onToggle={toggleReaction}
          />
        )}
        {reaction.isError && (
          <ReactionError
            text={errorMessage(reaction.error)}
            onRetry={() => {
              reaction.mutate(reaction.variables);
            }}
            onDismiss={() => {
              reaction.reset();
            }}
          />
        )}
      </div>
      {toolbar && !message.isDeleted && editing === null && (
        <div className="message-hover-actions">
          {QUICK_REACTIONS.map((emoji) => {
            const reacted = message.reactions.some(
              (candidate) => candidate.emoji === emoji && candidate.reacted,
            );
            return (
              <button
                key={emoji}
                type="button"
                className="message-quick-reaction"
                aria-label={`${emoji} reaksiyasi`}
                aria-pressed={reacted}
                // Unavailable, not disabled, while a reaction is sent: a disabled control drops
                // the focus, and the toolbar with it.
                aria-disabled={reactionBusy ? true : undefined}
                onClick={() => {
                  if (!reactionBusy) toggleReaction(emoji);
                }}
              >
                {emoji}
              </button>
            );
          })}
          <ReactionPicker disabled={reactionBusy} onSelect={toggleReaction} />
          <IconButton size="sm" label="Javob" onClick={onReply}>
            <Reply size={16} aria-hidden="true" />
          </IconButton>
          {!inThread && (
            <IconButton size="sm" label="Tarmoqda javob berish" onClick={onThread}>
              <MessagesSquare size={16} aria-hidden="true" />
            </IconButton>
          )}
          {editable && (
            <IconButton
              size="sm"
              label="Tahrirlash"
              data-edit-trigger=""
              disabled={edit.isPending}
              onClick={startEditing}
            >
              <Pencil size={16} aria-hidden="true" />
            </IconButton>
          )}
          {message.viewer.canDelete && (
            <IconButton
              size="sm"
              label="O'chirish"
              className="danger-action"
              onClick={() => {
                removal.reset();
                setDeleteOpen(true);
              }}
            >
              <Trash2 size={16} aria-hidden="true" />
            </IconButton>
          )}
          <MessageActionsMenu message={message} onThread={onThread} />
        </div>
      )}
      {deleteOpen &&
        createPortal(
          <ConversationActionConfirmation
            kind="delete-message"
            name={name}
            prompt={DELETE_PROMPT}
            busy={removal.isPending}
            error={removal.isError ? errorMessage(removal.error) : null}
            onConfirm={(close) => {
              removal.mutate(undefined, { onSuccess: close });
            }}
            onClose={() => {
              setDeleteOpen(false);
            }}
          />,
          document.body,
        )}
    </article>
  );
}

const EMPTY_EDIT_TEXT = "Xabar matni bo'sh bo'lmasligi kerak.";

function DeliveryMark({ read }: { readonly read: boolean }) {
  const label = read ? "O'qildi" : 'Yuborildi';
  return (
    <span
      className={joinClassNames('message-delivery', read && 'message-delivery-read')}
      role="img"
      aria-label={label}
      title={label}
    >
      {read ? <CheckCheck size={14} aria-hidden="true" /> : <Check size={14} aria-hidden="true" />}
    </span>
  );
}
