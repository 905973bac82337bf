// The control interface the tests steer the stand-in through, as one table of routes over its
// state (the API's routes are in api.ts).

import type { Server as SocketServer } from 'socket.io';
import { failure, ok, ringViewer, type Reply } from './api';
import { adminControl } from './admin';
import { businessControl } from './business';
import { COMPOSER_CONTROL_ROUTES } from './composer';
import { VIDEO_TICKET_CONTROL_ROUTES } from './video-tickets';
import { CONSOLE_CONTROL_ROUTES } from './consoles';
import { DISPATCH_CONTROL_ROUTES } from './dispatch';
import { MAPS_CONTROL_ROUTES } from './maps';
import { ACTIVITY_CONTROL_ROUTES } from './activity';
import { FILES_CONTROL_ROUTES } from './files';
import { CALL_HISTORY_CONTROL_ROUTES } from './call-history';
import { CALL_ROOM_CONTROL_ROUTES } from './call-room';
import { BUSINESS_DAY_CONTROL_PATHS, businessDayControl } from './business-day';
import type { MediaFault, MediaHost } from './media-host';
import { MALFORMED_TIME_CONTROL_ROUTES } from './malformed-times';
import { MESSAGE_ROW_CONTROL_ROUTES } from './message-row';
import { PRIVACY_CONTROL_ROUTES } from './privacy';
import { TIMELINE_CONTROL_ROUTES } from './timeline';
import { THREAD_CONTROL_ROUTES } from './threads';
import { FEED_CONTROL_ROUTES } from './feed';
import { CHAT_CONTROL_ROUTES } from './chats';
import { PERSON_CALL_CONTROL_ROUTES } from './person-call';
import { GROUP_CALL_CONTROL_ROUTES } from './group-call';
import { SESSION_CONTROL_ROUTES } from './sessions-control';
import { VIEWER_ID, World } from './world';

/** One request to the API as it arrived. */
export interface LoggedRequest {
  readonly seq: number;
  readonly at: string;
  readonly method: string;
  /** The path after "/api/v1/<environment>", as sent (still percent-encoded). */
  readonly path: string;
  readonly query: Record<string, string>;
  readonly headers: {
    readonly authorization: string | null;
    readonly contentType: string | null;
    readonly accept: string | null;
    readonly origin: string | null;
  };
  /** JSON, text that is not JSON, multipart fields (files as {fileName, type, size}), or null. */
  readonly body: unknown;
  status: number | null;
}

/** A scripted answer, failure or delay for the next matching requests. */
export interface Script {
  /** Any method when absent. */
  readonly method?: string;
  /** An API path; "*" stands for any one segment. */
  readonly path: string;
  readonly status?: number;
  /** Sent as JSON text, exactly as given (no envelope added). */
  readonly body?: unknown;
  /** Sent as it is, for answers that are not JSON. */
  readonly rawBody?: string;
  readonly contentType?: string;
  /** Waits this long before answering (the real answer when no status is scripted). */
  readonly delayMs?: number;
  /** "network": the connection is dropped without an answer. */
  readonly fail?: 'network';
  /** How many requests it applies to; 1 when absent. */
  readonly times?: number;
}

export interface ClientEvent {
  readonly at: string;
  readonly userId: string;
  readonly event: string;
  readonly payload: unknown;
}

/** What a running stand-in holds; the control routes replace or change it in place. */
export interface StandInState {
  world: World;
  scripts: { script: Script; left: number }[];
  requests: LoggedRequest[];
  clientEvents: ClientEvent[];
  /** The stand-in's own origin, known once it listens. */
  origin: string;
  readonly media: MediaHost;
  /** Pending demo approvals; a reset cancels them. */
  readonly timers: Set<NodeJS.Timeout>;
  readonly io: SocketServer;
  readonly demo: boolean;
  readonly emit: (event: string, payload: unknown, userId?: string) => void;
}

export interface ControlContext {
  readonly stand: StandInState;
  /** The JSON body, or an empty object. */
  readonly input: Readonly<Record<string, unknown>>;
  readonly query: URLSearchParams;
}

interface ControlRoute {
  readonly method: string;
  readonly path: string;
  readonly handle: (context: ControlContext) => Reply | Promise<Reply>;
}

