import { lazy, Suspense, useEffect, useState, useSyncExternalStore } from 'react';
import { retryStartup } from '../../service/bootstrap';
import { useSessionStore, type SessionStatus } from '../../service/session-store';
import {
  earlyPairingPending,
  FIRST_CODE_WAIT_MS,
  subscribeEarlyPairing,
} from '../pairing/early-pairing';
import { readCallWindowKind } from '../startup/call-window';
import { signInWithAnotherAccount } from '../startup/offline-actions';
import { OfflineScreen } from '../startup/offline-screen';
import { StartupScreen } from '../startup/startup-screen';
import { VaultUnavailableScreen } from '../startup/vault-unavailable-screen';

// Everything signed in (the query cache, the application, call windows, the required update) is
// its own chunk: the first screen (start-up, pairing) never loads nor waits for it.
const SignedInWindow = lazy(() => import('./signed-in-window'));
// A window without a session drew pairing before the interface loaded; the gate shows it only
// after a sign-out, or for a session the service ended at start-up.
const DesktopPairingScreen = lazy(() =>
  import('../pairing/desktop-pairing-screen').then((module) => ({
    default: module.DesktopPairingScreen,
  })),
);

/**
 * Whether the window's first start, now signed out, keeps its start-up screen for the first code.
 * Only the first start waits: a later sign-out shows pairing at once.
 */
function useFirstCodeWait(status: SessionStatus): boolean {
  // The gate first draws during the first start; the entry may have signed it out already.
  const [firstStartOver, setFirstStartOver] = useState(false);
  const [waitedEnough, setWaitedEnough] = useState(false);
  const codePending = useSyncExternalStore(subscribeEarlyPairing, earlyPairingPending);
  const waiting = !firstStartOver && !waitedEnough && status === 'signed-out' && codePending;
  useEffect(() => {
    if (!waiting) return undefined;
    const timer = window.setTimeout(() => {
      setWaitedEnough(true);
    }, FIRST_CODE_WAIT_MS);
    return () => {
      window.clearTimeout(timer);
    };
  }, [waiting]);
  // Once the window shows anything but the start-up screen, the first start is over for good.
  if (!firstStartOver && !waiting && status !== 'starting') setFirstStartOver(true);
  return waiting;
}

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
  // The window's own address never changes.
  const [callWindow] = useState(readCallWindowKind);
  const waitingForFirstCode = useFirstCodeWait(status);

  switch (status) {
    case 'starting':
      return <StartupScreen />;
    case 'signed-out':
      return waitingForFirstCode ? (
        <StartupScreen />
      ) : (
        <Suspense fallback={<StartupScreen />}>
          <DesktopPairingScreen />
        </Suspense>
      );
    case 'offline':
      return <OfflineScreen onRetry={retry} onSignOut={chooseAnotherAccount} />;
    case 'vault-unavailable':
      return <VaultUnavailableScreen onRetry={retry} />;
    case 'signed-in':
      return (
        <Suspense fallback={<StartupScreen />}>
          <SignedInWindow callWindow={callWindow} />
        </Suspense>
      );
  }
}
