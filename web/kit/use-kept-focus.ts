import { useLayoutEffect, type RefObject } from 'react';

/** Marks the control a screen's focus starts on and returns to: the first enabled one is taken. */
export const MAIN_CONTROL_ATTRIBUTE = 'data-main-control';

/** The first enabled main control in `scope`, or null. */
export function mainControl(scope: HTMLElement): HTMLElement | null {
  for (const control of scope.querySelectorAll<HTMLElement>(`[${MAIN_CONTROL_ATTRIBUTE}]`)) {
    if (!control.matches(':disabled')) return control;
  }
  return null;
}

function focusIsLoose(): boolean {
  const active = document.activeElement;
  return active === null || active === document.body;
}

export interface KeptFocusOptions {
  /**
   * Take the focus when the screen appears even from another control (a screen the user opened);
   * otherwise only when nothing holds it (a screen that appears by itself must not take the keys
   * from someone typing).
   */
  readonly takeOnMount: boolean;
}

/**
 * For a screen whose controls swap as it changes (a call's lobby, ringing, call and end): focus
 * starts on its main control, and when the focused control goes away or is disabled, focus goes
 * to the main control, or to the screen itself until one is enabled, never to the page's body.
 * The screen's element must be focusable (tabIndex -1).
 */
export function useKeptFocus(ref: RefObject<HTMLElement | null>, options: KeptFocusOptions): void {
  const { takeOnMount } = options;

  useLayoutEffect(() => {
    const screen = ref.current;
    if (screen === null) return undefined;
    let last: HTMLElement | null = null;
    // Focus waits on the screen itself for a main control to be enabled.
    let parked = false;

    const place = () => {
      const control = mainControl(screen);
      parked = control === null;
      (control ?? screen).focus({ preventScroll: true });
    };
    const check = () => {
      if (!screen.isConnected) return;
      const active = document.activeElement;
      if (parked && active === screen) {
        const control = mainControl(screen);
        if (control !== null) {
          parked = false;
          control.focus({ preventScroll: true });
        }
        return;
      }
      if (last === null || last === screen) return;
      const gone = !last.isConnected || last.matches(':disabled');
      if (gone && (focusIsLoose() || active === last)) place();
    };
    const onFocusIn = (event: FocusEvent) => {
      if (event.target instanceof HTMLElement) last = event.target;
      if (event.target !== screen) parked = false;
    };

    screen.addEventListener('focusin', onFocusIn);
    const observer = new MutationObserver(check);
    observer.observe(screen, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ['disabled'],
    });
    const active = document.activeElement;
    if (takeOnMount || focusIsLoose()) {
      place();
    } else if (active instanceof HTMLElement && screen.contains(active)) {
      last = active;
    }
    return () => {
      observer.disconnect();
      screen.removeEventListener('focusin', onFocusIn);
    };
  }, [ref, takeOnMount]);
}
