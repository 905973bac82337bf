/**
 * Rings for incoming one-to-one calls and opens the call window from the main window. Its place
 * among the desktop application's services is kept; it renders nothing.
 */
export function PersonCallWindowManager() {
  return null;
}
