// A one-to-one call window tells the main window that its call ended, so the main window's call
// history (a cache of its own) is read again.
import { onToldByOtherWindow, tellOtherWindows } from '../../service/native/webview-window';

export const CALL_ENDED_REPORT = 'person-call-ended';

/** From the call window: its call ended or failed. A failure to tell is ignored. */
export function reportCallEnded(): void {
  tellOtherWindows(CALL_ENDED_REPORT).catch(() => undefined);
}

/** In the main window: `handler` runs for every call window's report. */
export function onCallEndedReported(handler: () => void): () => void {
  return onToldByOtherWindow(CALL_ENDED_REPORT, handler);
}
