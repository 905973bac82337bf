// One-to-one calls as the service runs them, beyond the plain records of world.ts: a start is
// idempotent per key, the caller hears "call.ringing" once the callee's device acknowledges the
// ring, the caller's other sockets hear of the call too, and an unanswered call ends as MISSED
// for both. The control routes play the other party (accept, decline, hang up) and ring the
// viewer.
import { failure, ok, type Reply } from './reply';
import type { ApiContext } from './route';
import { CALL_EVENT_CONTROL_ROUTES } from './call-events';
import type { ControlContext, StandInState } from './control-context';
import type { World } from './world';

/** In the demo, how long the called contact's phone takes to ring, and to be answered. */
export const DEMO_RING_AFTER_MS = 1_500;
export const DEMO_ANSWER_AFTER_MS = 6_000;

let demo = false;

/** The demo's contacts answer the viewer's calls by themselves. */
export function setPersonCallDemo(on: boolean): void {
  demo = on;
}

/** How long a call rings before the service gives up on it (changeable from /__control). */
export const DEFAULT_RING_TIMEOUT_MS = 45_000;

interface CallBook {
  readonly byKey: Map<string, string>;
  readonly acked: Set<string>;
  ringTimeoutMs: number;
  /** The answer to the next call starts waits this long after the call is made. */
  startAnswerHoldMs: number;
}

// One book per seeded world: a reset starts afresh.
const books = new WeakMap<World, CallBook>();
// The world last seen here: a ring time-out of a world a reset replaced stays silent.
let latestWorld: World | null = null;

function bookOf(world: World): CallBook {
  latestWorld = world;
  let book = books.get(world);
  if (book === undefined) {
    book = {
      byKey: new Map(),
      acked: new Set(),
      ringTimeoutMs: DEFAULT_RING_TIMEOUT_MS,
      startAnswerHoldMs: 0,
    };
    books.set(world, book);
  }
  return book;
}

function text(value: unknown, key: string): string | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const field = (value as Record<string, unknown>)[key];
  return typeof field === 'string' ? field : undefined;
}

type Emit = ApiContext['emit'];

function endCall(
  world: World,
  emit: Emit,
  callId: string,
  reason: 'MISSED' | 'DECLINED' | 'CANCELLED' | 'COMPLETED',
): boolean {
  const call = world.calls.find((candidate) => candidate.id === callId);
  if (call === undefined || call.status === 'ENDED') return false;
  call.status = 'ENDED';
  call.endReason = reason;
  call.endedAt = new Date().toISOString();
  for (const userId of [call.callerId, call.calleeId]) {
    emit('call.ended', { call: world.callJson(call, userId) }, userId);
  }
  return true;
}

/** Starts (or, for a key already used by this caller, returns) a call, ringing the callee. */
export function startPersonCall(
  context: Pick<ApiContext, 'world' | 'viewerId' | 'emit'>,
  calleeId: string,
  kind: 'AUDIO' | 'VIDEO',
  idempotencyKey: string | undefined,
) {
  const { world, viewerId, emit } = context;
  const book = bookOf(world);
  const keyed = idempotencyKey === undefined ? undefined : `${viewerId}:${idempotencyKey}`;
  const known = keyed === undefined ? undefined : book.byKey.get(keyed);
  const existing = world.calls.find((candidate) => candidate.id === known);
  if (existing !== undefined) return existing;
  const call = world.startCall(viewerId, calleeId, kind);
  if (keyed !== undefined) book.byKey.set(keyed, call.id);
  emit('call.incoming', { call: world.callJson(call, calleeId) }, calleeId);
  // The caller's other devices learn of the call as well (they must not offer to answer it).
  emit('call.incoming', { call: world.callJson(call, viewerId) }, viewerId);
  if (demo) answerInDemo(world, emit, call.id);
  const timer = setTimeout(() => {
    if (latestWorld === world && call.status === 'RINGING') {
      endCall(world, emit, call.id, 'MISSED');
    }
  }, book.ringTimeoutMs);
  timer.unref();
  return call;
}

/** Waits as long as the tests asked before the start's answer leaves (once, then no more). */
export async function holdStartAnswer(world: World): Promise<void> {
  const book = bookOf(world);
  const ms = book.startAnswerHoldMs;
  book.startAnswerHoldMs = 0;
  if (ms > 0) await new Promise((done) => setTimeout(done, ms));
}

