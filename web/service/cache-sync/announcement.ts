// Announcing a new message the user is not looking at: a toast inside the focused window, a
// desktop notification through the shell otherwise.
import type { QueryClient } from '@tanstack/react-query';
import { workspaceStore } from '../../shell/workspace-store';
import { invoke, isDesktopShell } from '../desktop-bridge';
import { accountEpoch, isCurrentAccount, queryClient } from '../query-client';
import type { MessageNewPayload } from '../realtime/payloads';
import { showMessageToast } from './message-toast';
import {
  isMutedConversation,
  isNotifiableMessage,
  messagePreviewText,
  messageSenderName,
} from './message-text';
import { openConversationFromNotification } from './open-conversation';
import { findCachedConversation } from './read-state';

export const IS_PERMISSION_GRANTED = 'plugin:notification|is_permission_granted';
export const REQUEST_PERMISSION = 'plugin:notification|request_permission';
export const NOTIFY = 'plugin:notification|notify';
export const MESSAGE_NOTIFICATION_SUMMARY = 'Tavlo xabari';

export interface MessageNotificationOptions {
  readonly title: string;
  readonly body: string;
  readonly largeBody: string;
  readonly summary: string;
  readonly group: string;
  readonly autoCancel: boolean;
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

// The window asks the user at most once; every later message waits for that same answer.
let permissionRequest: Promise<unknown> | null = null;

/** Forgets the window's permission request (tests start each case afresh). */
export function forgetNotificationPermissionRequest(): void {
  permissionRequest = null;
}

async function notificationsPermitted(): Promise<boolean> {
  const decided = typeof Notification === 'undefined' ? 'default' : Notification.permission;
  if (decided !== 'default') return decided === 'granted';
  return (await invoke(IS_PERMISSION_GRANTED)) === true;
}

async function permissionGranted(): Promise<boolean> {
  if (await notificationsPermitted()) return true;
  // A failed request is no answer of the user's, so the next message may ask again.
  permissionRequest ??= invoke(REQUEST_PERMISSION).catch((failure: unknown) => {
    permissionRequest = null;
    throw failure;
  });
  return (await permissionRequest) === 'granted';
}

function isOpenInFocusedWindow(conversationId: string): boolean {
  const { rail, conversationId: selected } = workspaceStore.getState();
  return rail === 'messages' && selected === conversationId;
}

async function sendDesktopNotification(payload: MessageNewPayload): Promise<void> {
  const epoch = accountEpoch();
  try {
    if (!(await permissionGranted())) return;
    // The user may have signed out while the permission was asked for.
    if (!isCurrentAccount(epoch)) return;
    await invoke(NOTIFY, { options: messageNotificationOptions(payload) });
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
  if (!isDesktopShell()) return;
  await sendDesktopNotification(payload);
}
