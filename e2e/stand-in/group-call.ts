// Group calls as the service runs them: start, join, leave, end, heartbeat and hands, with
// "group-call.participants" and "group-call.ended" told to the group's members. The running calls
// live in the timeline book (the conversation header reads them there); raised hands, ended calls
// and forced heartbeat failures live here. The control routes play the other members.
import { failure, ok, type Reply } from './reply';
import type { ApiContext, Route } from './route';
import type { ControlContext, StandInState } from './control-context';
import { timelineBook } from './timeline';
import { VIEWER_ID, type World } from './world';

const NOT_FOUND = failure(404, 'Topilmadi', 'NOT_FOUND');
const ENDED = failure(404, "Qo'ng'iroq yakunlangan", 'GROUP_CALL_ENDED');

type Kind = 'AUDIO' | 'VIDEO';

interface GroupCallBook {
  /** callId → identity → when the hand went up. */
  readonly hands: Map<string, Map<string, string>>;
  /** Ended calls as they were last told, by id. */
  readonly ended: Map<string, Record<string, unknown>>;
  /** While set, every heartbeat is refused with this status. */
  heartbeatStatus: number | null;
}

const books = new WeakMap<World, GroupCallBook>();

function bookOf(world: World): GroupCallBook {
  let book = books.get(world);
  if (book === undefined) {
    book = { hands: new Map(), ended: new Map(), heartbeatStatus: null };
    books.set(world, book);
  }
  return book;
}

function recordById(world: World, callId: string) {
  for (const [conversationId, record] of timelineBook(world).groupCalls) {
    if (record.id === callId) return { conversationId, record };
  }
  return undefined;
}

function callJson(world: World, conversationId: string, viewerId: string) {
  const record = timelineBook(world).groupCalls.get(conversationId);
  if (record === undefined) return null;
  const hands = bookOf(world).hands.get(record.id) ?? new Map<string, string>();
  return {
    id: record.id,
    conversationId,
    kind: record.kind,
    status: 'ACTIVE',
    startedBy: world.summary(record.startedBy, viewerId),
    startedAt: record.startedAt,
    endedAt: null,
    activeCount: record.participantIds.length,
    participants: record.participantIds.map((identity) => ({
      identity,
      handRaisedAt: hands.get(identity) ?? null,
    })),
  };
}

type Emit = (event: string, payload: unknown, userId?: string) => void;

function tellMembers(world: World, emit: Emit, conversationId: string, event: string): void {
  const members = world.conversations.get(conversationId)?.memberIds ?? [];
  for (const userId of members) {
    const call = callJson(world, conversationId, userId);
    if (call !== null) emit(event, { conversationId, call }, userId);
  }
}

function endCall(world: World, emit: Emit, conversationId: string): void {
  const book = timelineBook(world);
  const record = book.groupCalls.get(conversationId);
  if (record === undefined) return;
  const members = world.conversations.get(conversationId)?.memberIds ?? [];
  const endedAt = new Date().toISOString();
  for (const userId of members) {
    const call = { ...callJson(world, conversationId, userId), status: 'ENDED', endedAt };
    if (userId === members[0]) bookOf(world).ended.set(record.id, call);
    emit('group-call.ended', { conversationId, call }, userId);
  }
  book.groupCalls.delete(conversationId);
  bookOf(world).hands.delete(record.id);
}

function setParticipant(world: World, conversationId: string, userId: string, on: boolean): void {
  const book = timelineBook(world);
  const record = book.groupCalls.get(conversationId);
  if (record === undefined) return;
  const others = record.participantIds.filter((id) => id !== userId);
  book.groupCalls.set(conversationId, {
    ...record,
    participantIds: on ? [...others, userId] : others,
  });
  if (!on) bookOf(world).hands.get(record.id)?.delete(userId);
}

function start(world: World, conversationId: string, startedBy: string, kind: Kind): void {
  const book = timelineBook(world);
  book.startCall(conversationId, startedBy, [startedBy]);
  const record = book.groupCalls.get(conversationId);
  if (record !== undefined) book.groupCalls.set(conversationId, { ...record, kind });
}

function memberCall(context: ApiContext) {
  const found = recordById(context.world, context.params.callId ?? '');
  if (found === undefined) return undefined;
  const members = context.world.conversations.get(found.conversationId)?.memberIds ?? [];
  return members.includes(context.viewerId) ? found : undefined;
}

function answer(context: ApiContext, conversationId: string, withMedia: boolean): Reply {
  const call = callJson(context.world, conversationId, context.viewerId);
  if (call === null) return NOT_FOUND;
  if (!withMedia) return ok({ call });
  const origin = context.reachedAt ?? context.origin;
  const media = context.world.callRooms.grant(origin, call.id, context.viewerId);
  return ok({ call, media });
}

