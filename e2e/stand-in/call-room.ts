// The scripted media rooms of the stand-in's calls. A grant names the room's endpoint; every
// client holding a grant of one call listens there (server-sent events) and meets the others:
// who joins and leaves is told to the rest. The control routes (call-room-control.ts) script the rest of a room (what a
// peer publishes, speaking, quality, reconnection, disconnection) and can aim the next grants at
// a loopback port that refuses connections.

import type { IncomingMessage, ServerResponse } from 'node:http';

const ROOM_PATH = /^\/__call-room\/([^/]+)\/events$/;

/** One member's open event stream. */
interface Member {
  readonly identity: string;
  readonly response: ServerResponse;
}

/** A script as the client's scripted room reads it; checked only for its type here. */
type RoomScript = Readonly<Record<string, unknown>> & { readonly type: string };

export function isRoomScript(value: unknown): value is RoomScript {
  return (
    typeof value === 'object' && value !== null && typeof (value as RoomScript).type === 'string'
  );
}

export class CallRoomBook {
  private readonly rooms = new Map<string, Member[]>();
  /** While set, grants point at this port, where nothing listens. */
  refusingPort: number | null = null;

  /** The media grant of `identity` for the call `roomId`. */
  grant(origin: string, roomId: string, identity: string) {
    const serverUrl =
      this.refusingPort === null
        ? `${origin.replace(/^http/, 'ws')}/__call-room/${encodeURIComponent(roomId)}`
        : `ws://127.0.0.1:${this.refusingPort}`;
    return { provider: 'LIVEKIT', serverUrl, participantToken: `${roomId}:${identity}` };
  }

  members(roomId: string): string[] {
    return (this.rooms.get(roomId) ?? []).map((member) => member.identity);
  }

  /** Sends a script to every member of the room but `except`; answers how many heard it. */
  send(roomId: string, script: RoomScript, except?: string): number {
    const members = (this.rooms.get(roomId) ?? []).filter((member) => member.identity !== except);
    for (const member of members) member.response.write(`data: ${JSON.stringify(script)}\n\n`);
    return members.length;
  }

  /** Serves a room's event stream; false for any other path. */
  handle(request: IncomingMessage, response: ServerResponse, url: URL): boolean {
    const match = ROOM_PATH.exec(url.pathname);
    if (match?.[1] === undefined) return false;
    const roomId = decodeURIComponent(match[1]);
    const token = url.searchParams.get('token') ?? '';
    const identity = token.startsWith(`${roomId}:`) ? token.slice(roomId.length + 1) : '';
    if (identity === '') {
      response.writeHead(401, { 'Content-Type': 'text/plain' }).end('Grant refused');
      return true;
    }
    response.writeHead(200, {
      'Content-Type': 'text/event-stream',
      'Cache-Control': 'no-store',
    });
    response.write(': joined\n\n');
    const members = this.rooms.get(roomId) ?? [];
    for (const other of members) {
      response.write(
        `data: ${JSON.stringify({ type: 'peer-joined', identity: other.identity, name: other.identity })}\n\n`,
      );
    }
    this.send(roomId, { type: 'peer-joined', identity, name: identity });
    const member = { identity, response };
    this.rooms.set(roomId, [...members.filter((other) => other.identity !== identity), member]);
    request.on('close', () => {
      const left = (this.rooms.get(roomId) ?? []).filter((other) => other !== member);
      this.rooms.set(roomId, left);
      this.send(roomId, { type: 'peer-left', identity });
    });
    return true;
  }
}
