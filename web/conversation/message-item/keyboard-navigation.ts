// Whether the reader is moving through the page with Tab: while so, every message row draws its
// actions toolbar, so the tab order (also backwards, into a row from below) is the one of rows
// that always had it. A pointer press ends it; a row already entered keeps its toolbar.
import { flushSync } from 'react-dom';

let tabbing = false;
const listeners = new Set<() => void>();
let watching = false;

function set(next: boolean, sync: boolean): void {
  if (tabbing === next) return;
  tabbing = next;
  const notify = () => {
    for (const listener of listeners) listener();
  };
  // Drawn before the browser moves the focus, so the Tab lands among the drawn toolbars.
  if (sync) flushSync(notify);
  else notify();
}

function watch(): void {
  if (watching) return;
  watching = true;
  window.addEventListener(
    'keydown',
    (event) => {
      if (event.key === 'Tab') set(true, true);
    },
    true,
  );
  window.addEventListener(
    'pointerdown',
    () => {
      set(false, false);
    },
    true,
  );
}

export function subscribeKeyboardNavigation(listener: () => void): () => void {
  watch();
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function isKeyboardNavigating(): boolean {
  return tabbing;
}
