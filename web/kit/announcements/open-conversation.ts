// Opening a conversation from its announcement: the in-app toast or a click on the desktop
// notification, which may come while the window is hidden or minimised.
import { z } from 'zod';
import { selectConversation, setRail } from '../workspace-store';
import { onNotificationAction } from '../../service/native/notifications';
import { bringWindowToFront } from '../../service/native/window';

/** Shows the conversation in the messages rail and brings the window to the front. */
export async function openConversationFromNotification(conversationId: string): Promise<void> {
  selectConversation(conversationId);
  setRail('messages');
  // The conversation is open whether or not the window comes forward.
  await bringWindowToFront();
}

const ActionExtraSchema = z.object({ conversationId: z.string() });

/** The conversation a clicked notification's `extra` names, or null when it names none. */
export function notificationActionConversation(extra: unknown): string | null {
  const parsed = ActionExtraSchema.safeParse(extra);
  return parsed.success ? parsed.data.conversationId : null;
}

/**
 * Opens the conversation of every desktop notification the user clicks, for as long as the
 * main window's connection lives. Returns the function that stops it.
 */
export function startNotificationActions(
  open: (conversationId: string) => unknown = openConversationFromNotification,
): () => void {
  return onNotificationAction((extra) => {
    const conversationId = notificationActionConversation(extra);
    if (conversationId !== null) void open(conversationId);
  });
}
