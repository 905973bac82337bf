// Rings for incoming one-to-one calls and opens the call window from the main window; in a plain
// browser, where there are no call windows, it runs the call controller inside the page instead.
import { AppWindow, Loader2 } from 'lucide-react';
import { lazy, Suspense, useEffect, useState, useSyncExternalStore } from 'react';
import { isDesktopShell } from '../service/native/bridge';
import { PersonCallWindowDriver } from './person-call-window-driver';

export const CALL_WINDOW_DOCK_TEXTS = {
  opening: "Qo'ng'iroq oynasi ochilmoqda",
  elsewhere: "Qo'ng'iroq boshqa oynada",
  goToWindow: "Oynaga o'tish",
  dismiss: 'Yopish',
} as const;

const InPageCall = lazy(async () => {
  const { PersonCallController } = await import('./person-call-controller');
  return { default: PersonCallController };
});

export function PersonCallWindowManager() {
  const [desktop] = useState(isDesktopShell);
  if (!desktop) {
    return (
      <Suspense fallback={null}>
        <InPageCall />
      </Suspense>
    );
  }
  return <CallWindowDock />;
}

function CallWindowDock() {
  const [driver] = useState(() => new PersonCallWindowDriver());
  useEffect(() => driver.start(), [driver]);
  const state = useSyncExternalStore(driver.subscribe, driver.snapshot);
  if (!state.windowOpen && !state.opening && state.error === null) return null;
  const text =
    state.error ??
    (state.opening ? CALL_WINDOW_DOCK_TEXTS.opening : CALL_WINDOW_DOCK_TEXTS.elsewhere);
  return (
    <div className="group-call-window-dock person-call-window-dock" role="status">
      {state.opening && <Loader2 size={16} className="person-call-spinner" aria-hidden="true" />}
      <span>{text}</span>
      {state.windowOpen && (
        <button
          type="button"
          onClick={() => {
            void driver.goToWindow();
          }}
        >
          <AppWindow size={14} aria-hidden="true" /> {CALL_WINDOW_DOCK_TEXTS.goToWindow}
        </button>
      )}
      {state.error !== null && (
        <button
          type="button"
          onClick={() => {
            driver.dismissError();
          }}
        >
          {CALL_WINDOW_DOCK_TEXTS.dismiss}
        </button>
      )}
    </div>
  );
}
