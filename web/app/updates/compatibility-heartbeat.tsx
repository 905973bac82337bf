import { useEffect } from 'react';
import { startCompatibilityHeartbeat } from './heartbeat';

/** Runs the compatibility heartbeat while the desktop application is shown. Renders nothing. */
export function CompatibilityHeartbeat() {
  useEffect(() => startCompatibilityHeartbeat(), []);
  return null;
}
