// The page's own window: its controls, its maximised state, and bringing it to the front. A
// browser tab's window cannot be driven, so there the controls do nothing and the page only asks
// the browser for focus.
import { currentWindowLabel, invoke, isDesktopShell, listen } from './bridge';

/** Sent by the shell to the window's page after every change of the window's size. */
export const WINDOW_RESIZED_EVENT = 'window-resized';

/** The shell's commands for the calling window. */
export const WINDOW_COMMANDS = {
  minimize: 'plugin:window|minimize',
  toggleMaximize: 'plugin:window|toggle_maximize',
  close: 'plugin:window|close',
  isMaximized: 'plugin:window|is_maximized',
  show: 'plugin:window|show',
  unminimize: 'plugin:window|unminimize',
  setFocus: 'plugin:window|set_focus',
} as const;

/** True where the page's window can be minimised, maximised and closed from the page. */
export function hasWindowControls(): boolean {
  return isDesktopShell();
}

export async function minimizeWindow(): Promise<void> {
  if (isDesktopShell()) await invoke(WINDOW_COMMANDS.minimize);
}

export async function toggleMaximizeWindow(): Promise<void> {
  if (isDesktopShell()) await invoke(WINDOW_COMMANDS.toggleMaximize);
}

export async function closeWindow(): Promise<void> {
  if (isDesktopShell()) await invoke(WINDOW_COMMANDS.close);
}

export async function isWindowMaximized(): Promise<boolean> {
  if (!isDesktopShell()) return false;
  return (await invoke(WINDOW_COMMANDS.isMaximized)) === true;
}

/**
 * Tells `handler` whether the window is maximised, now and after every resize, until the
 * returned function is called. A failed read keeps the last known state.
 */
export function watchWindowMaximized(handler: (maximized: boolean) => void): () => void {
  if (!isDesktopShell()) return () => undefined;
  let active = true;
  const refresh = () => {
    isWindowMaximized().then(
      (value) => {
        if (active) handler(value);
      },
      // A passive read has no action to report.
      () => undefined,
    );
  };
  refresh();
  const stopListening = listen(WINDOW_RESIZED_EVENT, refresh);
  return () => {
    active = false;
    stopListening();
  };
}

/** Shows the window, restores it and gives it focus, as far as each step goes. */
export async function bringWindowToFront(): Promise<void> {
  if (!isDesktopShell()) {
    window.focus();
    return;
  }
  const label = currentWindowLabel();
  // One after another: focusing a window that is still hidden or minimised does nothing.
  for (const command of [
    WINDOW_COMMANDS.show,
    WINDOW_COMMANDS.unminimize,
    WINDOW_COMMANDS.setFocus,
  ]) {
    try {
      await invoke(command, { label });
    } catch {
      // The window comes forward as far as it goes.
    }
  }
}
