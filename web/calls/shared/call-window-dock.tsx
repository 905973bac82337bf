// The main window's line about a call that runs in a window of its own: the window opening, a
// way to it once it is open, or why it could not open.
import { AppWindow, Loader2 } from 'lucide-react';
import { useEffect, useState, useSyncExternalStore } from 'react';
import { joinClassNames } from '../../kit';
import type { CallWindowDockState } from './call-window-dock-model';

export interface CallWindowDockDriver {
  start(): () => void;
  readonly subscribe: (watcher: () => void) => () => void;
  readonly snapshot: () => CallWindowDockState;
  goToWindow(): Promise<void>;
  dismissError(): void;
}

export interface CallWindowDockTexts {
  readonly opening: string;
  readonly elsewhere: string;
  readonly goToWindow: string;
  readonly dismiss: string;
}

export interface CallWindowDockProps {
  readonly createDriver: () => CallWindowDockDriver;
  readonly texts: CallWindowDockTexts;
  readonly className: string;
}

export function CallWindowDock({ createDriver, texts, className }: CallWindowDockProps) {
  const [driver] = useState(createDriver);
  useEffect(() => driver.start(), [driver]);
  const state = useSyncExternalStore(driver.subscribe, driver.snapshot);
  if (!state.windowOpen && !state.opening && state.error === null) return null;
  const text = state.error ?? (state.opening ? texts.opening : texts.elsewhere);
  return (
    <div className={joinClassNames('group-call-window-dock', className)} role="status">
      {state.opening && <Loader2 size={16} className="person-call-spinner" aria-hidden="true" />}
      <span>{text}</span>
      {state.windowOpen && (
        <button
          type="button"
          onClick={() => {
            void driver.goToWindow();
          }}
        >
          <AppWindow size={14} aria-hidden="true" /> {texts.goToWindow}
        </button>
      )}
      {state.error !== null && (
        <button
          type="button"
          onClick={() => {
            driver.dismissError();
          }}
        >
          {texts.dismiss}
        </button>
      )}
    </div>
  );
}