function optionalText(input: ControlContext['input'], name: string): string | undefined {
  const value = input[name];
  return typeof value === 'string' ? value : undefined;
}

function settlePairing({ stand, input }: ControlContext, outcome: 'approve' | 'expire'): Reply {
  const pairing = stand.world.pendingPairing(optionalText(input, 'id'));
  if (!pairing || pairing.status !== 'pending') {
    return failure(404, 'No pending pairing', 'NOT_FOUND');
  }
  if (outcome === 'approve') stand.world.approvePairing(pairing, optionalText(input, 'userId'));
  else pairing.status = 'expired';
  return ok({ id: pairing.ticket.id, status: pairing.status });
}

/** A route of the business workspace's hooks (viewer's operations role, roles, removal). */
function businessRoute(method: string, path: string): ControlRoute {
  return {
    method,
    path,
    handle: ({ stand, input }) =>
      ok(
        businessControl(
          stand.world.business,
          stand.world.users,
          `${method} ${path}`,
          input,
          VIEWER_ID,
        ),
      ),
  };
}

function userOf(socket: { data: unknown }): string {
  return (socket.data as { userId: string }).userId;
}

export const CONTROL_ROUTES: readonly ControlRoute[] = [
  {
    method: 'GET',
    path: '/health',
    handle: ({ stand }) => ok({ ok: true, demo: stand.demo }),
  },
  {
    method: 'POST',
    path: '/reset',
    handle: ({ stand }) => {
      for (const timer of stand.timers) clearTimeout(timer);
      stand.timers.clear();
      stand.world = new World(stand.origin);
      stand.media.reset();
      stand.scripts = [];
      stand.requests = [];
      stand.clientEvents = [];
      stand.io.disconnectSockets(true);
      return ok({ ok: true });
    },
  },
  {
    method: 'POST',
    path: '/sessions',
    handle: ({ stand, input }) => {
      const userId = optionalText(input, 'userId') ?? VIEWER_ID;
      const session = stand.world.issueSession(userId);
      return ok({
        tokens: stand.world.tokensOf(session),
        user: stand.world.users.get(userId) ?? null,
      });
    },
  },
  {
    method: 'POST',
    path: '/tokens/expire',
    handle: ({ stand, input }) => {
      const kind = optionalText(input, 'kind');
      stand.world.expireTokens(kind === 'access' || kind === 'refresh' ? kind : 'all');
      return ok({ ok: true });
    },
  },
  {
    method: 'GET',
    path: '/pairings',
    handle: ({ stand }) =>
      ok(
        stand.world.pairings.map(({ ticket, deviceId, status }) => ({
          ...ticket,
          deviceId,
          status,
        })),
      ),
  },
  {
    method: 'POST',
    path: '/pairings/approve',
    handle: (context) => settlePairing(context, 'approve'),
  },
  {
    method: 'POST',
    path: '/pairings/expire',
    handle: (context) => settlePairing(context, 'expire'),
  },
  {
    method: 'POST',
    path: '/scripts',
    handle: ({ stand, input }) => {
      const script = input as unknown as Script;
      if (typeof script.path !== 'string') {
        return failure(400, 'A script needs a path', 'VALIDATION_FAILED');
      }
      stand.scripts.push({ script, left: script.times ?? 1 });
      return ok({ pending: stand.scripts.length });
    },
  },
  {
    method: 'DELETE',
    path: '/scripts',
    handle: ({ stand }) => {
      stand.scripts = [];
      return ok({ ok: true });
    },
  },
  {
    method: 'POST',
    path: '/emit',
    handle: async ({ stand, input }) => {
      const event = optionalText(input, 'event');
      if (event === undefined) return failure(400, 'An event needs a name', 'VALIDATION_FAILED');
      stand.emit(event, input.payload, optionalText(input, 'userId'));
      return ok({ sockets: (await stand.io.fetchSockets()).length });
    },
  },
  {
    method: 'POST',
    path: '/calls/incoming',
    handle: ({ stand, input }) => {
      const kind = optionalText(input, 'kind') === 'VIDEO' ? 'VIDEO' : 'AUDIO';
      return ok(ringViewer(stand.world, stand.emit, optionalText(input, 'fromUserId'), kind));
    },
  },
  {
    method: 'PUT',
    path: '/compatibility',
    handle: ({ stand, input }) => {
      stand.world.compatibility = { ...stand.world.compatibility, ...input };
      return ok(stand.world.compatibility);
    },
  },
  {
    method: 'GET',
    path: '/requests',
    handle: ({ stand, query }) => {
      const prefix = query.get('path');
      return ok(
        prefix === null
          ? stand.requests
          : stand.requests.filter((entry) => entry.path.startsWith(prefix)),
      );
    },
  },
  {
    method: 'DELETE',
    path: '/requests',
    handle: ({ stand }) => {
      stand.requests = [];
      return ok({ ok: true });
    },
  },
  {
    method: 'GET',
    path: '/events',
    handle: ({ stand }) => ok(stand.clientEvents),
  },
  {
    method: 'GET',
    path: '/sockets',
    handle: async ({ stand }) =>
      ok(
        (await stand.io.fetchSockets()).map((socket) => ({
          id: socket.id,
          userId: userOf(socket),
        })),
      ),
  },
  {
    method: 'POST',
    path: '/sockets/drop',
    handle: ({ stand, input }) => {
      // Cuts the connections under the sockets, as a lost network would: the clients reconnect
      // by themselves (a server-side disconnect would tell them not to).
      const userId = optionalText(input, 'userId');
      let dropped = 0;
      for (const socket of stand.io.sockets.sockets.values()) {
        if (userId !== undefined && userOf(socket) !== userId) continue;
        socket.conn.close();
        dropped += 1;
      }
      return ok({ dropped });
    },
  },
  {
    method: 'POST',
    path: '/media/faults',
    handle: ({ stand, input }) => {
      if (typeof input.file !== 'string') {
        return failure(400, 'A media fault needs a file', 'VALIDATION_FAILED');
      }
      stand.media.arm(input as unknown as MediaFault);
      return ok({ ok: true });
    },
  },
  {
    method: 'POST',
    path: '/media/query',
    handle: ({ stand, input }) => {
      // A fresh world whose demo media links carry this query (the host ignores it), so a page
      // kept open across tests never shows a picture it saw before.
      stand.world = new World(stand.origin, optionalText(input, 'query') ?? '');
      return ok({ ok: true });
    },
  },
  {
    method: 'GET',
    path: '/media/requests',
    handle: ({ stand }) => ok(stand.media.requests),
  },
  businessRoute('PUT', '/viewer/operations-role'),
  businessRoute('PUT', '/businesses/role'),
  businessRoute('DELETE', '/businesses'),
  ...(['super-admin', 'seed-reports'] as const).map((action) => ({
    method: 'POST',
    path: `/admin/${action}`,
    handle: ({ stand, input }: ControlContext) => ok(adminControl(stand.world, action, input)),
  })),
  ...DISPATCH_CONTROL_ROUTES,
  ...CONSOLE_CONTROL_ROUTES,
  ...MAPS_CONTROL_ROUTES,
  ...MESSAGE_ROW_CONTROL_ROUTES,
  ...PRIVACY_CONTROL_ROUTES,
  ...TIMELINE_CONTROL_ROUTES,
  ...THREAD_CONTROL_ROUTES,
  ...FEED_CONTROL_ROUTES,
  ...CHAT_CONTROL_ROUTES,
  ...PERSON_CALL_CONTROL_ROUTES,
  ...COMPOSER_CONTROL_ROUTES,
  ...VIDEO_TICKET_CONTROL_ROUTES,
  ...CALL_ROOM_CONTROL_ROUTES,
  ...GROUP_CALL_CONTROL_ROUTES,
  ...CALL_HISTORY_CONTROL_ROUTES,
  ...MALFORMED_TIME_CONTROL_ROUTES,
  ...ACTIVITY_CONTROL_ROUTES,
  ...FILES_CONTROL_ROUTES,
  ...SESSION_CONTROL_ROUTES,
  ...BUSINESS_DAY_CONTROL_PATHS.map(([method, path]) => ({
    method,
    path,
    handle: ({ stand, input }: ControlContext) =>
      ok(businessDayControl(stand.world.business, `${method} ${path}`, input)),
  })),
];

export function findControlRoute(method: string, path: string): ControlRoute | undefined {
  return CONTROL_ROUTES.find((route) => route.method === method && route.path === path);
}
