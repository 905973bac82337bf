// Runs the window's session start-up when the root first shows, renders its children, and returns
// the window to pairing when the service refuses its session later on.
import { useEffect, type ReactNode } from 'react';
import { applyStartupOutcome, startSession } from '../../service/bootstrap';
import { onSessionRefused } from '../../service/session-refusal';
import { endRefusedSession } from '../../service/sign-out';
import { resetAccountState } from '../../kit/workspace-store';

export function SessionProvider({ children }: { readonly children?: ReactNode }) {
  useEffect(() => {
    // Removed before the start-up ends: its outcome must not reach the store from here.
    let shown = true;
    void startSession().then((outcome) => {
      if (shown) applyStartupOutcome(outcome);
    });
    return () => {
      shown = false;
    };
  }, []);
  useEffect(
    () =>
      onSessionRefused(() => {
        endRefusedSession(resetAccountState);
      }),
    [],
  );
  return children;
}
