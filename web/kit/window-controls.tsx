import { Copy, Minus, Square, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { hasWindowControls, watchWindowMaximized } from '../service/native/window';
import { IconButton } from './icon-button';
import { loadToast } from './toasts';
import {
  performWindowAction,
  WINDOW_CONTROL_FAILED_TEXT,
  WINDOW_CONTROL_LABELS,
  type WindowAction,
} from './window-actions';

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
      const value = await performWindowAction(action);
      if (value !== undefined && mounted.current) setMaximized(value);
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
        label={WINDOW_CONTROL_LABELS.minimize}
        size="sm"
        disabled={disabled}
        onClick={() => void run('minimize')}
      >
        <Minus size={15} aria-hidden />
      </IconButton>
      <IconButton
        label={maximized ? WINDOW_CONTROL_LABELS.restore : WINDOW_CONTROL_LABELS.maximize}
        size="sm"
        disabled={disabled}
        onClick={() => void run('toggle-maximize')}
      >
        {maximized ? <Copy size={12} aria-hidden /> : <Square size={12} aria-hidden />}
      </IconButton>
      <IconButton
        label={WINDOW_CONTROL_LABELS.close}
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
