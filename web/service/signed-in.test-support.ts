// The start of a signed-in test: a viewer signed in, and a stored session for the requests.
import { storeSession } from './session-bridge';
import { sessionStore } from './session-store';
import { BootstrapSchema } from './types';
import { bootstrapJson, viewerJson } from './types/fixtures.test-support';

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
