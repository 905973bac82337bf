// A signed-in window whose session the service ended by itself returns to pairing. Only signed-in
// windows are refused, so the signed-in window listens, and the first screens load no sign-out.
import { useEffect } from 'react';
import { onSessionRefused } from '../../service/session-refusal';
import { endRefusedSession } from '../../service/sign-out';
import { resetAccountState } from '../../kit/workspace-store';

export function useRefusedSessionExit(): void {
  useEffect(
    () =>
      onSessionRefused(() => {
        endRefusedSession(resetAccountState);
      }),
    [],
  );
}
