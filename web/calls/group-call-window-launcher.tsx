/**
 * Opens the group-call window from the main window. Its place among the desktop application's
 * services is kept; it renders nothing.
 */
export function GroupCallWindowLauncher() {
  return null;
}
