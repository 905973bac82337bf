// The control interface the tests steer the stand-in through, as one table of routes over its
// state (the API's routes are in api.ts).

import { failure, ok, type Reply } from './reply';
import { ringViewer } from './api';
import { adminControl } from './admin-routes';
import { businessControl } from './business-routes';
import { COMPOSER_CONTROL_ROUTES } from './composer';
import { VIDEO_TICKET_CONTROL_ROUTES } from './video-tickets';
import { CONSOLE_CONTROL_ROUTES } from './consoles-routes';
import { DISPATCH_CONTROL_ROUTES } from './dispatch-routes';
import { MAPS_CONTROL_ROUTES } from './maps-control';
import { ACTIVITY_CONTROL_ROUTES } from './activity';
import { FILES_CONTROL_ROUTES } from './files';
import { CALL_HISTORY_CONTROL_ROUTES } from './call-history';
import { CALL_ROOM_CONTROL_ROUTES } from './call-room-control';
import { BUSINESS_DAY_CONTROL_PATHS, businessDayControl } from './business-day-routes';
import type { MediaFault } from './media-host';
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
import type { ControlContext, ControlRoute, Script } from './control-context';
import { seededWorld } from './seeded-world';
import { VIEWER_ID } from './world';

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
      stand.world = seededWorld(stand.origin);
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
      // by themselves. With `byService` the service closes them, which tells them not to.
      const userId = optionalText(input, 'userId');
      const byService = input.byService === true;
      let dropped = 0;
      for (const socket of stand.io.sockets.sockets.values()) {
        if (userId !== undefined && userOf(socket) !== userId) continue;
        if (byService) socket.disconnect(true);
        else socket.conn.close();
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
      stand.world = seededWorld(stand.origin, optionalText(input, 'query') ?? '');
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
