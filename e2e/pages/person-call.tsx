// A signed-in page with its real-time connection and the one-to-one call controller as a plain
// browser runs it (in the page, without call windows), for the call suite to drive as two users.
import { QueryClientProvider } from '@tanstack/react-query';
import { createRoot } from 'react-dom/client';
import { personCallRequestStore } from '../../web/calls';
import { CallWindowDock } from '../../web/calls/shared/call-window-dock';
import { callTones, type LoopingToneKind } from '../../web/calls/shared/call-tones';
import { PersonCallController } from '../../web/calls/person/person-call-controller';
import { CALL_WINDOW_DOCK_TEXTS } from '../../web/calls/person/person-call-window-manager';
import type { CallWindowDockState } from '../../web/calls/shared/call-window-dock-model';
import '../../web/styles/index.css';
import { getDesktopBootstrap } from '../../web/service/endpoints';
import { queryClient } from '../../web/service/query-client';
import { isRealtimeConnected } from '../../web/service/realtime';
import { storeSession } from '../../web/service/session-bridge';
import { sessionStore } from '../../web/service/session-store';
import type { CallKind, SessionTokens, UserSummary } from '../../web/service/types';
import { SocketManager } from '../../web/kit/realtime';

// Which looping tones the controller started, in order ("stop" for every stop).
const tonesPlayed: (LoopingToneKind | 'stop')[] = [];
const startTone = callTones.start.bind(callTones);
const stopTone = callTones.stop.bind(callTones);
callTones.start = (kind) => {
  tonesPlayed.push(kind);
  startTone(kind);
};
callTones.stop = () => {
  tonesPlayed.push('stop');
  stopTone();
};

/** The main window's call dock in a fixed state, as the desktop shell shows it. */
function showDock(state: CallWindowDockState): void {
  const host = document.createElement('div');
  document.body.append(host);
  const driver = {
    start: () => () => undefined,
    subscribe: () => () => undefined,
    snapshot: () => state,
    goToWindow: () => Promise.resolve(),
    dismissError: () => undefined,
  };
  createRoot(host).render(
    <CallWindowDock
      createDriver={() => driver}
      texts={CALL_WINDOW_DOCK_TEXTS}
      className="person-call-window-dock"
    />,
  );
}

const personCall = {
  tones: (): readonly string[] => [...tonesPlayed],
  showDock,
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
      {/* "?prejoin" shows the lobby before an outgoing call, as the call window does. */}
      <PersonCallController prejoin={new URLSearchParams(location.search).has('prejoin')} />
    </QueryClientProvider>,
  );
}
