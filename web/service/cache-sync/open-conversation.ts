// Opening a conversation from its announcement: the in-app toast or a click on the desktop
// notification, which may come while the window is hidden or minimised.
import { z } from 'zod';
import { selectConversation, setRail } from '../../shell/workspace-store';
import { currentWindowLabel, invoke, isDesktopShell, listen } from '../desktop-bridge';

const SHOW_WINDOW = 'plugin:window|show';
const UNMINIMIZE_WINDOW = 'plugin:window|unminimize';
const FOCUS_WINDOW = 'plugin:window|set_focus';

export const REGISTER_NOTIFICATION_LISTENER = 'plugin:notification|register_listener';
export const REMOVE_NOTIFICATION_LISTENER = 'plugin:notification|remove_listener';
/** The notification service's event for a click on one of its notifications. */
export const NOTIFICATION_ACTION = 'actionPerformed';
/** The page event under which the shell delivers that click, with the notification's `extra`. */
export const NOTIFICATION_ACTION_EVENT = `notification:${NOTIFICATION_ACTION}`;

/** Shows the conversation in the messages rail and brings the window to the front. */
export async function openConversationFromNotification(conversationId: string): Promise<void> {
  selectConversation(conversationId);
  setRail('messages');
  if (!isDesktopShell()) {
    window.focus();
    return;
  }
  const label = currentWindowLabel();
  // One after another: focusing a window that is still hidden or minimised does nothing.
  for (const command of [SHOW_WINDOW, UNMINIMIZE_WINDOW, FOCUS_WINDOW]) {
    try {
      await invoke(command, { label });
    } catch {
      // The window is brought forward as far as it goes; the conversation is open either way.
    }
  }
}

const ActionExtraSchema = z.object({ conversationId: z.string() });

// The action carries the notification's `extra`, at its top or inside the notification it names.
const NotificationActionSchema = z.union([
  z.object({ extra: ActionExtraSchema }),
  z.object({ notification: z.object({ extra: ActionExtraSchema }) }),
]);

/** The conversation a notification action names, or null when it names none. */
export function notificationActionConversation(payload: unknown): string | null {
  const action = NotificationActionSchema.safeParse(payload);
  if (!action.success) return null;
  return 'extra' in action.data
    ? action.data.extra.conversationId
    : action.data.notification.extra.conversationId;
}

/**
 * Opens the conversation of every desktop notification the user clicks, for as long as the
 * main window's connection lives. Returns the function that stops it.
 */
export function startNotificationActions(
  open: (conversationId: string) => unknown = openConversationFromNotification,
): () => void {
  if (!isDesktopShell()) return () => undefined;
  let active = true;
  let listenerId: unknown = null;
  const removeRegistration = (id: unknown) => {
    invoke(REMOVE_NOTIFICATION_LISTENER, { event: NOTIFICATION_ACTION, id }).catch(() => {
      // The page ignores the clicks from now on either way.
    });
  };
  const stopListening = listen(NOTIFICATION_ACTION_EVENT, ({ payload }) => {
    const conversationId = notificationActionConversation(payload);
    if (active && conversationId !== null) void open(conversationId);
  });
  invoke(REGISTER_NOTIFICATION_LISTENER, { event: NOTIFICATION_ACTION }).then(
    (id) => {
      // A registration that completes after the connection ended is removed at once.
      if (active) listenerId = id;
      else removeRegistration(id);
    },
    () => {
      // Without the registration no click arrives; there is nothing to tell the user.
    },
  );
  return () => {
    active = false;
    stopListening();
    if (listenerId !== null) removeRegistration(listenerId);
  };
}
