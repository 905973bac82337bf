// Opens the group-call window from the main window; in a plain browser, where there are no call
// windows, it runs the group call inside the page instead.
import { AppWindow, Loader2 } from 'lucide-react';
import { lazy, Suspense, useEffect, useState, useSyncExternalStore } from 'react';
import { isDesktopShell } from '../service/native/bridge';
import { GroupCallLauncherDriver } from './group-call-launcher-driver';

export const GROUP_CALL_DOCK_TEXTS = {
  opening: "Qo'ng'iroq oynasi ochilmoqda",
  elsewhere: "Guruh qo'ng'irog'i boshqa oynada",
  goToWindow: " Oynaga o'tish",
  dismiss: 'Yopish',
} as const;

const InPageGroupCall = lazy(async () => {
  const { GroupCallController } = await import('./group-call-controller');
  return { default: GroupCallController };
});

export function GroupCallWindowLauncher() {
  const [desktop] = useState(isDesktopShell);
  if (!desktop) {
    return (
      <Suspense fallback={null}>
        <InPageGroupCall />
      </Suspense>
    );
  }
  return <GroupCallDock />;
}

function GroupCallDock() {
  const [driver] = useState(() => new GroupCallLauncherDriver());
  useEffect(() => driver.start(), [driver]);
  const state = useSyncExternalStore(driver.subscribe, driver.snapshot);
  if (!state.windowOpen && !state.opening && state.error === null) return null;
  const text =
    state.error ??
    (state.opening ? GROUP_CALL_DOCK_TEXTS.opening : GROUP_CALL_DOCK_TEXTS.elsewhere);
  return (
    <div className="group-call-window-dock group-call-launcher-dock" role="status">
      {state.opening && <Loader2 size={16} className="person-call-spinner" aria-hidden="true" />}
      <span>{text}</span>
      {state.windowOpen && (
        <button
          type="button"
          onClick={() => {
            void driver.goToWindow();
          }}
        >
          <AppWindow size={14} aria-hidden="true" />
          {GROUP_CALL_DOCK_TEXTS.goToWindow}
        </button>
      )}
      {state.error !== null && (
        <button
          type="button"
          onClick={() => {
            driver.dismissError();
          }}
        >
          {GROUP_CALL_DOCK_TEXTS.dismiss}
        </button>
      )}
    </div>
  );
}
