/** Reloads the page: the window's client starts again from reading the session. */
export function reloadWindow(): void {
  window.location.reload();
}
