import { lazy, Suspense, useState } from 'react';
import { retryStartup } from '../../service/bootstrap';
import { useSessionStore } from '../../service/session-store';
import { DesktopPairingScreen } from '../pairing/desktop-pairing-screen';
import { readCallWindowKind } from '../startup/call-window';
import { CallWindowPlace } from '../startup/call-window-place';
import { signInWithAnotherAccount } from '../startup/offline-actions';
import { OfflineScreen } from '../startup/offline-screen';
import { StartupScreen } from '../startup/startup-screen';
import { VaultUnavailableScreen } from '../startup/vault-unavailable-screen';
import { RequiredUpdateScreen } from '../updates/required-update-screen';

// The signed-in application is its own chunk: the first screen (startup, pairing) never waits for it.
// Its first menu creates Fluent's focus manager, so the manager's watch is narrowed before it mounts.
const DesktopApp = lazy(() =>
  Promise.all([import('../desktop'), import('./focus-manager-watch')]).then(
    ([{ DesktopApp }, { narrowFocusManagerWatch }]) => {
      narrowFocusManagerWatch(window);
      return { default: DesktopApp };
    },
  ),
);

const retry = () => {
  void retryStartup();
};

const chooseAnotherAccount = () => {
  void signInWithAnotherAccount();
};

/**
 * Chooses what the window shows from the session store, on every change: a required update that
 * arrives later replaces the running application at once, and a sign-out returns to pairing.
 */
export function StartupGate() {
  const status = useSessionStore((state) => state.status);
  const compatibility = useSessionStore((state) => state.bootstrap?.compatibility ?? null);
  // The window's own address never changes.
  const [callWindow] = useState(readCallWindowKind);

  switch (status) {
    case 'starting':
      return <StartupScreen />;
    case 'signed-out':
      return <DesktopPairingScreen />;
    case 'offline':
      return <OfflineScreen onRetry={retry} onSignOut={chooseAnotherAccount} />;
    case 'vault-unavailable':
      return <VaultUnavailableScreen onRetry={retry} />;
    case 'signed-in':
      // Before the call-window check: a required update blocks call windows too.
      if (compatibility?.updateMode === 'required') {
        return (
          <RequiredUpdateScreen
            version={compatibility.minimumVersion}
            downloadUrl={compatibility.downloadUrl}
          />
        );
      }
      if (callWindow !== null) return <CallWindowPlace kind={callWindow} />;
      return (
        <Suspense fallback={<StartupScreen />}>
          <DesktopApp />
        </Suspense>
      );
  }
}
