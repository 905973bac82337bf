// Rings for incoming one-to-one calls and opens the call window from the main window; in a plain
// browser, where there are no call windows, it runs the call controller inside the page instead.
import { useQueryClient } from '@tanstack/react-query';
import { lazy, Suspense, useState } from 'react';
import { canOpenCallWindows } from '../../service/native/webview-window';
import { queryKeys } from '../../service/query-keys';
import { CallWindowDock } from '../shared/call-window-dock';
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
  const [desktop] = useState(canOpenCallWindows);
  const queryClient = useQueryClient();
  if (!desktop) {
    return (
      <Suspense fallback={null}>
        <InPageCall />
      </Suspense>
    );
  }
  return (
    <CallWindowDock
      createDriver={() =>
        new PersonCallWindowDriver({
          // The call window invalidated only its own cache; the history shown here is this one's.
          onCallEnded: () => {
            void queryClient.invalidateQueries({ queryKey: queryKeys.calls.all });
          },
        })
      }
      texts={CALL_WINDOW_DOCK_TEXTS}
      className="person-call-window-dock"
    />
  );
}
