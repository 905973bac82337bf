// Runs the window's session start-up when the root first shows and renders its children. (A
// session the service refuses later is ended by the signed-in window: use-refused-session-exit.)
import { useEffect, type ReactNode } from 'react';
import { applyStartupOutcome, startSession } from '../../service/bootstrap';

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
  return children;
}
