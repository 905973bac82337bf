// The start of a settings test: a viewer signed in, and a stored session for the requests.
import { storeSession } from '../service/session-bridge';
import { sessionStore } from '../service/session-store';
import { BootstrapSchema } from '../service/types';
import { bootstrapJson, viewerJson } from '../service/types/fixtures.test-support';

export function signInAs(id: string): void {
  const bootstrap = bootstrapJson();
  bootstrap.viewer = { ...viewerJson(), id };
  sessionStore.getState().setSignedIn(BootstrapSchema.parse(bootstrap));
}

/** `signInAs`, with a session stored as the shell would keep it. */
export async function signInWithSession(id: string): Promise<void> {
  signInAs(id);
  await storeSession({
    accessToken: 'access',
    refreshToken: 'refresh',
    expiresIn: 900,
    refreshExpiresAt: null,
  });
}
