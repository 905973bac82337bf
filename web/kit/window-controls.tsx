import { Copy, Minus, Square, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import {
  closeWindow,
  hasWindowControls,
  isWindowMaximized,
  minimizeWindow,
  toggleMaximizeWindow,
  watchWindowMaximized,
} from '../service/native/window';
import { IconButton } from './icon-button';
import { loadToast } from './toasts';

export const WINDOW_CONTROL_FAILED_TEXT = "Oyna boshqaruvini bajarib bo'lmadi";
type WindowAction = 'minimize' | 'toggle-maximize' | 'close';

/** Minimise, maximise/restore and close for the window the page is shown in. */
export function WindowControls() {
  const [maximized, setMaximized] = useState(false);
  const [pending, setPending] = useState<WindowAction | null>(null);
  // The state above only changes on the next render; this guard stops a second click before it.
  const busy = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => watchWindowMaximized(setMaximized), []);

  const run = async (action: WindowAction) => {
    if (busy.current || !hasWindowControls()) return;
    busy.current = true;
    setPending(action);
    try {
      switch (action) {
        case 'minimize':
          await minimizeWindow();
          break;
        case 'toggle-maximize': {
          await toggleMaximizeWindow();
          const value = await isWindowMaximized();
          if (mounted.current) setMaximized(value);
          break;
        }
        case 'close':
          await closeWindow();
          break;
      }
    } catch {
      void loadToast().then((toast) => toast.error(WINDOW_CONTROL_FAILED_TEXT));
    } finally {
      busy.current = false;
      if (mounted.current) setPending(null);
    }
  };

  const disabled = pending !== null;
  return (
    <div className="window-controls" role="group">
      <IconButton
        label="Kichraytirish"
        size="sm"
        disabled={disabled}
        onClick={() => void run('minimize')}
      >
        <Minus size={15} aria-hidden />
      </IconButton>
      <IconButton
        label={maximized ? "Avvalgi o'lchamga qaytarish" : 'Kattalashtirish'}
        size="sm"
        disabled={disabled}
        onClick={() => void run('toggle-maximize')}
      >
        {maximized ? <Copy size={12} aria-hidden /> : <Square size={12} aria-hidden />}
      </IconButton>
      <IconButton
        label="Yopish"
        size="sm"
        className="window-close"
        disabled={disabled}
        onClick={() => void run('close')}
      >
        <X size={15} aria-hidden />
      </IconButton>
    </div>
  );
}
