// A signed-in page with its real-time connection and the group-call launcher as a plain browser
// runs it (the call inside the page, no call windows), for the group-call suite to drive as
// several members of one group.
import { QueryClientProvider } from '@tanstack/react-query';
import { createRoot } from 'react-dom/client';
import { GroupCallWindowLauncher, groupCallRequestStore } from '../../web/calls';
// Loaded with the page, so the launcher's in-page call does not wait for the dev server later.
import '../../web/calls/group/group-call-controller';
import '../../web/styles/index.css';
import { getDesktopBootstrap } from '../../web/service/endpoints';
import { queryClient } from '../../web/service/query-client';
import { isRealtimeConnected } from '../../web/service/realtime';
import { storeSession } from '../../web/service/session-bridge';
import { sessionStore } from '../../web/service/session-store';
import type { CallKind, SessionTokens } from '../../web/service/types';
import { SocketManager } from '../../web/kit/realtime';

const groupCall = {
  async signIn(tokens: SessionTokens): Promise<void> {
    await storeSession(tokens);
    sessionStore.getState().setSignedIn(await getDesktopBootstrap());
  },
  connected: () => isRealtimeConnected(),
  start(conversationId: string, name: string, kind: CallKind): void {
    groupCallRequestStore.getState().start(conversationId, name, kind);
  },
  join(conversationId: string, name: string, callId: string, kind: CallKind): void {
    groupCallRequestStore.getState().join(conversationId, name, callId, kind);
  },
};

export type GroupCallOnPage = typeof groupCall;

declare global {
  interface Window {
    tavloGroupCall?: GroupCallOnPage;
  }
}

window.tavloGroupCall = groupCall;

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <QueryClientProvider client={queryClient}>
      <SocketManager />
      <GroupCallWindowLauncher />
    </QueryClientProvider>,
  );
}
