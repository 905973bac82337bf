import { useEffect } from 'react';

export const INPUT_ATTRIBUTE = 'data-input';

/**
 * Marks the document with the last kind of input, "pointer" or "keyboard", while the calling
 * component is shown. Heard in the capture phase on the window, before any other handler, so a
 * key's own handlers already see "keyboard".
 */
export function useInputModality(): void {
  useEffect(() => {
    const root = document.documentElement;
    const onPointer = () => {
      root.setAttribute(INPUT_ATTRIBUTE, 'pointer');
    };
    const onKey = () => {
      root.setAttribute(INPUT_ATTRIBUTE, 'keyboard');
    };
    window.addEventListener('pointerdown', onPointer, true);
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('pointerdown', onPointer, true);
      window.removeEventListener('keydown', onKey, true);
      root.removeAttribute(INPUT_ATTRIBUTE);
    };
  }, []);
}
