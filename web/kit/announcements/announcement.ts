// Announcing a new message the user is not looking at: a toast inside the focused window, a
// desktop notification through the shell otherwise.
import type { QueryClient } from '@tanstack/react-query';
import { workspaceStore } from '../workspace-store';
import {
  showDesktopNotification,
  type DesktopNotification,
} from '../../service/native/notifications';
import { accountEpoch, isCurrentAccount, queryClient } from '../../service/query-client';
import type { MessageNewPayload } from '../../service/realtime/payloads';
import { showMessageToast } from './message-toast';
import { isMutedConversation } from '../conversation-muted';
import { isNotifiableMessage, messagePreviewText, messageSenderName } from './message-text';
import { openConversationFromNotification } from './open-conversation';
import { findCachedConversation } from '../../service/cache-sync/read-state';

export const MESSAGE_NOTIFICATION_SUMMARY = 'Tavlo xabari';

export interface MessageNotificationOptions extends DesktopNotification {
  readonly extra: { readonly conversationId: string };
}

export function messageNotificationOptions(payload: MessageNewPayload): MessageNotificationOptions {
  const preview = messagePreviewText(payload.message);
  return {
    title: messageSenderName(payload.message),
    body: preview,
    largeBody: preview,
    summary: MESSAGE_NOTIFICATION_SUMMARY,
    group: payload.conversationId,
    autoCancel: true,
    extra: { conversationId: payload.conversationId },
  };
}

function isOpenInFocusedWindow(conversationId: string): boolean {
  const { rail, conversationId: selected } = workspaceStore.getState();
  return rail === 'messages' && selected === conversationId;
}

async function sendDesktopNotification(payload: MessageNewPayload): Promise<void> {
  const epoch = accountEpoch();
  try {
    // The user may have signed out while the permission was asked for.
    await showDesktopNotification(messageNotificationOptions(payload), () =>
      isCurrentAccount(epoch),
    );
  } catch {
    // A notification that cannot be shown is dropped; the chat list still shows the message.
  }
}

/**
 * Announces a new message unless it is the viewer's own, a system message, in a conversation
 * the viewer muted, or in the conversation open in the focused window.
 */
export async function notifyNewMessage(
  payload: MessageNewPayload,
  viewerId: string,
  client: QueryClient = queryClient,
): Promise<void> {
  if (!isNotifiableMessage(payload.message, viewerId)) return;
  // The client tells the user this conversation's notifications are off: keep to it.
  const conversation = findCachedConversation(payload.conversationId, client);
  if (conversation !== null && isMutedConversation(conversation)) return;
  const focused = document.hasFocus();
  if (focused && isOpenInFocusedWindow(payload.conversationId)) return;
  if (focused) {
    showMessageToast(payload, () => {
      void openConversationFromNotification(payload.conversationId);
    });
    return;
  }
  await sendDesktopNotification(payload);
}
