// Opens the group-call window from the main window; in a plain browser, where there are no call
// windows, it runs the group call inside the page instead.
import { lazy, Suspense, useState } from 'react';
import { canOpenCallWindows } from '../../service/native/webview-window';
import { CallWindowDock } from '../shared/call-window-dock';
import { GroupCallLauncherDriver } from './group-call-launcher-driver';

export const GROUP_CALL_DOCK_TEXTS = {
  opening: "Qo'ng'iroq oynasi ochilmoqda",
  elsewhere: "Guruh qo'ng'irog'i boshqa oynada",
  goToWindow: "Oynaga o'tish",
  dismiss: 'Yopish',
} as const;

const InPageGroupCall = lazy(async () => {
  const { GroupCallController } = await import('./group-call-controller');
  return { default: GroupCallController };
});

export function GroupCallWindowLauncher() {
  const [desktop] = useState(canOpenCallWindows);
  if (!desktop) {
    return (
      <Suspense fallback={null}>
        <InPageGroupCall />
      </Suspense>
    );
  }
  return (
    <CallWindowDock
      createDriver={() => new GroupCallLauncherDriver()}
      texts={GROUP_CALL_DOCK_TEXTS}
      className="group-call-launcher-dock"
    />
  );
}
