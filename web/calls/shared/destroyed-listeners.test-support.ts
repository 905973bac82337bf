// Test support: counts the page's live listeners of the window-destroyed event, so a test sees
// that a driver keeps one for its life rather than one per window it opened.
import { WINDOW_DESTROYED_EVENT } from '../../service/native/webview-window';

/** Counts the page's live listeners of the destroyed event from now on. */
export function countDestroyedListeners(): { count(): number } {
  const real = window.__TAVLO_SHELL__;
  if (real === undefined) throw new Error('no shell installed');
  let live = 0;
  Object.defineProperty(window, '__TAVLO_SHELL__', {
    configurable: true,
    value: {
      ...real,
      listen: (event: string, handler: Parameters<typeof real.listen>[1]) => {
        const stopListening = real.listen(event, handler);
        if (event !== WINDOW_DESTROYED_EVENT) return stopListening;
        live += 1;
        let stopped = false;
        return () => {
          if (!stopped) live -= 1;
          stopped = true;
          stopListening();
        };
      },
    },
  });
  return { count: () => live };
}