export const GROUP_CALL_ROUTES: readonly Route[] = [
  {
    method: 'POST',
    pattern: '/calls/group/conversations/:conversationId',
    handle: (context) => {
      const conversationId = context.params.conversationId ?? '';
      const conversation = context.world.conversations.get(conversationId);
      if (!conversation?.memberIds.includes(context.viewerId)) return NOT_FOUND;
      const kind = (context.body as { kind?: unknown } | undefined)?.kind;
      if (kind !== 'AUDIO' && kind !== 'VIDEO') {
        return failure(400, "Qo'ng'iroq turi noto'g'ri", 'VALIDATION_FAILED', ['kind']);
      }
      if (timelineBook(context.world).groupCalls.has(conversationId)) {
        setParticipant(context.world, conversationId, context.viewerId, true);
      } else {
        start(context.world, conversationId, context.viewerId, kind);
      }
      tellMembers(context.world, context.emit, conversationId, 'group-call.participants');
      return answer(context, conversationId, true);
    },
  },
  {
    method: 'POST',
    pattern: '/calls/group/:callId/:action',
    handle: (context) => {
      const book = bookOf(context.world);
      const callId = context.params.callId ?? '';
      const action = context.params.action ?? '';
      const found = memberCall(context);
      if (found === undefined) {
        const ended = book.ended.get(callId);
        if (ended !== undefined && action === 'leave') return ok({ call: ended });
        return action === 'heartbeat' && ended !== undefined ? ENDED : NOT_FOUND;
      }
      const { conversationId, record } = found;
      const { world, emit, viewerId } = context;
      switch (action) {
        case 'join':
          setParticipant(world, conversationId, viewerId, true);
          tellMembers(world, emit, conversationId, 'group-call.participants');
          return answer(context, conversationId, true);
        case 'leave': {
          setParticipant(world, conversationId, viewerId, false);
          const left = callJson(world, conversationId, viewerId);
          if (left !== null && left.activeCount === 0) {
            endCall(world, emit, conversationId);
            return ok({ call: book.ended.get(callId) });
          }
          tellMembers(world, emit, conversationId, 'group-call.participants');
          return answer(context, conversationId, false);
        }
        case 'end': {
          if (record.startedBy !== viewerId) {
            return failure(403, "Bu amal uchun huquqingiz yo'q", 'FORBIDDEN');
          }
          endCall(world, emit, conversationId);
          return ok({ call: book.ended.get(callId) });
        }
        case 'heartbeat':
          if (book.heartbeatStatus !== null) {
            return failure(book.heartbeatStatus, "Qo'ng'iroqni tekshirib bo'lmadi", 'HEARTBEAT');
          }
          return answer(context, conversationId, false);
        case 'hand': {
          const raised = (context.body as { raised?: unknown } | undefined)?.raised === true;
          raiseHand(world, record.id, viewerId, raised);
          tellMembers(world, emit, conversationId, 'group-call.participants');
          return answer(context, conversationId, false);
        }
        default:
          return NOT_FOUND;
      }
    },
  },
];

function raiseHand(world: World, callId: string, userId: string, raised: boolean): void {
  const hands = bookOf(world).hands.get(callId) ?? new Map<string, string>();
  bookOf(world).hands.set(callId, hands);
  if (raised) hands.set(userId, new Date().toISOString());
  else hands.delete(userId);
}

function field(input: ControlContext['input'], name: string): string | undefined {
  const value = input[name];
  return typeof value === 'string' ? value : undefined;
}

function runningCall(stand: StandInState, input: ControlContext['input']) {
  const conversationId = field(input, 'conversationId') ?? 'c-oila';
  const record = timelineBook(stand.world).groupCalls.get(conversationId);
  return record === undefined ? undefined : { conversationId, record };
}

export const GROUP_CALL_CONTROL_ROUTES = [
  {
    method: 'GET',
    path: '/group-calls/running',
    /** ?conversationId: the running call, or null. */
    handle: ({ stand, query }: ControlContext): Reply =>
      ok(callJson(stand.world, query.get('conversationId') ?? 'c-oila', VIEWER_ID)),
  },
  {
    method: 'POST',
    path: '/group-calls/member',
    /**
     * {conversationId, userId, joined, kind?}: the member joins (starting the call when none runs)
     * or leaves, at the service and in the media room.
     */
    handle: ({ stand, input }: ControlContext): Reply => {
      const conversationId = field(input, 'conversationId') ?? 'c-oila';
      const userId = field(input, 'userId') ?? '';
      const members = stand.world.conversations.get(conversationId)?.memberIds ?? [];
      if (!members.includes(userId)) return NOT_FOUND;
      const book = timelineBook(stand.world);
      const joined = input.joined === true;
      if (joined && !book.groupCalls.has(conversationId)) {
        start(stand.world, conversationId, userId, input.kind === 'VIDEO' ? 'VIDEO' : 'AUDIO');
      } else {
        setParticipant(stand.world, conversationId, userId, joined);
      }
      const record = book.groupCalls.get(conversationId);
      if (record === undefined) return NOT_FOUND;
      const name = stand.world.summary(userId).displayName;
      stand.world.callRooms.send(
        record.id,
        joined
          ? { type: 'peer-joined', identity: userId, name }
          : { type: 'peer-left', identity: userId },
      );
      tellMembers(stand.world, stand.emit, conversationId, 'group-call.participants');
      return ok(callJson(stand.world, conversationId, userId));
    },
  },
  {
    method: 'POST',
    path: '/group-calls/hand',
    /** {conversationId, userId, raised}: the member's hand goes up or down. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const running = runningCall(stand, input);
      const userId = field(input, 'userId') ?? '';
      if (running === undefined || !running.record.participantIds.includes(userId)) {
        return NOT_FOUND;
      }
      raiseHand(stand.world, running.record.id, userId, input.raised === true);
      tellMembers(stand.world, stand.emit, running.conversationId, 'group-call.participants');
      return ok(callJson(stand.world, running.conversationId, userId));
    },
  },
  {
    method: 'POST',
    path: '/group-calls/end',
    /** {conversationId}: the call ends for everyone. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const running = runningCall(stand, input);
      if (running === undefined) return NOT_FOUND;
      endCall(stand.world, stand.emit, running.conversationId);
      return ok({ ended: running.record.id });
    },
  },
  {
    method: 'PUT',
    path: '/group-calls/heartbeat-failure',
    /** {status}: every heartbeat is refused with it; null answers them again. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const status = input.status;
      bookOf(stand.world).heartbeatStatus =
        typeof status === 'number' && status >= 400 && status <= 599 ? status : null;
      return ok({ status: bookOf(stand.world).heartbeatStatus });
    },
  },
] as const;
