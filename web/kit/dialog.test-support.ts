import { vi } from 'vitest';
// jsdom has the dialog element but not its modal behaviour; tests get the parts the hooks use.
export function installDialogSupport(): void {
  const prototype = HTMLDialogElement.prototype;
  if (typeof prototype.showModal !== 'function') {
    prototype.showModal = function showModal(this: HTMLDialogElement) {
      this.setAttribute('open', '');
    };
  }
  if (typeof prototype.close !== 'function') {
    prototype.close = function close(this: HTMLDialogElement) {
      if (!this.hasAttribute('open')) return;
      this.removeAttribute('open');
      this.dispatchEvent(new Event('close'));
    };
  }
}

/** Gives every rendered element a layout box, as a browser would; display:none ones get none. */
export function installLayoutBoxes(): () => void {
  const original = Object.getOwnPropertyDescriptor(Element.prototype, 'getClientRects');
  Object.defineProperty(Element.prototype, 'getClientRects', {
    configurable: true,
    value(this: Element) {
      // closest('*') is the element itself, without aliasing this.
      for (let node: Element | null = this.closest('*'); node; node = node.parentElement) {
        if (getComputedStyle(node).display === 'none') return [];
      }
      return [new DOMRect(0, 0, 10, 10)];
    },
  });
  return () => {
    if (original) Object.defineProperty(Element.prototype, 'getClientRects', original);
  };
}

/** jsdom has no ResizeObserver; lists and menus that measure themselves get one that never calls. */
export function stubResizeObserver(): void {
  vi.stubGlobal(
    'ResizeObserver',
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
}
