// The call-media part is loaded on a window's first call and kept for the window's life.
export type CallMediaModule = typeof import('../media/call-media');

let loading: Promise<CallMediaModule> | null = null;

export function loadCallMedia(): Promise<CallMediaModule> {
  loading ??= import('../media/call-media').catch((error: unknown) => {
    // A failed load may be tried again on the next call.
    loading = null;
    throw error;
  });
  return loading;
}
