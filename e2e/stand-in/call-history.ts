// The viewer's call history: a believable week of one-to-one calls with Dilnoza, and a control
// that adds many more for paging.
import { ok, type Reply } from './reply';
import type { ControlContext } from './control-context';
import { VIEWER_ID, type CallRecord, type World } from './world';

const MINUTE_MS = 60_000;

type Direction = 'in' | 'out';
type Ending = CallRecord['endReason'];

// [minutes ago, direction, kind, ending, seconds talked]
const HISTORY: readonly (readonly [number, Direction, CallRecord['kind'], Ending, number])[] = [
  [7 * 24 * 60, 'out', 'AUDIO', 'COMPLETED', 312],
  [5 * 24 * 60 + 40, 'in', 'VIDEO', 'MISSED', 0],
  [3 * 24 * 60 + 15, 'in', 'AUDIO', 'COMPLETED', 75],
  [2 * 24 * 60 + 200, 'out', 'VIDEO', 'DECLINED', 0],
  [26 * 60, 'in', 'AUDIO', 'CANCELLED', 0],
  [5 * 60, 'out', 'AUDIO', 'MISSED', 0],
  [95, 'in', 'VIDEO', 'COMPLETED', 1_264],
];

const PEER_ID = 'u-dilnoza';
const CONVERSATION_ID = 'c-dilnoza';

function endedCall(
  world: World,
  viewerId: string,
  minutesAgo: number,
  direction: Direction,
  kind: CallRecord['kind'],
  ending: Ending,
  talkedSeconds: number,
): CallRecord {
  const created = Date.now() - minutesAgo * MINUTE_MS;
  const answered = ending === 'COMPLETED' ? created + 8_000 : null;
  const ended = answered === null ? created + 30_000 : answered + talkedSeconds * 1_000;
  return {
    id: world.newId('k'),
    conversationId: CONVERSATION_ID,
    kind,
    status: 'ENDED',
    endReason: ending,
    callerId: direction === 'out' ? viewerId : PEER_ID,
    calleeId: direction === 'out' ? PEER_ID : viewerId,
    createdAt: new Date(created).toISOString(),
    answeredAt: answered === null ? null : new Date(answered).toISOString(),
    endedAt: new Date(ended).toISOString(),
    acceptedDeviceId: null,
  };
}

/** The seeded history, oldest first (the list answers newest first). */
export function seedCallHistory(world: World, viewerId: string): void {
  for (const [minutesAgo, direction, kind, ending, talked] of HISTORY) {
    world.calls.push(endedCall(world, viewerId, minutesAgo, direction, kind, ending, talked));
  }
}

/** `count` older calls before everything seeded, every third one missed by the viewer. */
export function addOlderCalls(world: World, viewerId: string, count: number): void {
  const older = Array.from({ length: count }, (_, index) =>
    endedCall(
      world,
      viewerId,
      30 * 24 * 60 + (count - index) * 60,
      index % 2 === 0 ? 'in' : 'out',
      'AUDIO',
      index % 3 === 0 ? 'MISSED' : 'COMPLETED',
      45,
    ),
  );
  world.calls.unshift(...older);
}

export const CALL_HISTORY_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/calls/history',
    /** {count}: that many older calls of the viewer, below the seeded ones. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const count = typeof input.count === 'number' ? Math.max(0, Math.floor(input.count)) : 45;
      addOlderCalls(stand.world, VIEWER_ID, count);
      return ok({ ok: true });
    },
  },
];
