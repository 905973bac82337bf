import { lazy, Suspense, useState } from 'react';
import { useSessionStore } from '../../service/session-store';
import { useToastAsked } from '../../kit/toasts';

const Toasts = lazy(() => import('./toasts'));

/**
 * The window's toasts, at the bottom right. A fresh pairing or start-up screen has none until one
 * is asked for; every other screen may raise them at any moment, and once shown the area stays, so
 * a toast raised on the way back to pairing (a sign-out's warning) is seen there.
 */
export function ToastArea() {
  const asked = useToastAsked();
  const firstScreen = useSessionStore(
    (state) => state.status === 'starting' || state.status === 'signed-out',
  );
  const [shown, setShown] = useState(false);
  if (!shown && (asked || !firstScreen)) setShown(true);
  if (!shown) return null;
  return (
    <Suspense fallback={null}>
      <Toasts />
    </Suspense>
  );
}
