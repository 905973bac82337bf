// One pairing attempt, from the ticket to the signed-in window, free of React: the screen runs
// it with a cancel signal and shows each state it reports.
import { errorMessage } from '../../service/api-error';
import {
  createDesktopPairing,
  getDesktopBootstrap,
  logout,
  pollDesktopPairing,
} from '../../service/endpoints/identity';
import { clearStoredSession, readStoredSession, storeSession } from '../../service/session-bridge';
import { sessionStore } from '../../service/session-store';
import type {
  Bootstrap,
  PairingPollResult,
  PairingTicket,
  SessionTokens,
} from '../../service/types';
import { drawPairingQrCode, prepareQrDrawing } from './pairing-qr-code';

/** The screen's phases, each with what it shows. */
export type PairingState =
  | { readonly phase: 'loading' }
  | { readonly phase: 'ready'; readonly ticket: PairingTicket; readonly qrCodeImage: string }
  | { readonly phase: 'connecting' }
  | { readonly phase: 'expired' }
  | { readonly phase: 'error'; readonly error: string };

export type PairingPhase = PairingState['phase'];

export const PAIRING_LOADING: PairingState = { phase: 'loading' };

/** The next poll starts this long after the previous poll's answer. */
export const PAIRING_POLL_INTERVAL_MS = 2_500;

/**
 * How long polling goes on past the ticket's expiry as this machine's clock sees it. The service's
 * "expired" is what ends a ticket; this machine's clock may run minutes fast or slow, so it only
 * stops a ticket the service never declares expired.
 */
export const PAIRING_EXPIRY_GRACE_MS = 5 * 60_000;

export interface PairingClock {
  /** The wall clock, in milliseconds since the epoch. */
  wallNow(): number;
  /** A clock that only moves forward, whatever happens to the wall clock. */
  elapsedNow(): number;
}

/** What an attempt needs from the outside; tests give their own. */
export interface PairingServices {
  /** Logs out and forgets a session an earlier attempt stored without signing in. */
  retireLeftoverSession(signal: AbortSignal): Promise<void>;
  createTicket(signal: AbortSignal): Promise<PairingTicket>;
  drawQrCode(payload: string): Promise<string>;
  poll(ticket: PairingTicket, signal: AbortSignal): Promise<PairingPollResult>;
  storeSession(tokens: SessionTokens): Promise<void>;
  fetchBootstrap(): Promise<Bootstrap>;
  signIn(bootstrap: Bootstrap): void;
  /** Resolves after `ms`, or at once when `signal` aborts. */
  wait(ms: number, signal: AbortSignal): Promise<void>;
  readonly clock: PairingClock;
}

/** How long the service gets to end a leftover session before pairing goes on without it. */
export const LEFTOVER_LOGOUT_TIMEOUT_MS = 5_000;

/** A signal that aborts with `signal` or after `ms`; `dispose` drops its timer and listener. */
function withTimeout(signal: AbortSignal, ms: number): { signal: AbortSignal; dispose(): void } {
  const controller = new AbortController();
  const abort = () => {
    controller.abort();
  };
  const timer = setTimeout(abort, ms);
  signal.addEventListener('abort', abort, { once: true });
  if (signal.aborted) abort();
  return {
    signal: controller.signal,
    dispose: () => {
      clearTimeout(timer);
      signal.removeEventListener('abort', abort);
    },
  };
}

/** Settles when `work` does or as soon as `signal` aborts, whichever comes first; never rejects. */
function settledOrAborted(work: Promise<unknown>, signal: AbortSignal): Promise<void> {
  return new Promise((done) => {
    const finish = () => {
      signal.removeEventListener('abort', finish);
      done();
    };
    signal.addEventListener('abort', finish, { once: true });
    if (signal.aborted) finish();
    work.then(finish, finish);
  });
}

/**
 * A session in the vault while the window shows pairing can only be one whose bootstrap failed
 * after an earlier approval. Left there, it would live on at the service with nobody using it.
 * The service gets a few seconds to end it: the user is waiting for a code meanwhile. A new code
 * or leaving the screen abandons the whole retirement, the request included: the next attempt
 * retires the session itself, and a late clear could delete a session stored since.
 */
export async function retireLeftoverSession(signal: AbortSignal): Promise<void> {
  // A call, not a property read: the checker would take the value as fixed between awaits.
  const abandoned = () => signal.aborted;
  let stored: SessionTokens | null;
  try {
    stored = await readStoredSession();
  } catch {
    // Unreadable: the new session will overwrite it.
    return;
  }
  if (stored === null || abandoned()) return;
  const limited = withTimeout(signal, LEFTOVER_LOGOUT_TIMEOUT_MS);
  try {
    // Without a refresh, the one request is all there is to cancel. The session was stored
    // moments ago, so its access token is good; if not, the service is simply not told.
    await settledOrAborted(logout({ signal: limited.signal, skipRefresh: true }), limited.signal);
  } finally {
    limited.dispose();
  }
  if (abandoned()) return;
  try {
    await clearStoredSession();
  } catch {
    // Storing the new session replaces it anyway.
  }
}

