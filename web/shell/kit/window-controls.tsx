import { Copy, Minus, Square, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { invoke, isDesktopShell, listen } from '../../service/desktop-bridge';
import { IconButton } from './icon-button';

export const WINDOW_CONTROL_FAILED_TEXT = "Oyna boshqaruvini bajarib bo'lmadi";
/** Sent by the shell to the window's page after every change of the window's size. */
export const WINDOW_RESIZED_EVENT = 'window-resized';

const MINIMIZE = 'plugin:window|minimize';
const TOGGLE_MAXIMIZE = 'plugin:window|toggle_maximize';
const CLOSE = 'plugin:window|close';
const IS_MAXIMIZED = 'plugin:window|is_maximized';

type WindowAction = 'minimize' | 'toggle-maximize' | 'close';

async function readMaximized(): Promise<boolean> {
  return (await invoke(IS_MAXIMIZED)) === true;
}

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

  useEffect(() => {
    if (!isDesktopShell()) return undefined;
    let active = true;
    const refresh = () => {
      readMaximized().then(
        (value) => {
          if (active) setMaximized(value);
        },
        // A passive read has no action to report; the last known state stays.
        () => undefined,
      );
    };
    refresh();
    const stopListening = listen(WINDOW_RESIZED_EVENT, refresh);
    return () => {
      active = false;
      stopListening();
    };
  }, []);

  const run = async (action: WindowAction) => {
    if (busy.current || !isDesktopShell()) return;
    busy.current = true;
    setPending(action);
    try {
      switch (action) {
        case 'minimize':
          await invoke(MINIMIZE);
          break;
        case 'toggle-maximize': {
          await invoke(TOGGLE_MAXIMIZE);
          const value = await readMaximized();
          if (mounted.current) setMaximized(value);
          break;
        }
        case 'close':
          await invoke(CLOSE);
          break;
      }
    } catch {
      toast.error(WINDOW_CONTROL_FAILED_TEXT);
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
