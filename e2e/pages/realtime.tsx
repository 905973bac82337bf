// The real start-up gate, whose desktop application runs the main window's real-time connection
// and compatibility heartbeat, for the real-time suite to drive.
import { QueryClientProvider } from '@tanstack/react-query';
import { createRoot } from 'react-dom/client';
import { getDesktopBootstrap } from '../../web/service/endpoints';
import { queryClient } from '../../web/service/query-client';
import {
  emitRealtime,
  isRealtimeConnected,
  REALTIME_CONNECTED_EVENT,
  SERVICE_REALTIME_EVENTS,
  subscribeRealtime,
} from '../../web/service/realtime';
import { storeSession } from '../../web/service/session-bridge';
import { sessionStore } from '../../web/service/session-store';
import type { SessionTokens } from '../../web/service/types';
import { StartupGate } from '../../web/app/root/startup-gate';

export interface ReceivedEvent {
  readonly event: string;
  readonly payload: unknown;
  /** The page's performance.now() when it reached the bus: intervals only, whatever the hour. */
  readonly at: number;
}

const received: ReceivedEvent[] = [];

// A faulty screen subscribed first must not keep the others from their events.
for (const event of SERVICE_REALTIME_EVENTS) {
  subscribeRealtime(event, () => {
    throw new Error(`faulty subscriber of ${event}`);
  });
}
for (const event of [...SERVICE_REALTIME_EVENTS, REALTIME_CONNECTED_EVENT, 'stand-in.unknown']) {
  subscribeRealtime(event, (payload) => {
    received.push({ event, payload, at: performance.now() });
  });
}

const realtime = {
  received,
  async signIn(tokens: SessionTokens): Promise<void> {
    await storeSession(tokens);
    sessionStore.getState().setSignedIn(await getDesktopBootstrap());
  },
  connected: () => isRealtimeConnected(),
  ringAck(callId: string): void {
    emitRealtime('call.ring_ack', { callId });
  },
  /** The user comes back to the window. */
  returnToPage(): void {
    document.dispatchEvent(new Event('visibilitychange'));
  },
};

export type RealtimeOnPage = typeof realtime;

declare global {
  interface Window {
    tavloRealtime?: RealtimeOnPage;
  }
}

window.tavloRealtime = realtime;

const container = document.getElementById('root');
if (!container) throw new Error('The page has no #root element');
// The page stays at "starting" until the test signs in, as a window with a stored session does.
// Signed out, the gate would show pairing, whose attempt retires a session it finds in the
// vault: the one the test is storing, if the screen's lazy code arrives just then.
createRoot(container).render(
  <QueryClientProvider client={queryClient}>
    <StartupGate />
  </QueryClientProvider>,
);
