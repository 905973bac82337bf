// The tests' handle on a running stand-in: each method is one call of its control interface.

import type { MediaFault, MediaRequest } from './media-host';
import type { ClientEvent, LoggedRequest, Script } from './server';
import type { Compatibility, OperationsRole, SessionTokens, Viewer } from '../../web/service/types';

export interface PairingState {
  readonly id: string;
  readonly verificationCode: string;
  readonly deviceId: string;
  readonly status: 'pending' | 'approved' | 'expired' | 'consumed';
}

/** How long a test waits for a request the program is about to send: generous on a loaded machine. */
const REQUEST_WAIT_MS = 30_000;

export class StandInControl {
  constructor(readonly url: string) {}

  /** The API base the client is configured with. */
  get apiBaseUrl(): string {
    return `${this.url}/api/v1/development`;
  }

  private async call<T>(method: string, path: string, body?: unknown): Promise<T> {
    // The stand-in closes every connection after its answer, so none is found closed under a
    // request sent on it.
    const response = await fetch(`${this.url}/__control${path}`, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = (await response.json()) as { data?: T; message?: string };
    if (!response.ok)
      throw new Error(`stand-in control ${method} ${path}: ${answer.message ?? response.status}`);
    return answer.data as T;
  }

  /** Fresh seeded data; scripts, the request log and sockets are dropped. */
  reset(): Promise<void> {
    return this.call('POST', '/reset');
  }

  /** A signed-in session of the seeded viewer (or `userId`) without pairing. */
  createSession(userId?: string): Promise<{ tokens: SessionTokens; user: Viewer }> {
    return this.call('POST', '/sessions', { userId });
  }

  /** `userId` posts to a conversation through the service's own API, as a phone would. */
  async postMessageAs(userId: string, conversationId: string, body: string): Promise<void> {
    const { tokens } = await this.createSession(userId);
    const response = await fetch(
      `${this.apiBaseUrl}/chat/conversations/${conversationId}/messages`,
      {
        method: 'POST',
        headers: {
          Authorization: `Bearer ${tokens.accessToken}`,
          'Content-Type': 'application/json',
        },
        body: JSON.stringify({ clientNonce: crypto.randomUUID(), body }),
      },
    );
    if (!response.ok) throw new Error(`posting a message: ${String(response.status)}`);
  }

  /** Makes the current tokens invalid: the access tokens, the refresh tokens, or both. */
  expireTokens(kind: 'access' | 'refresh' | 'all' = 'all'): Promise<void> {
    return this.call('POST', '/tokens/expire', { kind });
  }

  /** Forgets every session, as a restarted service does; gives how many there were. */
  forgetSessions(): Promise<{ forgotten: number }> {
    return this.call('POST', '/sessions/forget');
  }

  pairings(): Promise<PairingState[]> {
    return this.call('GET', '/pairings');
  }

  /**
   * Approves the given pairing, or the newest pending one, as the phone app would: signed in as
   * the seeded viewer, or as `userId` when given.
   */
  approvePairing(id?: string, userId?: string): Promise<{ id: string; status: string }> {
    return this.call('POST', '/pairings/approve', { id, userId });
  }

  expirePairing(id?: string): Promise<{ id: string; status: string }> {
    return this.call('POST', '/pairings/expire', { id });
  }

  /** Answers, fails or delays the next request(s) to a route instead of the seeded world. */
  script(script: Script): Promise<void> {
    return this.call('POST', '/scripts', script);
  }

  clearScripts(): Promise<void> {
    return this.call('DELETE', '/scripts');
  }

  /** `count` older calls in the viewer's history, below the seeded ones. */
  addOlderCalls(count: number): Promise<unknown> {
    return this.call('POST', '/calls/history', { count });
  }

  /** `count` older notifications below the seeded ones, read unless `unread`. */
  addActivity(count: number, unread = false): Promise<unknown> {
    return this.call('POST', '/activity', { count, unread });
  }

  /** The viewer's notifications as the stand-in holds them, newest first. */
  activity(): Promise<{ id: string; createdAt: string }[]> {
    return this.call('GET', '/activity');
  }

  /** A new unread notification on top, told to the viewer in real time. */
  newActivity(title?: string, deepLink?: string): Promise<unknown> {
    return this.call('POST', '/activity/new', { title, deepLink });
  }

  /** Sends a real-time event to the sockets of `userId`, or to every socket. */
  emit(event: string, payload: unknown, userId?: string): Promise<{ sockets: number }> {
    return this.call('POST', '/emit', { event, payload, userId });
  }

  /** Rings the viewer with a new call from `fromUserId` ("call.incoming" is sent). */
  ringViewer(fromUserId?: string, kind?: 'AUDIO' | 'VIDEO'): Promise<unknown> {
    return this.call('POST', '/calls/incoming', { fromUserId, kind });
  }
  /** The other party of the viewer's latest open call (or `callId`) accepts, declines, hangs up. */
  peerCallAction(
    action: 'accept' | 'decline' | 'hangup' | 'miss',
    callId?: string,
  ): Promise<unknown> {
    return this.call('POST', '/calls/peer', { action, callId });
  }

  setCompatibility(change: Partial<Compatibility>): Promise<Compatibility> {
    return this.call('PUT', '/compatibility', change);
  }

  /** The API requests received so far, oldest first; only those under `pathPrefix` if given. */
  requests(pathPrefix?: string): Promise<LoggedRequest[]> {
    const query = pathPrefix === undefined ? '' : `?path=${encodeURIComponent(pathPrefix)}`;
    return this.call('GET', `/requests${query}`);
  }

  /**
   * The logged requests under `pathPrefix` that `match`, once at least `count` of them (default
   * one) have arrived: the program may still be sending when the test gets here.
   */
  async waitForRequests(
    pathPrefix: string,
    match: (request: LoggedRequest) => boolean = () => true,
    { count = 1, timeout = REQUEST_WAIT_MS }: { count?: number; timeout?: number } = {},
  ): Promise<LoggedRequest[]> {
    const deadline = Date.now() + timeout;
    for (;;) {
      const found = (await this.requests(pathPrefix)).filter(match);
      if (found.length >= count) return found;
      if (Date.now() > deadline) {
        throw new Error(
          `timed out waiting for ${count} request(s) under ${pathPrefix}; ${found.length} arrived`,
        );
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  clearRequests(): Promise<void> {
    return this.call('DELETE', '/requests');
  }

  /** Events the clients sent over their sockets ("call.ring_ack"). */
  clientEvents(): Promise<ClientEvent[]> {
    return this.call('GET', '/events');
  }

  sockets(): Promise<{ id: string; userId: string }[]> {
    return this.call('GET', '/sockets');
  }

  // Businesses

  /** The operations role the user (the seeded viewer when absent) has from the next start-up. */
  setOperationsRole(role: OperationsRole, userId?: string): Promise<unknown> {
    return this.call('PUT', '/viewer/operations-role', { role, userId });
  }

  /** The user's place in a business: "owner", "ADMIN", another staff role, or null for none. */
  setBusinessRole(businessId: string, role: string | null, userId?: string): Promise<unknown> {
    return this.call('PUT', '/businesses/role', { businessId, role, userId });
  }

  /** A walk-in ticket given at another desk for today's queue of the business. */
  addWalkIn(businessId: string, name?: string): Promise<unknown> {
    return this.call('POST', '/business-day/walk-in', { businessId, name });
  }

  /** Adds `count` bookings to a business's day. */
  crowdDay(businessId: string, date: string, count: number): Promise<unknown> {
    return this.call('POST', '/business-day/crowd', { businessId, date, count });
  }

  /** The day the stand-in's queue gives tickets for (null: its own clock's Tashkent day). */
  setQueueToday(date: string | null): Promise<unknown> {
    return this.call('PUT', '/business-day/today', { date });
  }

  /** Switches the restaurant of a business off, as before its onboarding. */
  removeFoodVenue(businessId: string): Promise<unknown> {
    return this.call('DELETE', '/business-day/venue', { businessId });
  }

  /** Removes a business at the service. */
  removeBusiness(businessId: string): Promise<{ removed: boolean }> {
    return this.call('DELETE', '/businesses', { businessId });
  }

  /** Cuts the connections of `userId`'s sockets (or every socket) as a lost network would. */
  dropSockets(userId?: string): Promise<{ dropped: number }> {
    return this.call('POST', '/sockets/drop', { userId });
  }

  /** Closes every socket from the service's side, which tells the clients not to come back. */
  closeSockets(): Promise<{ dropped: number }> {
    return this.call('POST', '/sockets/drop', { byService: true });
  }

  /** Arms a fault of one media file until the next reset. */
  mediaFault(fault: MediaFault): Promise<void> {
    return this.call('POST', '/media/faults', fault);
  }

  /** Starts the world afresh with demo media links that carry `query`. */
  setMediaQuery(query: string): Promise<void> {
    return this.call('POST', '/media/query', { query });
  }

  /** The media host's requests since the last reset. */
  mediaRequests(): Promise<MediaRequest[]> {
    return this.call('GET', '/media/requests');
  }
}

/** The control of the stand-in that e2e/run.sh started. */
export function standInFromEnvironment(): StandInControl {
  const url = process.env.TAVLO_STAND_IN_URL;
  if (url === undefined || url === '') {
    throw new Error('TAVLO_STAND_IN_URL is not set; run the end-to-end suites through e2e/run.sh');
  }
  return new StandInControl(url);
}
