// The compatibility heartbeat: tells the service the client is running and takes its current
// verdict, so that a version the service stops accepting is blocked at once.
import { sendDesktopHeartbeat } from '../../service/endpoints';
import { setCompatibility } from '../../service/session-store';

export const HEARTBEAT_INTERVAL_MS = 900_000;

/**
 * Beats every 15 minutes and whenever the page becomes visible again; none at start, since the
 * bootstrap has just given the verdict. Returns the function that stops it; an answer that
 * arrives after the stop is dropped, and a failed beat is ignored.
 */
export function startCompatibilityHeartbeat(): () => void {
  let stopped = false;
  const beat = () => {
    sendDesktopHeartbeat().then(
      ({ compatibility }) => {
        if (!stopped) setCompatibility(compatibility);
      },
      () => undefined,
    );
  };
  const timer = window.setInterval(beat, HEARTBEAT_INTERVAL_MS);
  const onVisibility = () => {
    if (document.visibilityState === 'visible') beat();
  };
  document.addEventListener('visibilitychange', onVisibility);
  return () => {
    stopped = true;
    window.clearInterval(timer);
    document.removeEventListener('visibilitychange', onVisibility);
  };
}
