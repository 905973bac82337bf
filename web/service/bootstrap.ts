// The start-up of a window's session: read the stored session, fetch the desktop bootstrap with a
// fresh device context, and decide between signed in, signed out and offline. It runs once per
// window; `SessionProvider` applies its outcome to the session store.
import type { StoreApi } from 'zustand/vanilla';
import { ApiError } from './api-error';
import { getDesktopBootstrap } from './endpoints/identity';
import { clearStoredSession, readStoredSession } from './session-bridge';
import { sessionStore, type SessionState } from './session-store';
import type { Bootstrap, SessionTokens } from './types';

export type StartupOutcome =
  | { readonly kind: 'signed-in'; readonly bootstrap: Bootstrap }
  | { readonly kind: 'signed-out' }
  | { readonly kind: 'offline' };

const SIGNED_OUT: StartupOutcome = { kind: 'signed-out' };
const OFFLINE: StartupOutcome = { kind: 'offline' };

async function forgetStoredSession(): Promise<void> {
  try {
    await clearStoredSession();
  } catch {
    // Nothing more to do: the next start reads the same entry and decides again.
  }
}

async function readSessionOrForget(): Promise<SessionTokens | null> {
  try {
    return await readStoredSession();
  } catch {
    // An entry that cannot be read (or is not session tokens) would keep the window on the
    // start-up screen for ever; forget it so that pairing can store a good one.
    await forgetStoredSession();
    return null;
  }
}

async function sessionStillStored(): Promise<boolean> {
  try {
    return (await readStoredSession()) !== null;
  } catch {
    return true;
  }
}

/** One start-up, from the vault to its outcome; never rejects. Vault changes happen here. */
export async function runStartup(): Promise<StartupOutcome> {
  const session = await readSessionOrForget();
  if (session === null) return SIGNED_OUT;
  try {
    return { kind: 'signed-in', bootstrap: await getDesktopBootstrap() };
  } catch (failure: unknown) {
    if (failure instanceof ApiError && failure.sessionEnded) {
      await forgetStoredSession();
      return SIGNED_OUT;
    }
    // A refresh the service refused has already emptied the vault, whatever code its 401 carried;
    // the offline screen would tell the user the session is kept, and its retry could never work.
    return (await sessionStillStored()) ? OFFLINE : SIGNED_OUT;
  }
}

let startup: Promise<StartupOutcome> | null = null;

/**
 * The window's start-up, run at the first call; later calls (React's repeated effects in strict
 * mode among them) get the same promise, so the vault is read and the bootstrap fetched once.
 */
export function startSession(): Promise<StartupOutcome> {
  startup ??= runStartup();
  return startup;
}

/** Applies a start-up outcome, unless something else has already moved the window on. */
export function applyStartupOutcome(
  outcome: StartupOutcome,
  store: StoreApi<SessionState> = sessionStore,
): void {
  const state = store.getState();
  if (state.status !== 'starting') return;
  switch (outcome.kind) {
    case 'signed-in':
      state.setSignedIn(outcome.bootstrap);
      return;
    case 'signed-out':
      state.setSignedOut();
      return;
    case 'offline':
      state.setOffline();
      return;
  }
}
