// What a signed-in window shows: a chunk of its own, with the query cache, so the first screens
// (start-up, pairing, offline) load neither.
import { QueryClientProvider } from '@tanstack/react-query';
import { lazy, Suspense } from 'react';
import { queryClient } from '../../service/query-client';
import { useSessionStore } from '../../service/session-store';
import type { CallWindowKind } from '../startup/call-window';
import { CallWindowPlace } from '../startup/call-window-place';
import { StartupScreen } from '../startup/startup-screen';
import { RequiredUpdateScreen } from '../updates/required-update-screen';
import { useRefusedSessionExit } from './use-refused-session-exit';

// The main window's application is its own chunk too: call windows never load it.
// Its first menu creates Fluent's focus manager, so the manager's watch is narrowed before it mounts.
const DesktopApp = lazy(() =>
  Promise.all([import('../desktop'), import('./focus-manager-watch')]).then(
    ([{ DesktopApp }, { narrowFocusManagerWatch }]) => {
      narrowFocusManagerWatch(window);
      return { default: DesktopApp };
    },
  ),
);

function SignedInPlace({ callWindow }: { readonly callWindow: CallWindowKind | null }) {
  const compatibility = useSessionStore((state) => state.bootstrap?.compatibility ?? null);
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

export default function SignedInWindow({
  callWindow,
}: {
  readonly callWindow: CallWindowKind | null;
}) {
  useRefusedSessionExit();
  return (
    <QueryClientProvider client={queryClient}>
      <SignedInPlace callWindow={callWindow} />
    </QueryClientProvider>
  );
}
