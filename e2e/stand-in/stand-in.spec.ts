// The stand-in itself, driven from Node through the client's own endpoint functions: every
// seeded answer must pass the client's checks, and the control interface must do what tests
// rely on.
import { io, type Socket } from 'socket.io-client';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import * as api from '../../web/service/endpoints';
import { ApiError } from '../../web/service/http';
import { clearStoredSession, storeSession } from '../../web/service/session-bridge';
import type { ConversationFilter } from '../../web/service/types';
import { SEEDED_UNREAD } from './activity';
import { standInFromEnvironment } from './control';
import { startStandIn } from './server';

const standIn = standInFromEnvironment();
/** vi.waitFor gives up after a second; an answer may take longer on a loaded machine. */
const SETTLE = { timeout: 15_000 };

beforeAll(() => {
  // The device context reads the browser's language and platform.
  vi.stubGlobal('navigator', { language: 'uz-UZ', platform: 'Linux x86_64' });
});

afterAll(() => {
  vi.unstubAllGlobals();
});

beforeEach(async () => {
  await standIn.reset();
  await clearStoredSession();
});

async function signIn() {
  const session = await standIn.createSession();
  await storeSession(session.tokens);
  return session;
}

describe('seeded answers pass the client checks', () => {
  beforeEach(signIn);

  it('answers start-up, heartbeat and unread counts', async () => {
    const bootstrap = await api.getDesktopBootstrap();
    expect(bootstrap.viewer.displayName).toBe('Aziz Karimov');
    expect(bootstrap.unread).toEqual(await api.getUnreadCounts());
    await expect(api.sendDesktopHeartbeat()).resolves.toMatchObject({
      compatibility: { updateMode: 'none' },
    });
  });

  it.each<ConversationFilter>(['all', 'unread', 'dm', 'groups', 'channels', 'archived'])(
    'lists conversations for the filter %s',
    async (filter) => {
      await expect(api.listConversations(filter)).resolves.toHaveProperty('hasMore', false);
    },
  );

  it('answers every conversation and its messages, members and pins', async () => {
    const { items } = await api.listConversations('all');
    expect(items.map((conversation) => conversation.type).sort()).toEqual([
      'CHANNEL',
      'DM',
      'GROUP',
      'SAVED',
    ]);
    for (const { id } of items) {
      await expect(api.getConversation(id)).resolves.toHaveProperty('id', id);
      const page = await api.listMessages(id);
      expect(page.items.length).toBeGreaterThan(0);
      await api.listConversationMembers(id);
      await api.listPinnedMessages(id);
      const [latest] = page.items.slice(-1);
      if (latest) await api.markConversationRead(id, latest.seq);
    }
    await expect(api.getUnreadCounts()).resolves.toMatchObject({ messages: 0 });
    await expect(api.openSavedConversation()).resolves.toHaveProperty('type', 'SAVED');
  });

  it('changes a conversation and keeps messages idempotent by nonce', async () => {
    await expect(api.setConversationPinned('c-oila', true)).resolves.toMatchObject({
      viewer: { isPinned: true },
    });
    await expect(api.setConversationMuted('c-oila', true)).resolves.toMatchObject({
      viewer: { notifyLevel: 'NONE' },
    });
    // Notifications turned back on end a mute until a later time as well.
    const mutedUntil = await fetch(`${standIn.url}/__control/chats/viewer`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ conversationId: 'c-oila', mutedUntil: '2999-01-01T00:00:00.000Z' }),
    });
    expect(mutedUntil.ok).toBe(true);
    await expect(api.setConversationMuted('c-oila', false)).resolves.toMatchObject({
      viewer: { notifyLevel: 'ALL', mutedUntil: null },
    });
    await api.setConversationArchived('c-oila', true);
    const archived = await api.listConversations('archived');
    expect(archived.items.map((conversation) => conversation.id)).toEqual(['c-oila']);
    const first = await api.sendMessage('c-dilnoza', { body: 'Salom', clientNonce: 'n-1' });
    const again = await api.sendMessage('c-dilnoza', { body: 'Salom', clientNonce: 'n-1' });
    expect(again.id).toBe(first.id);
    await expect(api.sendTyping('c-dilnoza')).resolves.toEqual({ ok: true });
    await expect(api.getPresence(['u-dilnoza', 'u-jasur'])).resolves.toHaveLength(2);
  });

  it('answers users, notifications and media', async () => {
    const found = await api.searchUsers('dil');
    expect(found.items.map((user) => user.id)).toEqual(['u-dilnoza']);
    await expect(api.getUserProfile('u-dilnoza')).resolves.toHaveProperty('isPrivate', false);
    const notifications = await api.listNotifications();
    expect(notifications.unreadCount).toBe(SEEDED_UNREAD);
    await expect(api.markNotificationsRead()).resolves.toEqual({
      updated: SEEDED_UNREAD,
      unreadCount: 0,
    });
    const asset = await api.uploadMedia(new File(['salom'], 'a.txt', { type: 'text/plain' }));
    expect(asset).toMatchObject({ kind: 'FILE', byteSize: 5 });
    await expect(fetch(asset.url ?? '').then((answer) => answer.text())).resolves.toBe('salom');
    await expect(api.deleteMedia(asset.id)).resolves.toEqual({ deleted: true });
  });

  it('answers the call history and a call from start to end', async () => {
    const history = await api.listCalls();
    expect(history.items[0]?.status).toBe('ENDED');
    await expect(api.getConversationGroupCall('c-oila')).resolves.toBeNull();
    const outgoing = await api.startCall({
      calleeId: 'u-dilnoza',
      kind: 'VIDEO',
      idempotencyKey: 'i-1',
    });
    expect(outgoing.call.viewer).toEqual({ role: 'CALLER', actions: ['CANCEL'] });
    await expect(api.sendCallAction(outgoing.call.id, 'cancel')).resolves.toMatchObject({
      status: 'ENDED',
      endReason: 'CANCELLED',
    });
    const ringing = await standIn.ringViewer('u-jasur');
    const callId = (ringing as { id: string }).id;
    await expect(api.getCall(callId)).resolves.toMatchObject({ status: 'RINGING' });
    const accepted = await api.acceptCall(callId);
    expect(accepted.call.status).toBe('ACTIVE');
    expect(accepted.media.provider).toBe('LIVEKIT');
  });

  it('logs out, after which the tokens no longer work', async () => {
    await api.logout();
    await expect(api.getUnreadCounts()).rejects.toMatchObject({ status: 401 });
  });
});

