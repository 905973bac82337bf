import { useEffect, useRef } from 'react';
import { showPairingScreen } from './pairing-view';

/**
 * The sign-in of a desktop without a session, a QR code the phone app approves, inside the
 * signed-in window's gate: the same screen a window without a session draws before React loads.
 */
export function DesktopPairingScreen() {
  const host = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = host.current;
    if (element === null) return undefined;
    const screen = showPairingScreen(element);
    return () => {
      screen.stop();
      element.replaceChildren();
    };
  }, []);
  return <div ref={host} className="auth-pairing-host" />;
}