/** Resolves after `ms`, or at once when `signal` aborts. */
export function waitUnlessAborted(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((done) => {
    if (signal.aborted) {
      done();
      return;
    }
    const finish = () => {
      clearTimeout(timer);
      signal.removeEventListener('abort', finish);
      done();
    };
    const timer = setTimeout(finish, ms);
    signal.addEventListener('abort', finish, { once: true });
  });
}

export const defaultPairingServices: PairingServices = {
  retireLeftoverSession,
  createTicket: (signal) => {
    prepareQrDrawing();
    return createDesktopPairing(signal);
  },
  drawQrCode: drawPairingQrCode,
  poll: (ticket, signal) => pollDesktopPairing(ticket.id, ticket.pollToken, signal),
  storeSession,
  fetchBootstrap: () => getDesktopBootstrap(),
  signIn: (bootstrap) => {
    sessionStore.getState().setSignedIn(bootstrap);
  },
  wait: waitUnlessAborted,
  clock: { wallNow: () => Date.now(), elapsedNow: () => performance.now() },
};

/** The elapsed-clock time from which the ticket counts as expired without asking the service. */
export function expiryBackstop(ticket: PairingTicket, clock: PairingClock): number {
  const lifeLeft = Math.max(0, Date.parse(ticket.expiresAt) - clock.wallNow());
  return clock.elapsedNow() + lifeLeft + PAIRING_EXPIRY_GRACE_MS;
}

/** A ticket with its code drawn: what the screen shows first. */
export interface PairingStart {
  readonly ticket: PairingTicket;
  readonly qrCodeImage: string;
}

function stopIfAborted(signal: AbortSignal): void {
  if (signal.aborted) throw new DOMException('The pairing was left', 'AbortError');
}

/**
 * Retires a leftover session, requests a ticket and draws its code. Once `signal` aborts nothing
 * more is sent and it rejects.
 *
 * The ticket is asked for while the leftover session is retired, not after: on a cold start the
 * first screen's rendering holds the page for a few hundred milliseconds, and a request sent only
 * once the vault has answered would wait that out twice. The ticket needs no session, and nothing
 * is shown or polled (so nothing can be stored) before the retirement has ended.
 */
export async function startPairing(
  services: PairingServices,
  signal: AbortSignal,
): Promise<PairingStart> {
  const requested = services.createTicket(signal);
  // Its failure is reported once the retirement has ended, not as an unhandled rejection meanwhile.
  requested.catch(() => undefined);
  await services.retireLeftoverSession(signal);
  stopIfAborted(signal);
  const ticket = await requested;
  stopIfAborted(signal);
  const qrCodeImage = await services.drawQrCode(ticket.qrCode);
  return { ticket, qrCodeImage };
}

/**
 * Requests a ticket, draws its code and polls, one poll at a time, until the ticket is approved,
 * expires or fails; `started` is a start already under way, used instead of a new one. Once
 * `signal` aborts nothing more is reported and nothing more is sent. Never rejects.
 */
export async function runPairingAttempt(
  services: PairingServices,
  signal: AbortSignal,
  report: (state: PairingState) => void,
  started?: Promise<PairingStart>,
): Promise<void> {
  // A call, not a property read: the checker would take the value as fixed between awaits.
  const cancelled = () => signal.aborted;
  try {
    const { ticket, qrCodeImage } = await (started ?? startPairing(services, signal));
    if (cancelled()) return;
    const backstop = expiryBackstop(ticket, services.clock);
    report({ phase: 'ready', ticket, qrCodeImage });

    for (;;) {
      if (services.clock.elapsedNow() >= backstop) {
        report({ phase: 'expired' });
        return;
      }
      const answer = await services.poll(ticket, signal);
      if (cancelled()) return;
      switch (answer.status) {
        case 'expired':
          report({ phase: 'expired' });
          return;
        case 'approved': {
          report({ phase: 'connecting' });
          await services.storeSession(answer.tokens);
          const bootstrap = await services.fetchBootstrap();
          if (!cancelled()) services.signIn(bootstrap);
          return;
        }
        case 'pending':
          await services.wait(PAIRING_POLL_INTERVAL_MS, signal);
          if (cancelled()) return;
          break;
      }
    }
  } catch (failure: unknown) {
    if (!cancelled()) report({ phase: 'error', error: errorMessage(failure) });
  }
}
