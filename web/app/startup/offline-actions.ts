// The offline screen's way to another account: forget the stored session and pair again. Its
// retry is the start-up's own (`retryStartup` of the service layer).
import { errorMessage } from '../../service/api-error';
import { loadToast } from '../../kit/toasts';
import { resetAccountState } from '../../kit/workspace-store';

/** Forgets the stored session without asking the service, and returns to pairing. */
export async function signInWithAnotherAccount(): Promise<void> {
  // The sign-out empties the query cache and warns with a toast: both load with it, not with the
  // offline screen.
  const [{ signOut }, toast] = await Promise.all([import('../../service/sign-out'), loadToast()]);
  try {
    await signOut({ skipServer: true, resetAccount: resetAccountState });
  } catch (failure: unknown) {
    // The vault could not be cleared: the window stays where it is, and says why.
    toast.error(errorMessage(failure));
  }
}
