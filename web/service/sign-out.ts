// Ends the session on this device: the service is told when it can be, the vault and the query
// cache are emptied, what the screens keep per account is reset, and the window returns to the
// pairing screen.
import { toast } from 'sonner';
import { logout } from './endpoints/identity';
import { resetQueryCache } from './query-client';
import { clearStoredSession } from './session-bridge';
import { sessionStore } from './session-store';

/** Shown whenever the service was not told, so the user knows the session may live on there. */
export const SIGNED_OUT_LOCALLY_TEXT =
  'Bu qurilmadan chiqildi. Serverga ulanilganda boshqa sessiyalarni tekshiring.';

export interface SignOutOptions {
  /** Forget the session here without telling the service. */
  readonly skipServer?: boolean;
  /** Resets what the screens keep per account, once the vault is empty. */
  readonly resetAccount: () => void;
}

/**
 * Signs this window out. A failed logout does not stop it; a failure to clear the vault does,
 * before anything else changes (the window stays signed in).
 */
export async function signOut({ skipServer = false, resetAccount }: SignOutOptions): Promise<void> {
  let serviceTold = !skipServer;
  if (!skipServer) {
    try {
      await logout();
    } catch {
      serviceTold = false;
    }
  }
  await clearStoredSession();
  resetQueryCache();
  resetAccount();
  sessionStore.getState().setSignedOut();
  if (!serviceTold) toast.warning(SIGNED_OUT_LOCALLY_TEXT);
}

/**
 * The service ended the session by itself (see session-refusal.ts): the vault is already empty
 * and there is no one to tell, so the window only empties its cache and returns to pairing. The
 * account's outbox and drafts stay on disk for its next sign-in. Only a signed-in window moves, so
 * however many requests fail together the window is signed out once; the start-up and the offline
 * screen settle their own failures.
 */
export function endRefusedSession(resetAccount: () => void): void {
  const state = sessionStore.getState();
  if (state.status !== 'signed-in') return;
  // Signed out first: the screens leave, and the requests they still make find nothing to refresh.
  state.setSignedOut();
  resetQueryCache();
  resetAccount();
}
