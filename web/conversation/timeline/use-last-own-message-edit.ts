import { useQueryClient } from '@tanstack/react-query';
import { useLayoutEffect, type RefObject } from 'react';
import { queryKeys } from '../../service/query-keys';
import { handleWorkspaceAction } from '../../kit/workspace-actions';
import type { MessagePages } from './messages-query';
import { findLastOwnMessageId } from './timeline-model';

/**
 * Answers the composer's Arrow-Up in an empty editor: the viewer's last own message opens for
 * editing through its row's edit button, which an editable row keeps drawn.
 */
export function useLastOwnMessageEdit(
  conversationId: string,
  viewerId: string | null,
  regionRef: RefObject<HTMLElement | null>,
): void {
  const queryClient = useQueryClient();
  useLayoutEffect(
    () =>
      handleWorkspaceAction('editLastOwnMessage', (requested) => {
        if (requested !== conversationId) return false;
        const pages = queryClient.getQueryData<MessagePages>(queryKeys.messages.of(conversationId));
        const id = findLastOwnMessageId(pages?.pages ?? [], viewerId);
        if (id === null) return false;
        const trigger = regionRef.current?.querySelector<HTMLElement>(
          `[data-message-id="${CSS.escape(id)}"] [data-edit-trigger]`,
        );
        if (trigger === null || trigger === undefined) return false;
        trigger.click();
        return true;
      }),
    [conversationId, queryClient, regionRef, viewerId],
  );
}
