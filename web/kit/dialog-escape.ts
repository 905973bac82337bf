// Escape closes the open dialog from any control inside it. The engine's own cancel does not
// always come: a search field in WebKit takes Escape for itself (it clears the text), and the
// dialog around it stays open. Escape that a dialog or a control inside it has already handled
// (a menu closing, a dialog closing with its animation) is left alone.

const installed = new WeakSet<Document>();

function onKeyDown(event: KeyboardEvent): void {
  if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return;
  if (!(event.target instanceof Element)) return;
  const dialog = event.target.closest('dialog[open]');
  if (!(dialog instanceof HTMLDialogElement)) return;
  event.preventDefault();
  // As the engine's own cancel: the owner may refuse it, or close the dialog its own way.
  const cancel = new Event('cancel', { cancelable: true });
  if (dialog.dispatchEvent(cancel)) dialog.close();
}

/** Installs the handling on `target` once; later calls for it change nothing. */
export function closeDialogsOnEscape(target: Document = document): void {
  if (installed.has(target)) return;
  installed.add(target);
  target.addEventListener('keydown', onKeyDown);
}
