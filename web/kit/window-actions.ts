// What the window controls do, for both of their forms: the React one of the title bars and the
// plain one of the pairing screen, which is drawn before the interface's code is loaded.
import {
  closeWindow,
  hasWindowControls,
  isWindowMaximized,
  minimizeWindow,
  toggleMaximizeWindow,
} from '../service/native/window';

export type WindowAction = 'minimize' | 'toggle-maximize' | 'close';

export const WINDOW_CONTROL_FAILED_TEXT = "Oyna boshqaruvini bajarib bo'lmadi";

export const WINDOW_CONTROL_LABELS = {
  minimize: 'Kichraytirish',
  maximize: 'Kattalashtirish',
  restore: "Avvalgi o'lchamga qaytarish",
  close: 'Yopish',
} as const;

/**
 * Carries out `action` on the page's window. Answers whether the window is maximised after a
 * maximise toggle, and undefined otherwise (or where the page has no window to drive).
 */
export async function performWindowAction(action: WindowAction): Promise<boolean | undefined> {
  if (!hasWindowControls()) return undefined;
  switch (action) {
    case 'minimize':
      await minimizeWindow();
      return undefined;
    case 'toggle-maximize':
      await toggleMaximizeWindow();
      return isWindowMaximized();
    case 'close':
      await closeWindow();
      return undefined;
  }
}
