// The toast library is a chunk of its own: the first screens (start-up, pairing) show no toast
// unless something fails, so they fetch it only then. The root mounts its toast area once a toast
// is asked for here; the library shows a toast raised before its area mounted as soon as it does.
import { useSyncExternalStore } from 'react';
import type { toast } from 'sonner';

let asked = false;
const listeners = new Set<() => void>();

/** Loads the toast library and asks for the toast area; resolves to its `toast`. */
export async function loadToast(): Promise<typeof toast> {
  if (!asked) {
    asked = true;
    for (const listener of listeners) listener();
  }
  return (await import('sonner')).toast;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

const wasAsked = () => asked;

/** Whether a toast has been asked for through `loadToast` in this window. */
export function useToastAsked(): boolean {
  return useSyncExternalStore(subscribe, wasAsked);
}
