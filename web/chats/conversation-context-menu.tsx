import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { errorMessage } from '../service/api-error';
import { applyReadStateToCaches } from '../service/cache-sync';
import { markConversationRead } from '../service/endpoints';
import { queryKeys } from '../service/query-keys';
import type { Conversation } from '../service/types';
import { isMutedConversation } from '../kit';
import { workspaceStore } from '../kit/workspace-store';
import { useConversationAction, type ConversationAction } from './conversation-actions';
import type { MenuRequest } from './conversation-row';

export const MENU_TEXTS = {
  markRead: "O'qilgan deb belgilash",
  unpin: 'Qadalganlardan olish',
  pin: 'Tepaga qadash',
  unmute: 'Bildirishnomalarni yoqish',
  mute: 'Ovozsiz qilish',
  unarchive: 'Arxivdan chiqarish',
  archive: 'Arxivlash',
  details: 'Tafsilotlar',
} as const;

function useMarkRead(conversation: Conversation) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (seq: string) => markConversationRead(conversation.id, seq),
    onSuccess: async (state) => {
      applyReadStateToCaches(conversation.id, state, client);
      await client.invalidateQueries({ queryKey: queryKeys.conversations.all });
    },
    onError: (failure) => {
      toast.error(errorMessage(failure));
    },
  });
}

export interface ConversationContextMenuProps {
  readonly request: MenuRequest;
  readonly onClosed: () => void;
}

/** The quick actions of one row, at the point of its request; a new request is a new menu. */
export function ConversationContextMenu({ request, onClosed }: ConversationContextMenuProps) {
  const { conversation } = request;
  const action = useConversationAction(conversation, {
    onError: (failure) => {
      toast.error(errorMessage(failure));
    },
  });
  const markRead = useMarkRead(conversation);
  const { viewer, lastMessage } = conversation;
  const run = (name: ConversationAction) => {
    action.mutate(name);
  };

  const close = () => {
    onClosed();
    window.requestAnimationFrame(() => {
      if (request.returnFocus.isConnected) request.returnFocus.focus({ preventScroll: true });
    });
  };

  return (
    <DropdownMenu.Root
      open
      modal={false}
      onOpenChange={(open) => {
        if (!open) close();
      }}
    >
      <DropdownMenu.Trigger asChild>
        <span
          className="conversation-menu-anchor"
          style={{ position: 'fixed', left: request.x, top: request.y, width: 0, height: 0 }}
          aria-hidden="true"
        />
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          className="conversation-context-menu"
          side="bottom"
          align="start"
          onCloseAutoFocus={(event) => {
            event.preventDefault();
          }}
        >
          {viewer.unreadCount > 0 && lastMessage !== null && (
            <DropdownMenu.Item
              className="conversation-menu-item"
              onSelect={() => {
                markRead.mutate(lastMessage.seq);
              }}
            >
              {MENU_TEXTS.markRead}
            </DropdownMenu.Item>
          )}
          <DropdownMenu.Item
            className="conversation-menu-item"
            onSelect={() => {
              run('pin');
            }}
          >
            {viewer.isPinned ? MENU_TEXTS.unpin : MENU_TEXTS.pin}
          </DropdownMenu.Item>
          <DropdownMenu.Item
            className="conversation-menu-item"
            onSelect={() => {
              run('mute');
            }}
          >
            {isMutedConversation(conversation) ? MENU_TEXTS.unmute : MENU_TEXTS.mute}
          </DropdownMenu.Item>
          <DropdownMenu.Item
            className="conversation-menu-item"
            onSelect={() => {
              run('archive');
            }}
          >
            {viewer.isArchived ? MENU_TEXTS.unarchive : MENU_TEXTS.archive}
          </DropdownMenu.Item>
          <DropdownMenu.Separator className="conversation-menu-divider" />
          <DropdownMenu.Item
            className="conversation-menu-item"
            onSelect={() => {
              const store = workspaceStore.getState();
              store.selectConversation(conversation.id);
              store.setInspectorOpen(true);
            }}
          >
            {MENU_TEXTS.details}
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
