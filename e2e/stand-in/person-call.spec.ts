// The stand-in's one-to-one calls as the call suites rely on them: one call per idempotency key,
// "call.ringing" after the callee's first acknowledgement, the caller's other sockets told, the
// peer played from the control interface, and an unanswered call ending as MISSED for both.
import { io, type Socket } from 'socket.io-client';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import * as api from '../../web/service/endpoints';
import { clearStoredSession, storeSession } from '../../web/service/session-bridge';
import { standInFromEnvironment } from './control';

const standIn = standInFromEnvironment();
const sockets: Socket[] = [];
/** vi.waitFor gives up after a second; an event may take longer on a loaded machine. */
const SETTLE = { timeout: 15_000 };

beforeAll(() => {
  vi.stubGlobal('navigator', { language: 'uz-UZ', platform: 'Linux x86_64' });
});

afterAll(() => {
  vi.unstubAllGlobals();
});

beforeEach(async () => {
  await standIn.reset();
  await clearStoredSession();
  const { tokens } = await standIn.createSession();
  await storeSession(tokens);
});

afterEach(() => {
  for (const socket of sockets.splice(0)) socket.disconnect();
});

/** A socket of `userId` and every event it hears. */
async function listen(userId: string): Promise<{ socket: Socket; heard: [string, unknown][] }> {
  const { tokens } = await standIn.createSession(userId);
  const socket = io(standIn.url, {
    path: '/realtime',
    auth: { token: tokens.accessToken },
    transports: ['websocket'],
    reconnection: false,
  });
  sockets.push(socket);
  const heard: [string, unknown][] = [];
  socket.onAny((event: string, payload: unknown) => heard.push([event, payload]));
  await new Promise<void>((resolve, reject) => {
    socket.once('connect', () => {
      resolve();
    });
    socket.once('connect_error', reject);
  });
  return { socket, heard };
}

const names = (heard: [string, unknown][]) => heard.map(([event]) => event);

describe('one-to-one calls of the stand-in', () => {
  it('gives the same call for the same key, and tells the caller and callee once', async () => {
    const [callee, callersOther] = await Promise.all([listen('u-dilnoza'), listen('u-aziz')]);
    const start = { calleeId: 'u-dilnoza', kind: 'AUDIO' as const, idempotencyKey: 'key-a' };
    const first = await api.startCall(start);
    const again = await api.startCall(start);
    expect(again.call.id).toBe(first.call.id);
    const other = await api.startCall({ ...start, idempotencyKey: 'key-b' });
    expect(other.call.id).not.toBe(first.call.id);
    await vi.waitFor(() => {
      expect(names(callee.heard)).toEqual(['call.incoming', 'call.incoming']);
      // The caller's other device hears of the call, as the caller.
      expect(callersOther.heard.map(([, payload]) => payload)).toMatchObject([
        { call: { id: first.call.id, viewer: { role: 'CALLER' } } },
        { call: { id: other.call.id, viewer: { role: 'CALLER' } } },
      ]);
    }, SETTLE);
  });

  it('sends "call.ringing" to the caller after the first acknowledgement only', async () => {
    const [callee, caller] = await Promise.all([listen('u-dilnoza'), listen('u-aziz')]);
    const { call } = await api.startCall({
      calleeId: 'u-dilnoza',
      kind: 'VIDEO',
      idempotencyKey: 'key-r',
    });
    // Nobody but the callee's acknowledgement counts.
    caller.socket.emit('call.ring_ack', { callId: call.id });
    callee.socket.emit('call.ring_ack', { callId: call.id });
    callee.socket.emit('call.ring_ack', { callId: call.id });
    await vi.waitFor(async () => {
      expect((await standIn.clientEvents()).length).toBe(3);
    }, SETTLE);
    await vi.waitFor(() => {
      expect(caller.heard.filter(([event]) => event === 'call.ringing')).toEqual([
        ['call.ringing', { callId: call.id }],
      ]);
    }, SETTLE);
  });

  it.each([
    ['accept', ['call.accepted'], ['call.incoming', 'call.claimed']],
    ['decline', ['call.ended'], ['call.incoming', 'call.ended']],
    ['miss', ['call.ended'], ['call.incoming', 'call.ended']],
  ] as const)('the peer can %s', async (action, callerHears, calleeHears) => {
    const [callee, caller] = await Promise.all([listen('u-dilnoza'), listen('u-aziz')]);
    await api.startCall({ calleeId: 'u-dilnoza', kind: 'AUDIO', idempotencyKey: `key-${action}` });
    await standIn.peerCallAction(action);
    await vi.waitFor(() => {
      expect(names(caller.heard).filter((event) => event !== 'call.incoming')).toEqual(callerHears);
      expect(names(callee.heard)).toEqual(calleeHears);
    }, SETTLE);
  });
});
