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

/**
 * How long the start-up screen may stay once the window turns to pairing, while the first code is
 * on its way. Drawn straight away, the pairing screen's loading frame costs a whole render and
 * paint of the page, and the code then waits for it; a slower code still gets its loading state.
 */
export const FIRST_CODE_WAIT_MS = 500;

interface EarlyStart {
  readonly start: Promise<PairingStart>;
  readonly controller: AbortController;
  /** Whether the start has answered, either way. */
  settled: boolean;
  /** Its ticket and code once it has them. */
  result: PairingStart | null;
}

let early: EarlyStart | null = null;
const listeners = new Set<() => void>();

function changed(): void {
  for (const listener of listeners) listener();
}

function drop(): void {
  if (early === null) return;
  early.controller.abort();
  early = null;
  changed();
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
    const begun: EarlyStart = { start, controller, settled: false, result: null };
    early = begun;
    // Whoever takes it up reports its failure; one nobody takes up is dropped.
    void start
      .then(
        (result) => {
          begun.result = result;
        },
        () => undefined,
      )
      .finally(() => {
        begun.settled = true;
        if (early === begun) changed();
      });
    changed();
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

/** The ticket and code of the start under way, once it has them; null before or without one. */
export function earlyPairingResult(): PairingStart | null {
  return early?.result ?? null;
}

/** Whether a start is under way and has not answered yet. */
export function earlyPairingPending(): boolean {
  return early !== null && !early.settled;
}

/** Calls `listener` whenever a start begins, answers or is dropped. Returns the unsubscribe. */
export function subscribeEarlyPairing(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Resolves once the start under way has answered, or none is under way, or after `ms`. */
export function firstCodeOrTimeout(ms: number): Promise<void> {
  return new Promise((done) => {
    const finish = () => {
      window.clearTimeout(timer);
      unsubscribe();
      done();
    };
    const timer = window.setTimeout(finish, ms);
    const unsubscribe = subscribeEarlyPairing(() => {
      if (!earlyPairingPending()) finish();
    });
    if (!earlyPairingPending()) finish();
  });
}
