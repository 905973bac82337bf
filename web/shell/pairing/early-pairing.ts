// The first ticket is asked for the moment the window turns to pairing, not once the pairing screen
// has rendered: the request and the drawing of its code then overlap the screen's first style and
// layout, which take a few hundred milliseconds of a cold start.
import type { StoreApi } from 'zustand/vanilla';
import type { SessionState, SessionStatus } from '../../service/session-store';
import {
  defaultPairingServices,
  startPairing,
  type PairingServices,
  type PairingStart,
} from './pairing-flow';

interface EarlyStart {
  readonly start: Promise<PairingStart>;
  readonly controller: AbortController;
}

let early: EarlyStart | null = null;

function drop(): void {
  early?.controller.abort();
  early = null;
}

/**
 * Starts a pairing whenever `store` turns to signed out, for the pairing screen's first attempt;
 * leaving the signed-out state cancels a start not yet taken up. Returns the stop.
 */
export function startPairingEarly(
  store: StoreApi<SessionState>,
  services: PairingServices = defaultPairingServices,
): () => void {
  const follow = (status: SessionStatus) => {
    if (status !== 'signed-out') {
      drop();
      return;
    }
    if (early !== null) return;
    const controller = new AbortController();
    const start = startPairing(services, controller.signal);
    // Whoever takes it up reports its failure; one nobody takes up is dropped.
    start.catch(() => undefined);
    early = { start, controller };
  };
  follow(store.getState().status);
  const unsubscribe = store.subscribe((state, previous) => {
    if (state.status !== previous.status) follow(state.status);
  });
  return () => {
    unsubscribe();
    drop();
  };
}

/**
 * The start under way for the pairing screen shown now, if any. It stays while the window is
 * signed out, so a screen mounted twice in a row (React's strict mode) gets the same ticket; a
 * renewal asks for a new ticket itself.
 */
export function earlyPairingStart(): Promise<PairingStart> | undefined {
  return early?.start;
}