describe('pairing', () => {
  it('stays pending until approved, then gives the tokens once', async () => {
    const ticket = await api.createDesktopPairing();
    await expect(api.pollDesktopPairing(ticket.id, ticket.pollToken)).resolves.toEqual({
      status: 'pending',
    });
    await standIn.approvePairing();
    const approved = await api.pollDesktopPairing(ticket.id, ticket.pollToken);
    expect(approved.status).toBe('approved');
    await expect(api.pollDesktopPairing(ticket.id, ticket.pollToken)).resolves.toEqual({
      status: 'expired',
    });
  });

  it('refuses a poll with the wrong token', async () => {
    const ticket = await api.createDesktopPairing();
    await expect(api.pollDesktopPairing(ticket.id, 'wrong')).rejects.toMatchObject({
      status: 404,
    });
  });

  it('approves pairings by itself in demo mode', async () => {
    const demo = await startStandIn({ demo: true, demoApprovalMs: 50 });
    try {
      const base = `${demo.url}/api/v1/development/identity/desktop-pairing`;
      const post = async (path: string, body: unknown) => {
        const answer = await fetch(`${base}${path}`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify(body),
        });
        return ((await answer.json()) as { data: Record<string, unknown> }).data;
      };
      const ticket = await post('', { deviceId: 'desktop_linux_x', platform: 'linux' });
      await vi.waitFor(async () => {
        const poll = await post('/poll', { id: ticket.id, token: ticket.pollToken });
        expect(poll.status).toBe('approved');
      }, SETTLE);
    } finally {
      await demo.close();
    }
  });
});