function answerInDemo(world: World, emit: Emit, callId: string): void {
  const ringing = setTimeout(() => {
    const call = world.calls.find((candidate) => candidate.id === callId);
    if (call?.status === 'RINGING') emit('call.ringing', { callId }, call.callerId);
  }, DEMO_RING_AFTER_MS);
  const answer = setTimeout(() => {
    const call = world.calls.find((candidate) => candidate.id === callId);
    if (call?.status !== 'RINGING' || latestWorld !== world) return;
    call.status = 'ACTIVE';
    call.answeredAt = new Date().toISOString();
    call.acceptedDeviceId = 'peer-phone';
    emit('call.accepted', { call: world.callJson(call, call.callerId) }, call.callerId);
  }, DEMO_ANSWER_AFTER_MS);
  ringing.unref();
  answer.unref();
}

/** A client's own event: the first "call.ring_ack" of the callee tells the caller it rings. */
export function onPersonCallClientEvent(
  stand: Pick<StandInState, 'world' | 'emit'>,
  userId: string,
  event: string,
  payload: unknown,
): void {
  if (event !== 'call.ring_ack') return;
  const callId = text(payload, 'callId');
  const call = stand.world.calls.find((candidate) => candidate.id === callId);
  if (call === undefined || call.calleeId !== userId || call.status !== 'RINGING') return;
  const book = bookOf(stand.world);
  if (book.acked.has(call.id)) return;
  book.acked.add(call.id);
  stand.emit('call.ringing', { callId: call.id }, call.callerId);
}

// The viewer's latest call that is not over, or the one named.
function callOfPeer(stand: StandInState, callId: string | undefined) {
  const calls = stand.world.calls.filter((call) => call.status !== 'ENDED');
  return callId === undefined ? calls.at(-1) : calls.find((call) => call.id === callId);
}

function peerAction({ stand, input }: ControlContext): Reply {
  const call = callOfPeer(stand, text(input, 'callId'));
  if (call === undefined) return failure(404, 'No call to act on', 'NOT_FOUND');
  const action = text(input, 'action');
  const { world, emit } = stand;
  if (action === 'accept') {
    if (call.status !== 'RINGING')
      return failure(409, 'The call is not ringing', 'CALL_NOT_RINGING');
    call.status = 'ACTIVE';
    call.answeredAt = new Date().toISOString();
    call.acceptedDeviceId = 'peer-phone';
    emit('call.accepted', { call: world.callJson(call, call.callerId) }, call.callerId);
    emit('call.claimed', { callId: call.id, acceptedDeviceId: 'peer-phone' }, call.calleeId);
  } else if (action === 'decline') {
    endCall(world, emit, call.id, 'DECLINED');
  } else if (action === 'hangup') {
    endCall(world, emit, call.id, call.status === 'RINGING' ? 'CANCELLED' : 'COMPLETED');
  } else if (action === 'miss') {
    endCall(world, emit, call.id, 'MISSED');
  } else {
    return failure(400, 'action: accept, decline, hangup or miss', 'VALIDATION_FAILED');
  }
  return ok({ call: world.callJson(call, call.callerId) });
}

export const PERSON_CALL_CONTROL_ROUTES = [
  ...CALL_EVENT_CONTROL_ROUTES,
  {
    method: 'PUT',
    path: '/calls/start-answer-hold',
    // {ms}: the next start's call exists at once, but its answer leaves `ms` later.
    handle: ({ stand, input }: ControlContext): Reply => {
      const ms = input.ms;
      if (typeof ms !== 'number' || ms < 0) return failure(400, 'ms >= 0', 'VALIDATION_FAILED');
      bookOf(stand.world).startAnswerHoldMs = ms;
      return ok({ ms });
    },
  },
  { method: 'POST', path: '/calls/peer', handle: peerAction },
  {
    method: 'PUT',
    path: '/calls/ring-timeout',
    handle: ({ stand, input }: ControlContext): Reply => {
      const ms = input.ms;
      if (typeof ms !== 'number' || ms <= 0) return failure(400, 'ms > 0', 'VALIDATION_FAILED');
      bookOf(stand.world).ringTimeoutMs = ms;
      return ok({ ms });
    },
  },
] as const;
