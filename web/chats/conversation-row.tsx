import { BellOff } from 'lucide-react';
import { memo, type KeyboardEvent, type MouseEvent } from 'react';
import { TypingDots, TypingLabel, useTypingUsers } from '../conversation';
import type { Conversation } from '../service/types';
import { avatarColorSlot, FlatAvatar, profileArtUrl, ProfileMark } from '../kit/avatars';
import {
  conversationAvatarUrl,
  conversationTitle,
  IconButton,
  isMutedConversation,
  joinClassNames,
  useLocalDay,
} from '../kit';
import { DRAFT_LABEL, secondLine, unreadBadgeText } from './conversation-list-model';
import { useDraftPreview } from './draft-previews';
import { formatConversationTime } from './format-conversation-time';

export const ROW_ACTIONS_LABEL = 'Suhbat amallari';
export const MUTED_LABEL = "Bildirishnomalar o'chirilgan";
const VERIFIED_TEXT = 'Tasdiqlangan';
// Where a menu opened by the row's own controls appears, relative to them.
const MORE_MENU_LEFT_PX = 200;
const MORE_MENU_BELOW_PX = 4;
const KEYBOARD_MENU_RIGHT_PX = 48;

export interface MenuRequest {
  readonly conversation: Conversation;
  readonly x: number;
  readonly y: number;
  readonly returnFocus: HTMLElement;
}

export interface ConversationRowProps {
  readonly conversation: Conversation;
  readonly selected: boolean;
  readonly onSelect: (conversation: Conversation) => void;
  readonly onMenu: (request: MenuRequest) => void;
}

export function rowButtonId(conversationId: string): string {
  return `conversation-row-${conversationId}`;
}

function openFromKeyboard(
  row: HTMLElement,
  conversation: Conversation,
  onMenu: (request: MenuRequest) => void,
): void {
  const box = row.getBoundingClientRect();
  onMenu({ conversation, x: box.left + KEYBOARD_MENU_RIGHT_PX, y: box.bottom, returnFocus: row });
}

/** The context menu of the row inside `event.currentTarget`, at the pointer or, by key, the row. */
export function openRowContextMenu(
  event: MouseEvent<HTMLElement>,
  conversation: Conversation,
  onMenu: (request: MenuRequest) => void,
): void {
  event.preventDefault();
  const row = event.currentTarget.querySelector<HTMLElement>('.conversation-row');
  if (row === null) return;
  const pointer = event.nativeEvent as Partial<PointerEvent>;
  // The keyboard's menu key gives no pointer position.
  const noPointer = pointer.pointerType === '' || (event.clientX === 0 && event.clientY === 0);
  if (noPointer) openFromKeyboard(row, conversation, onMenu);
  else onMenu({ conversation, x: event.clientX, y: event.clientY, returnFocus: row });
}

/**
 * One conversation of the list: the row and its more button. The list's own item element is the
 * row's shell (`conversation-row-shell`), which opens the context menu with `openRowContextMenu`. Memoised: the list renders every mounted row again on each scroll
 * step and on each change of the selection, and only the rows whose props changed need to.
 */
export const ConversationRow = memo(function ConversationRow({
  conversation,
  selected,
  onSelect,
  onMenu,
}: ConversationRowProps) {
  const typing = useTypingUsers(conversation.id);
  const draft = useDraftPreview(conversation.id);
  const title = conversationTitle(conversation);
  // A DM whose other person is gone shows under its own title.
  const counterpart = conversation.type === 'DM' ? conversation.counterpart : null;
  const avatarSrc = counterpart?.avatarThumbUrl ?? conversationAvatarUrl(conversation);
  const unread = conversation.viewer.unreadCount;
  const line = secondLine(conversation, typing, draft, selected);
  // Today's "HH:mm" reads "Kecha" once the day moves on while the list stays open.
  const today = useLocalDay();
  const time =
    conversation.lastMessage === null
      ? ''
      : formatConversationTime(conversation.lastMessage.at, today);

  const onRowKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10')) {
      event.preventDefault();
      openFromKeyboard(event.currentTarget, conversation, onMenu);
    }
  };

  return (
    <>
      <button
        type="button"
        id={rowButtonId(conversation.id)}
        data-conversation-id={conversation.id}
        className={joinClassNames(
          'conversation-row',
          selected && 'conversation-row-active',
          unread > 0 && 'conversation-row-unread',
        )}
        aria-current={selected ? 'page' : undefined}
        data-avatar-color={avatarColorSlot(title)}
        onClick={() => {
          onSelect(conversation);
        }}
        onKeyDown={onRowKeyDown}
      >
        <FlatAvatar
          src={avatarSrc || null}
          name={title}
          profileStyle={counterpart?.profileStyle}
          className={joinClassNames(
            'conversation-row-avatar',
            profileArtUrl(counterpart?.profileStyle) !== null && 'conversation-row-avatar-art',
          )}
        />
        <span className="conversation-row-first">
          <span className="conversation-row-title">{title}</span>
          {counterpart !== null && (
            <ProfileMark
              profileBadge={counterpart.profileBadge}
              profileStyle={counterpart.profileStyle}
              isVerified={counterpart.isVerified}
              isOfficial={counterpart.isOfficial}
            />
          )}
          {conversation.business?.isVerified === true && (
            <span className="verified-mark" title={VERIFIED_TEXT}>
              ✓
            </span>
          )}
          {isMutedConversation(conversation) && (
            <BellOff className="conversation-row-muted" size={13} aria-label={MUTED_LABEL} />
          )}
          <span className="conversation-row-time">{time}</span>
        </span>
        <span className="conversation-row-preview">
          {line.kind === 'typing' ? (
            <span className="conversation-typing">
              <TypingDots />
              <TypingLabel names={line.names} />
            </span>
          ) : line.kind === 'draft' ? (
            <>
              <span className="conversation-draft">{DRAFT_LABEL}</span> {line.text}
            </>
          ) : (
            line.text
          )}
        </span>
        {unread > 0 && <span className="conversation-row-badge">{unreadBadgeText(unread)}</span>}
      </button>
      <IconButton
        size="sm"
        label={ROW_ACTIONS_LABEL}
        className="conversation-row-more icon-button-subtle"
        onClick={(event) => {
          const box = event.currentTarget.getBoundingClientRect();
          onMenu({
            conversation,
            x: box.right - MORE_MENU_LEFT_PX,
            y: box.bottom + MORE_MENU_BELOW_PX,
            returnFocus: event.currentTarget,
          });
        }}
      />
    </>
  );
});
