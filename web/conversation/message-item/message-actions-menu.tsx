import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { Ellipsis } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { errorMessage } from '../../service/api-error';
import { setMessagePinned } from '../../service/endpoints';
import { forwardToSaved } from './forward-once';
import type { Message } from '../../service/types';
import { IconButton } from '../../kit';
import {
  focusMessageActions,
  messageActionsId,
  useOpenMessageActionDialog,
} from './message-action-dialog-slot';
import { invalidateMessageAndListCaches } from './message-caches';

export const MESSAGE_ACTIONS_LABEL = 'Xabar amallari';
export const COPIED_SHOWN_MS = 2000;
const COPY_FAILED_TEXT = "Nusxalab bo'lmadi. Tizim ruxsatini tekshiring.";
const SAVED_TEXT = "Xabar saqlanganlarga qo'shildi";

export interface MessageActionsMenuProps {
  readonly message: Message;
  readonly onThread: () => void;
}

export function MessageActionsMenu({ message, onThread }: MessageActionsMenuProps) {
  const client = useQueryClient();
  const buttonRef = useRef<HTMLButtonElement>(null);
  const openDialog = useOpenMessageActionDialog();
  const [copied, setCopied] = useState(false);
  const [copyFailed, setCopyFailed] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // A press or focus elsewhere closed the menu: the focus is left where the person put it.
  const leftOutside = useRef(false);

  useEffect(
    () => () => {
      if (copiedTimer.current !== null) clearTimeout(copiedTimer.current);
    },
    [],
  );

  const refresh = () => {
    invalidateMessageAndListCaches(client, message.conversationId);
  };

  const pin = useMutation({
    mutationFn: (pinned: boolean) => setMessagePinned(message.id, pinned),
    onSuccess: refresh,
    onError: (failure) => {
      toast.error(errorMessage(failure));
    },
  });

  const save = useMutation({
    mutationFn: () => forwardToSaved(message),
    onSuccess: () => {
      toast.success(SAVED_TEXT);
      refresh();
    },
    onError: (failure) => {
      toast.error(errorMessage(failure));
    },
  });

  const copy = async () => {
    if (message.body === null) return;
    try {
      await navigator.clipboard.writeText(message.body);
    } catch {
      setCopyFailed(true);
      return;
    }
    setCopyFailed(false);
    setCopied(true);
    if (copiedTimer.current !== null) clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => {
      setCopied(false);
    }, COPIED_SHOWN_MS);
  };

  const hasBody = message.body !== null && message.body !== '';
  const shareable = hasBody && message.attachments.length === 0;

  return (
    <>
      <DropdownMenu.Root modal={false}>
        <DropdownMenu.Trigger asChild>
          <IconButton
            ref={buttonRef}
            id={messageActionsId(message.id)}
            size="sm"
            label={MESSAGE_ACTIONS_LABEL}
            className="icon-button-subtle"
          >
            <Ellipsis size={16} aria-hidden="true" />
          </IconButton>
        </DropdownMenu.Trigger>
        <DropdownMenu.Portal>
          <DropdownMenu.Content
            className="message-actions-menu"
            side="bottom"
            align="end"
            sideOffset={4}
            onInteractOutside={() => {
              leftOutside.current = true;
            }}
            onCloseAutoFocus={(event) => {
              event.preventDefault();
              // An item that moved the focus on (the thread's pane) keeps it.
              const dropped =
                document.activeElement === null || document.activeElement === document.body;
              if (dropped && !leftOutside.current)
                focusMessageActions(buttonRef.current, message.id);
              leftOutside.current = false;
            }}
          >
            {message.threadRootId === null && (
              <DropdownMenu.Item className="message-actions-item" onSelect={onThread}>
                Javoblar tarmog'i
              </DropdownMenu.Item>
            )}
            <DropdownMenu.Item
              className="message-actions-item"
              disabled={pin.isPending}
              onSelect={() => {
                pin.mutate(!message.isPinned);
              }}
            >
              {message.isPinned ? 'Qadalganlardan olish' : 'Xabarni qadash'}
            </DropdownMenu.Item>
            <DropdownMenu.Item
              className="message-actions-item"
              disabled={!hasBody}
              onSelect={(event) => {
                // The menu stays open so the item can say it copied.
                event.preventDefault();
                void copy();
              }}
            >
              {copied ? 'Nusxalandi' : 'Matnni nusxalash'}
            </DropdownMenu.Item>
            <DropdownMenu.Item
              className="message-actions-item"
              disabled={!shareable || save.isPending}
              onSelect={() => {
                save.mutate();
              }}
            >
              Saqlanganlarga qo'shish
            </DropdownMenu.Item>
            <DropdownMenu.Item
              className="message-actions-item"
              disabled={!shareable}
              onSelect={() => {
                openDialog?.(message, 'forward', buttonRef.current);
              }}
            >
              Yo'naltirish
            </DropdownMenu.Item>
            {!message.viewer.isAuthor && (
              <DropdownMenu.Item
                className="message-actions-item"
                onSelect={() => {
                  openDialog?.(message, 'report', buttonRef.current);
                }}
              >
                Shikoyat qilish
              </DropdownMenu.Item>
            )}
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
      {copyFailed && (
        <p className="message-copy-error" role="alert">
          {COPY_FAILED_TEXT}
        </p>
      )}
    </>
  );
}
