import { useEffect, type RefObject } from 'react';

const CANDIDATES =
  'a[href], button, input:not([type=hidden]), textarea, select, [tabindex], [contenteditable=true]';
const TABSTER_ATTRIBUTE = 'data-tabster';
// Tells the Fluent UI focus manager to leave the trapped subtree alone.
const TABSTER_UNCONTROLLED = '{"uncontrolled":{"completely":true}}';

function isTabbable(element: HTMLElement): boolean {
  if (element.tabIndex < 0) return false;
  if (element.matches(':disabled')) return false;
  if (element.closest('[inert]') !== null || element.closest('[hidden]') !== null) return false;
  if (element.getClientRects().length === 0) return false;
  return getComputedStyle(element).visibility !== 'hidden';
}

function isOpen(container: HTMLElement): boolean {
  return !(container instanceof HTMLDialogElement) || container.open;
}

/** The elements Tab may reach, in document order. */
export function tabbableElements(scope: HTMLElement): HTMLElement[] {
  return Array.from(scope.querySelectorAll<HTMLElement>(CANDIDATES)).filter(isTabbable);
}

/** Keeps Tab and Shift+Tab inside the element while it is open. */
export function useDialogFocusTrap(ref: RefObject<HTMLElement | null>, enabled = true): void {
  useEffect(() => {
    const container = ref.current;
    if (!enabled || !container) return undefined;

    const previousTabster = container.getAttribute(TABSTER_ATTRIBUTE);
    container.setAttribute(TABSTER_ATTRIBUTE, TABSTER_UNCONTROLLED);
    // With nothing to tab to, focus stays on the container, which must be focusable for that.
    const addedTabIndex = !container.hasAttribute('tabindex');
    if (addedTabIndex) container.tabIndex = -1;

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Tab' || event.defaultPrevented || !isOpen(container)) return;
      const fullscreen = document.fullscreenElement;
      const scope =
        fullscreen instanceof HTMLElement && container.contains(fullscreen)
          ? fullscreen
          : container;
      const candidates = tabbableElements(scope);
      const first = candidates[0];
      const last = candidates[candidates.length - 1];
      if (!first || !last) {
        event.preventDefault();
        container.focus();
        return;
      }
      const active = document.activeElement;
      const outside = !(active instanceof Node) || !scope.contains(active);
      if (event.shiftKey) {
        if (active === first || active === container || active === scope || outside) {
          event.preventDefault();
          last.focus();
        }
      } else if (active === last || outside) {
        event.preventDefault();
        first.focus();
      }
    };

    container.addEventListener('keydown', onKeyDown);
    return () => {
      container.removeEventListener('keydown', onKeyDown);
      if (previousTabster === null) container.removeAttribute(TABSTER_ATTRIBUTE);
      else container.setAttribute(TABSTER_ATTRIBUTE, previousTabster);
      if (addedTabIndex) container.removeAttribute('tabindex');
    };
  }, [ref, enabled]);
}
