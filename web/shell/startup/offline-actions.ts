// The offline screen's two ways out: try the bootstrap again, or forget the stored session and
// pair with another account.
import { toast } from 'sonner';
import type { StoreApi } from 'zustand/vanilla';
import { errorMessage } from '../../service/api-error';
import { getDesktopBootstrap } from '../../service/endpoints/identity';
import { sessionStore, type SessionState } from '../../service/session-store';
import { signOut } from '../../service/sign-out';
import type { Bootstrap } from '../../service/types';

/** Fetches the bootstrap again; a failure leaves the window offline without a word. */
export async function retryStartup(store: StoreApi<SessionState> = sessionStore): Promise<void> {
  let bootstrap: Bootstrap;
  try {
    bootstrap = await getDesktopBootstrap();
  } catch {
    return;
  }
  // The user may have chosen another account while the request ran: the vault is empty then,
  // and signing in with this late answer would leave a window without tokens.
  if (store.getState().status === 'offline') store.getState().setSignedIn(bootstrap);
}

/** Forgets the stored session without asking the service, and returns to pairing. */
export async function signInWithAnotherAccount(): Promise<void> {
  try {
    await signOut({ skipServer: true });
  } catch (failure: unknown) {
    // The vault could not be cleared: the window stays where it is, and says why.
    toast.error(errorMessage(failure));
  }
}
