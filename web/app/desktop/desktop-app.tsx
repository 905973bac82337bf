import { useEffect } from 'react';
import { GroupCallWindowLauncher, PersonCallWindowManager } from '../../calls';
import { dismissMessageToasts } from '../../kit/announcements';
import { SocketManager } from '../../kit/realtime/socket-manager';
import { CompatibilityHeartbeat, UpdateNotice } from '../updates';
import { DesktopShell } from './desktop-shell';

/**
 * The signed-in main window: its global services, in the order they start, and the shell. All
 * of them live exactly as long as this is shown; sign-out or a required update replaces it.
 */
export function DesktopApp() {
  // A message toast of this account must not outlive it on the next screen.
  useEffect(() => dismissMessageToasts, []);

  return (
    <>
      <SocketManager />
      <PersonCallWindowManager />
      <GroupCallWindowLauncher />
      <CompatibilityHeartbeat />
      <DesktopShell />
      <UpdateNotice />
    </>
  );
}
