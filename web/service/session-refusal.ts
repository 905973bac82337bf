// The service no longer knows this window's session: a refresh was refused (the vault is then
// emptied), or the vault had been emptied meanwhile, so a request went out with no session or a
// refused socket finds none to refresh. The request layer and the socket report it here; the
// window's root listens and returns the window to pairing.

type Listener = () => void;

const listeners = new Set<Listener>();

/** Calls `listener` on every report until the returned function is called. */
export function onSessionRefused(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Each failing request reports; listeners act once, on the first report. */
export function reportSessionRefused(): void {
  for (const listener of [...listeners]) listener();
}
