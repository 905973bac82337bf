// Helpers both call windows use to finish: closing their own window and bounding the service call
// made on the way out.
import { invoke, isDesktopShell } from '../service/native/bridge';
import { closeWindow } from '../service/native/window';

export const DESTROY_WINDOW_COMMAND = 'plugin:window|destroy';
export const SETTLE_LIMIT_MS = 1800;

/** Destroys the window running this client; asks it to close if that fails. */
export async function destroyCurrentWindow(): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    await invoke(DESTROY_WINDOW_COMMAND);
  } catch {
    await closeWindow().catch(() => undefined);
  }
}

/** Waits until the promise settles (its failure ignored) or the limit passes. */
export function settleWithin(promise: Promise<unknown>, limitMs = SETTLE_LIMIT_MS): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, limitMs);
    const finish = () => {
      clearTimeout(timer);
      resolve();
    };
    promise.then(finish, finish);
  });
}
