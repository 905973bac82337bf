// A signed-in page with its real-time connection and the one-to-one call controller as a plain
// browser runs it (in the page, without call windows), for the call suite to drive as two users.
import { QueryClientProvider } from '@tanstack/react-query';
import { createRoot } from 'react-dom/client';
import { personCallRequestStore } from '../../web/calls';
import { PersonCallController } from '../../web/calls/person-call-controller';
import '../../web/styles/index.css';
import { getDesktopBootstrap } from '../../web/service/endpoints';
import { queryClient } from '../../web/service/query-client';
import { isRealtimeConnected } from '../../web/service/realtime';
import { storeSession } from '../../web/service/session-bridge';
import { sessionStore } from '../../web/service/session-store';
import type { CallKind, SessionTokens, UserSummary } from '../../web/service/types';
import { SocketManager } from '../../web/shell/realtime';

const personCall = {
  async signIn(tokens: SessionTokens): Promise<void> {
    await storeSession(tokens);
    sessionStore.getState().setSignedIn(await getDesktopBootstrap());
  },
  connected: () => isRealtimeConnected(),
  call(peer: UserSummary, kind: CallKind): void {
    personCallRequestStore.getState().start(peer.id, peer, kind);
  },
};

export type PersonCallOnPage = typeof personCall;

declare global {
  interface Window {
    tavloPersonCall?: PersonCallOnPage;
  }
}

window.tavloPersonCall = personCall;

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <QueryClientProvider client={queryClient}>
      <SocketManager />
      <PersonCallController />
    </QueryClientProvider>,
  );
}
