// The start-up of a window's session: read the stored session, fetch the desktop bootstrap with a
// fresh device context, and decide between signed in, signed out, offline and a secret store that
// cannot be read. It runs once per window (the shell's root applies its outcome to the session
// store), and again for each retry of the offline and locked-store screens.
import type { StoreApi } from 'zustand/vanilla';
import { ApiError } from './api-error';
import { getDesktopBootstrap } from './endpoints/identity';
import { clearStoredSession, CorruptSessionError, readStoredSession } from './session-bridge';
import { noteVaultRead } from './session-hint';
import { sessionStore, type SessionState, type SessionStatus } from './session-store';
import type { Bootstrap } from './types';

export type StartupOutcome =
  | { readonly kind: 'signed-in'; readonly bootstrap: Bootstrap }
  | { readonly kind: 'signed-out' }
  | { readonly kind: 'offline' }
  | { readonly kind: 'vault-unavailable' };

const SIGNED_OUT: StartupOutcome = { kind: 'signed-out' };
const OFFLINE: StartupOutcome = { kind: 'offline' };
const VAULT_UNAVAILABLE: StartupOutcome = { kind: 'vault-unavailable' };

/** What the vault holds, as far as start-up cares. */
export type VaultState = 'stored' | 'empty' | 'unavailable';

async function forgetStoredSession(): Promise<void> {
  try {
    await clearStoredSession();
  } catch {
    // Nothing more to do: pairing stores a good session over it.
  }
}

/**
 * Reads the vault. An entry that holds no session is forgotten, so that pairing can store a good
 * one; a store that cannot be read (locked, not running) keeps its entry: it may read fine once
 * the user unlocks it, and deleting it on a guess would sign the user out for nothing.
 */
async function readVault(): Promise<VaultState> {
  try {
    return (await readStoredSession()) === null ? 'empty' : 'stored';
  } catch (failure: unknown) {
    if (!(failure instanceof CorruptSessionError)) return 'unavailable';
    await forgetStoredSession();
    return 'empty';
  }
}

function withoutSession(vault: Exclude<VaultState, 'stored'>): StartupOutcome {
  return vault === 'empty' ? SIGNED_OUT : VAULT_UNAVAILABLE;
}

export interface StartupOptions {
  /**
   * False once the window has moved on without this run (the user chose another account while a
   * retry ran): the vault may then hold a newer session, which an ended one must not clear.
   */
  readonly stillWanted?: () => boolean;
  /** Told what the vault holds as soon as it is read, before the bootstrap is asked for. */
  readonly onVaultRead?: (vault: VaultState) => void;
}

/** One start-up, from the vault to its outcome; never rejects. Vault changes happen here. */
export async function runStartup({
  stillWanted = () => true,
  onVaultRead,
}: StartupOptions = {}): Promise<StartupOutcome> {
  const vault = await readVault();
  noteVaultRead(vault);
  onVaultRead?.(vault);
  if (vault !== 'stored') return withoutSession(vault);
  try {
    return { kind: 'signed-in', bootstrap: await getDesktopBootstrap() };
  } catch (failure: unknown) {
    if (failure instanceof ApiError && failure.sessionEnded) {
      if (stillWanted()) await forgetStoredSession();
      return SIGNED_OUT;
    }
    // Read again: a refresh the service refused has emptied the vault, whatever code its 401
    // carried, and the offline screen would promise a session that is gone; the store may also
    // have locked meanwhile.
    const after = await readVault();
    return after === 'stored' ? OFFLINE : withoutSession(after);
  }
}

let startup: {
  readonly outcome: Promise<StartupOutcome>;
  readonly vault: Promise<VaultState>;
} | null = null;

function started() {
  if (startup === null) {
    let told: (vault: VaultState) => void = () => undefined;
    const vault = new Promise<VaultState>((resolve) => {
      told = resolve;
    });
    const outcome = runStartup({ onVaultRead: told });
    startup = { outcome, vault };
  }
  return startup;
}

/**
 * The window's start-up, run at the first call; later calls (React's repeated effects in strict
 * mode among them) get the same promise, so the vault is read and the bootstrap fetched once.
 */
export function startSession(): Promise<StartupOutcome> {
  return started().outcome;
}

/**
 * What the window's start-up found in the vault, known before the bootstrap has answered: a
 * window with an empty vault pairs, and need not wait for the outcome to know it.
 */
export function startupVault(): Promise<VaultState> {
  return started().vault;
}

/**
 * Applies a start-up outcome while the window still shows `from` (the start-up screen, or the
 * screen a retry was pressed on); once something else has moved the window on, nothing changes.
 */
export function applyStartupOutcome(
  outcome: StartupOutcome,
  store: StoreApi<SessionState> = sessionStore,
  from: SessionStatus = 'starting',
): void {
  const state = store.getState();
  if (state.status !== from) return;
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
    case 'vault-unavailable':
      state.setVaultUnavailable();
      return;
  }
}

/**
 * The retry of the offline and locked-store screens: the start-up again from the vault, as a new
 * start would run it, so a session the service ended meanwhile (or a refused refresh that emptied
 * the vault) leads to pairing instead of a retry that can never succeed. A failure that changes
 * nothing leaves the screen as it is, without a message.
 */
export async function retryStartup(store: StoreApi<SessionState> = sessionStore): Promise<void> {
  const from = store.getState().status;
  if (from !== 'offline' && from !== 'vault-unavailable') return;
  const outcome = await runStartup({ stillWanted: () => store.getState().status === from });
  applyStartupOutcome(outcome, store, from);
}
