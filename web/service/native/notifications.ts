// Desktop notifications through the shell's notification service, and the clicks on them. A
// plain browser shows none: the page announces inside itself only.
import { z } from 'zod';
import { invoke, isDesktopShell, listen } from './bridge';

/** The shell's notification commands. */
export const NOTIFICATION_COMMANDS = {
  isPermissionGranted: 'plugin:notification|is_permission_granted',
  requestPermission: 'plugin:notification|request_permission',
  notify: 'plugin:notification|notify',
  registerListener: 'plugin:notification|register_listener',
  removeListener: 'plugin:notification|remove_listener',
} as const;

/** The notification service's event for a click on one of its notifications. */
const ACTION = 'actionPerformed';
/** The page event under which the shell delivers that click. */
export const NOTIFICATION_ACTION_EVENT = `notification:${ACTION}`;

export interface DesktopNotification {
  readonly title: string;
  readonly body: string;
  readonly largeBody: string;
  readonly summary: string;
  readonly group: string;
  readonly autoCancel: boolean;
  /** Handed back with a click on the notification. */
  readonly extra: Readonly<Record<string, unknown>>;
}

// The window asks the user at most once; every later notification waits for that same answer.
let permissionRequest: Promise<unknown> | null = null;

/** Forgets the window's permission request (tests start each case afresh). */
export function forgetNotificationPermissionRequest(): void {
  permissionRequest = null;
}

async function notificationsPermitted(): Promise<boolean> {
  const decided = typeof Notification === 'undefined' ? 'default' : Notification.permission;
  if (decided !== 'default') return decided === 'granted';
  return (await invoke(NOTIFICATION_COMMANDS.isPermissionGranted)) === true;
}

async function permissionGranted(): Promise<boolean> {
  if (await notificationsPermitted()) return true;
  // A failed request is no answer of the user's, so the next notification may ask again.
  permissionRequest ??= invoke(NOTIFICATION_COMMANDS.requestPermission).catch(
    (failure: unknown) => {
      permissionRequest = null;
      throw failure;
    },
  );
  return (await permissionRequest) === 'granted';
}

/**
 * Shows `notification` once the user has allowed notifications (asking at most once per
 * window), unless `stillWanted` says otherwise by then. Rejects with the shell's text; does
 * nothing in a plain browser.
 */
export async function showDesktopNotification(
  notification: DesktopNotification,
  stillWanted: () => boolean = () => true,
): Promise<void> {
  if (!isDesktopShell()) return;
  if (!(await permissionGranted())) return;
  if (!stillWanted()) return;
  await invoke(NOTIFICATION_COMMANDS.notify, { options: notification });
}

const ExtraSchema = z.record(z.string(), z.unknown());

// The action carries the notification's `extra`, at its top or inside the notification it names.
const ActionSchema = z.union([
  z.object({ extra: ExtraSchema }),
  z.object({ notification: z.object({ extra: ExtraSchema }) }),
]);

/** The `extra` of the notification an action payload names, or null when it names none. */
export function notificationActionExtra(payload: unknown): Record<string, unknown> | null {
  const action = ActionSchema.safeParse(payload);
  if (!action.success) return null;
  return 'extra' in action.data ? action.data.extra : action.data.notification.extra;
}

/**
 * Hands the `extra` of every clicked notification to `handler` until the returned function is
 * called. Nothing arrives in a plain browser.
 */
export function onNotificationAction(
  handler: (extra: Record<string, unknown>) => void,
): () => void {
  if (!isDesktopShell()) return () => undefined;
  let active = true;
  let listenerId: unknown = null;
  const removeRegistration = (id: unknown) => {
    invoke(NOTIFICATION_COMMANDS.removeListener, { event: ACTION, id }).catch(() => {
      // The page ignores the clicks from now on either way.
    });
  };
  const stopListening = listen(NOTIFICATION_ACTION_EVENT, ({ payload }) => {
    const extra = notificationActionExtra(payload);
    if (active && extra !== null) handler(extra);
  });
  invoke(NOTIFICATION_COMMANDS.registerListener, { event: ACTION }).then(
    (id) => {
      // A registration that completes after the listening ended is removed at once.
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