describe('control interface', () => {
  beforeEach(signIn);

  it('answers with a scripted reply, raw text, a dropped connection and then the world', async () => {
    await standIn.script({
      path: '/chat/conversations/unread',
      status: 503,
      body: { message: 'Texnik ishlar', code: 'MAINTENANCE' },
    });
    await standIn.script({ path: '/chat/conversations/unread', status: 502, rawBody: '<html>' });
    await standIn.script({ path: '/chat/conversations/unread', fail: 'network' });
    const failures = [];
    for (let attempt = 0; attempt < 3; attempt += 1) {
      const failure: unknown = await api.getUnreadCounts().catch((error: unknown) => error);
      if (!(failure instanceof ApiError)) throw new Error('expected an ApiError');
      failures.push([failure.status, failure.code, failure.message]);
    }
    expect(failures).toEqual([
      [503, 'MAINTENANCE', 'Texnik ishlar'],
      [502, 'INVALID_RESPONSE', "Server javobi o'qib bo'lmadi"],
      [0, 'NETWORK_UNAVAILABLE', "Internetga ulanib bo'lmadi"],
    ]);
    await expect(api.getUnreadCounts()).resolves.toHaveProperty('messages', 2);
  });

  it('matches scripts by method and wildcard, as many times as asked, with a delay', async () => {
    await standIn.script({ method: 'GET', path: '/chat/conversations/*', delayMs: 300, times: 2 });
    const started = Date.now();
    await api.getConversation('c-oila');
    await api.getConversation('c-dilnoza');
    expect(Date.now() - started).toBeGreaterThanOrEqual(600);
    const log = await standIn.requests('/chat/conversations/');
    expect(log.map((entry) => entry.path)).toEqual([
      '/chat/conversations/c-oila',
      '/chat/conversations/c-dilnoza',
    ]);
  });

  it('allows the client origins only', async () => {
    const preflight = (origin: string) =>
      fetch(`${standIn.apiBaseUrl}/calls`, {
        method: 'OPTIONS',
        headers: { Origin: origin, 'Access-Control-Request-Method': 'POST' },
      }).then((answer) => answer.headers.get('access-control-allow-origin'));
    await expect(preflight('http://localhost:5173')).resolves.toBe('http://localhost:5173');
    await expect(preflight('tavlo://localhost')).resolves.toBe('tavlo://localhost');
    await expect(preflight('https://evil.example')).resolves.toBeNull();
  });
});

describe('real-time socket', () => {
  let socket: Socket | undefined;

  afterEach(() => {
    socket?.disconnect();
  });

  function connect(token: string | null): Promise<Socket> {
    const client = io(standIn.url, {
      path: '/realtime',
      auth: { token },
      transports: ['websocket'],
      reconnection: false,
    });
    socket = client;
    return new Promise((resolve, reject) => {
      client.once('connect', () => {
        resolve(client);
      });
      client.once('connect_error', reject);
    });
  }

  it('refuses a connection without a valid token', async () => {
    await expect(connect(null)).rejects.toThrow('UNAUTHORIZED');
  });

  it('delivers emitted and message events and records what the client sends', async () => {
    const { tokens } = await signIn();
    const client = await connect(tokens.accessToken);
    const received: [string, unknown][] = [];
    client.onAny((event: string, payload: unknown) => received.push([event, payload]));

    await expect(standIn.emit('typing', { conversationId: 'c-oila' })).resolves.toEqual({
      sockets: 1,
    });
    await api.sendMessage('c-oila', { body: 'Salom', clientNonce: 'n-2' });
    client.emit('call.ring_ack', { callId: 'k-9' });

    await vi.waitFor(async () => {
      expect(received.map(([event]) => event)).toEqual(['typing', 'message.new']);
      await expect(standIn.clientEvents()).resolves.toMatchObject([
        { event: 'call.ring_ack', payload: { callId: 'k-9' }, userId: 'u-aziz' },
      ]);
    }, SETTLE);
  });
});
