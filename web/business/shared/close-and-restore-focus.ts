// Closes a dialog of the hub and puts the focus back on the record it acted on, or the region.
import { OPERATION_ID_ATTRIBUTE } from './operation-focus';

function restore(region: HTMLElement | null, recordId: string | null): void {
  if (region === null || !region.isConnected) return;
  const active = document.activeElement;
  if (active !== null && active !== document.body) return;
  if (document.querySelector('dialog[open]') !== null) return;
  const record =
    recordId === null
      ? null
      : region.querySelector<HTMLElement>(`[${OPERATION_ID_ATTRIBUTE}="${CSS.escape(recordId)}"]`);
  (record ?? region).focus({ preventScroll: true });
}

/**
 * Ends a dialog's session, then gives focus that fell to the page back to the record's card (or
 * the region) — at once, and again once the dialog has left the page.
 */
export function closeAndRestoreFocus(
  dismiss: () => void,
  region: HTMLElement | null,
  recordId: string | null,
): void {
  dismiss();
  restore(region, recordId);
  requestAnimationFrame(() => {
    restore(region, recordId);
  });
}
