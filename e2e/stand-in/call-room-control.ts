// The control routes that play the rest of a scripted media room (call-room.ts): what a peer
// publishes or says, who is in the room, and grants aimed at a port that refuses connections.
import { createServer as createTcpServer } from 'node:net';
import { failure, ok, type Reply } from './reply';
import type { ControlContext } from './control-context';
import { isRoomScript } from './call-room';

/** A loopback port where nothing listens: taken and given back at once. */
function freeLoopbackPort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createTcpServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address !== null ? address.port : 0;
      server.close(() => {
        resolve(port);
      });
    });
  });
}

export const CALL_ROOM_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/call-rooms/script',
    // {callId, script, except?}: the script goes to the room's clients.
    handle: ({ stand, input }: ControlContext): Reply => {
      const callId = input.callId;
      const script = input.script;
      if (typeof callId !== 'string' || !isRoomScript(script)) {
        return failure(400, 'callId and script are required', 'VALIDATION_ERROR');
      }
      const except = typeof input.except === 'string' ? input.except : undefined;
      return ok({ delivered: stand.world.callRooms.send(callId, script, except) });
    },
  },
  {
    method: 'GET',
    path: '/call-rooms/members',
    handle: ({ stand, query }: ControlContext): Reply =>
      ok(stand.world.callRooms.members(query.get('callId') ?? '')),
  },
  {
    method: 'PUT',
    path: '/call-rooms/refusing',
    // {on}: the next grants point at a refusing loopback port, or at the rooms again.
    handle: async ({ stand, input }: ControlContext): Promise<Reply> => {
      const book = stand.world.callRooms;
      book.refusingPort = input.on === true ? await freeLoopbackPort() : null;
      return ok({ port: book.refusingPort });
    },
  },
];
