import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDeviceContext } from '../device-context';
import {
  envelope,
  installFakeService,
  json,
  pending,
  type FakeService,
  type SentRequest,
} from '../fake-service.test-support';
import { getInstallationId } from '../installation';
import { SchemaValidationError } from '../schema/notation';
import { clearStoredSession, storeSession } from '../session-bridge';
import { messageJson } from '../types/fixtures.test-support';
import { BUSINESS_ENDPOINT_CASES } from './business-cases.test-support';
import { CHAT_ENDPOINT_CASES } from './chat-cases.test-support';
import type { EndpointCase } from './endpoint-case.test-support';
import * as endpoints from './index';
import { apiPath, PathSegmentError } from './path';
import { POST_AND_LISTING_ENDPOINT_CASES } from './post-listing-cases.test-support';
import { SETTINGS_ENDPOINT_CASES } from './settings-cases.test-support';

const BASE_PATH = '/api/v1/development';
const context = await getDeviceContext();
const installationId = await getInstallationId();

const video = new File(['v'], 'clip.mp4', { type: 'video/mp4' });

const e = endpoints;

// Every endpoint of the catalogue: its call, and the request it must send.
const CASES: readonly EndpointCase[] = [
  // Identity and desktop
  {
    name: 'createDesktopPairing',
    call: () => e.createDesktopPairing(),
    method: 'POST',
    path: '/identity/desktop-pairing',
    body: { deviceId: `desktop_${context.platform}_${installationId}`, platform: context.platform },
    anonymous: true,
  },
  {
    name: 'pollDesktopPairing',
    call: () => e.pollDesktopPairing('t1', 'poll-token'),
    method: 'POST',
    path: '/identity/desktop-pairing/poll',
    body: { id: 't1', token: 'poll-token' },
    anonymous: true,
  },
  {
    name: 'getDesktopBootstrap',
    call: () => e.getDesktopBootstrap(),
    method: 'GET',
    path: '/desktop/bootstrap',
    query: { ...context },
  },
  {
    name: 'sendDesktopHeartbeat',
    call: () => e.sendDesktopHeartbeat(),
    method: 'POST',
    path: '/desktop/heartbeat',
    body: context,
  },
  { name: 'logout', call: () => e.logout(), method: 'POST', path: '/identity/logout', body: {} },
  // Users
  {
    name: 'searchUsers',
    call: () => e.searchUsers('aziz'),
    method: 'GET',
    path: '/users/search',
    query: { q: 'aziz', limit: '20' },
  },
  { name: 'getUserProfile', call: () => e.getUserProfile('u1'), method: 'GET', path: '/users/u1' },
  ...CHAT_ENDPOINT_CASES,
  ...BUSINESS_ENDPOINT_CASES,
  ...POST_AND_LISTING_ENDPOINT_CASES,
  ...SETTINGS_ENDPOINT_CASES,
];

/** What a request carried: its JSON, or its multipart fields with files by name. */
function sentBody(request: SentRequest | undefined): unknown {
  if (request === undefined || request.body === null) return undefined;
  if (typeof request.body === 'string') return JSON.parse(request.body) as unknown;
  const fields: Record<string, string> = {};
  for (const [name, value] of request.body.entries()) {
    fields[name] = typeof value === 'string' ? value : `file:${value.name}`;
  }
  return fields;
}

function sentPath(request: SentRequest | undefined): string {
  return new URL(request?.url ?? 'http://none').pathname.slice(BASE_PATH.length);
}

function sentQuery(request: SentRequest | undefined): Record<string, string> {
  return Object.fromEntries(new URL(request?.url ?? 'http://none').searchParams);
}

let service: FakeService;

beforeEach(async () => {
  service = installFakeService(() => json(500, { message: 'Kutilgan xato' }));
  await storeSession({
    accessToken: 'access',
    refreshToken: 'refresh',
    expiresIn: 900,
    refreshExpiresAt: null,
  });
});

afterEach(async () => {
  vi.unstubAllGlobals();
  await clearStoredSession();
});

describe('endpoint catalogue', () => {
  it.each(CASES)('$name sends $method $path', async (endpoint) => {
    await endpoint.call().catch(() => undefined);
    const [request] = service.requests;
    expect(request?.method).toBe(endpoint.method);
    expect(sentPath(request)).toBe(endpoint.path);
    expect(sentQuery(request)).toEqual(endpoint.query ?? {});
    expect(sentBody(request)).toEqual(endpoint.body);
    const hasJsonBody = typeof request?.body === 'string';
    expect(request?.headers.get('Content-Type') ?? null).toBe(
      hasJsonBody ? 'application/json' : null,
    );
    expect(request?.headers.get('Authorization') ?? null).toBe(
      endpoint.anonymous === true ? null : 'Bearer access',
    );
  });

  it('covers every endpoint function', () => {
    const elsewhere = [
      'putVideoUpload',
      'videoUploadFailedText',
      'PathSegmentError',
      'ShareNotDeliveredError',
    ];
    const functions = Object.entries(endpoints)
      .filter(([, value]) => typeof value === 'function')
      .map(([name]) => name)
      .filter((name) => !elsewhere.includes(name));
    expect([...new Set(CASES.map((endpoint) => endpoint.name))].sort()).toEqual(functions.sort());
  });
});

describe('path parameters', () => {
  it.each([
    ['../x', '..%2Fx'],
    ['a/b', 'a%2Fb'],
    ['a?b#c', 'a%3Fb%23c'],
    ['%2F', '%252F'],
    ['👍', '%F0%9F%91%8D'],
    ['u 1', 'u%201'],
  ])('%j stays inside its one segment', async (id, segment) => {
    await e.getUserProfile(id).catch(() => undefined);
    expect(sentPath(service.requests[0])).toBe(`/users/${segment}`);
    expect(decodeURIComponent(sentPath(service.requests[0]).slice('/users/'.length))).toBe(id);
  });

  it.each(['', '.', '..'])('%j is refused without a request', async (id) => {
    await expect(e.getConversation(id)).rejects.toBeInstanceOf(PathSegmentError);
    expect(() => apiPath`/x/${id}`).toThrow(PathSegmentError);
    expect(service.requests).toHaveLength(0);
  });

  it('escapes the emoji of a removed reaction and sends an added one in the body', async () => {
    await e.setMessageReaction('m1', '👍', false).catch(() => undefined);
    expect(service.requests[0]?.method).toBe('DELETE');
    expect(sentPath(service.requests[0])).toBe('/chat/messages/m1/reactions/%F0%9F%91%8D');
    expect(service.requests[0]?.body).toBeNull();
  });
});

describe('request bodies chosen by the input', () => {
  async function bodyOf(call: () => Promise<unknown>): Promise<unknown> {
    await call().catch(() => undefined);
    return sentBody(service.requests.at(-1));
  }

  it('creates a public channel with its slug in lower case, a private one without', async () => {
    const channel = {
      type: 'CHANNEL' as const,
      title: 'Yangiliklar',
      topic: 'Kun',
      slug: 'Tavlo_News',
    };
    await expect(
      bodyOf(() => e.createConversation({ ...channel, isPublic: true })),
    ).resolves.toEqual({ ...channel, isPublic: true, slug: 'tavlo_news' });
    await expect(
      bodyOf(() => e.createConversation({ ...channel, type: 'CHANNEL', isPublic: false })),
    ).resolves.toEqual({ type: 'CHANNEL', title: 'Yangiliklar', topic: 'Kun', isPublic: false });
  });

  it.each([
    ['accept without a time', 'accept', {}, 'accept', { prepTimeMinutes: 25 }],
    ['accept with a time', 'accept', { prepTimeMinutes: 40 }, 'accept', { prepTimeMinutes: 40 }],
    [
      'reject with a reason',
      'reject',
      { reasonId: 'r1', note: 'Yopildi' },
      'reject',
      { reasonId: 'r1', note: 'Yopildi' },
    ],
    ['ready', 'ready', { note: 'x' }, 'ready', {}],
  ])('food order action: %s', async (_, action, details, word, body) => {
    await expect(bodyOf(() => e.sendFoodOrderAction('o1', action, details))).resolves.toEqual(body);
    expect(sentPath(service.requests.at(-1))).toBe(`/food/orders/o1/${word}`);
  });

  it.each([
    [[], 'TEXT'],
    [[{ id: 'p1', kind: 'IMAGE' }], 'PHOTO'],
    [
      [
        { id: 'p1', kind: 'IMAGE' },
        { id: 'v1', kind: 'VIDEO' },
      ],
      'PHOTO',
    ],
  ])('a post with media %j is of type %s', async (media, type) => {
    const body = await bodyOf(() => e.createPost({ body: ' ', media, visibility: 'PUBLIC' }));
    expect(body).toMatchObject({ type, visibility: 'PUBLIC' });
    expect(body).not.toHaveProperty('body');
  });

  it('publishes a poll with a new nonce for every attempt', async () => {
    const poll = {
      body: 'Qaysi?',
      visibility: 'PUBLIC' as const,
      poll: { options: ['A', 'B'], allowsMultipleAnswers: false, isAnonymous: true },
    };
    const first = await bodyOf(() => e.createPost(poll));
    const second = await bodyOf(() => e.createPost(poll));
    expect(first).toMatchObject({ body: 'Qaysi?', type: 'POLL', poll: poll.poll });
    expect(first).toHaveProperty('clientNonce', expect.stringMatching(/^[0-9a-f-]{36}$/));
    expect((first as { clientNonce: string }).clientNonce).not.toBe(
      (second as { clientNonce: string }).clientNonce,
    );
  });

  it('creates a business service with a fixed price', async () => {
    const service = { name: 'Soch', description: 'd', durationMin: 30, priceTiyin: 5000000 };
    await expect(bodyOf(() => e.createBusinessService('b1', service))).resolves.toEqual({
      ...service,
      priceType: 'FIXED',
    });
  });

  it('marks the given notifications read', async () => {
    await expect(bodyOf(() => e.markNotificationsRead(['n1']))).resolves.toEqual({ ids: ['n1'] });
  });
});

describe('endpoints that check their input first', () => {
  it('refuses a conversation search longer than 100 characters without a request', async () => {
    await expect(e.listConversations('all', { q: 'a'.repeat(101) })).rejects.toBeInstanceOf(
      SchemaValidationError,
    );
    expect(service.requests).toHaveLength(0);
    await e.listConversations('all', { q: `  ${'a'.repeat(100)}  ` }).catch(() => undefined);
    expect(sentQuery(service.requests[0]).q).toBe('a'.repeat(100));
  });

  it('refuses a week of hours that breaks its rules without a request', async () => {
    const day = { dayOfWeek: 1, opensAtMinutes: null, closesAtMinutes: 600, isClosed: false };
    await expect(e.setBusinessHours('b1', [day])).rejects.toBeInstanceOf(SchemaValidationError);
    expect(service.requests).toHaveLength(0);
  });
});

describe('endpoint answers', () => {
  it('gives null when nobody waits in the queue', async () => {
    service.answer(() => envelope(null));
    await expect(e.callNextInQueue('b1', '2024-03-01')).resolves.toBeNull();
  });

  it('unwraps a group call answer of null', async () => {
    service.answer(() => envelope({ call: null }));
    await expect(e.getConversationGroupCall('c1')).resolves.toBeNull();
  });

  it('refuses a deletion answered as not deleted', async () => {
    service.answer(() => envelope({ deleted: false }));
    await expect(e.deleteConversation('c1')).rejects.toMatchObject({
      message: 'Server javobi ilova bilan mos emas',
      code: 'INVALID_RESPONSE',
    });
  });

  it('fails a join whose read of the conversation fails, though the join held', async () => {
    service.answer((request) =>
      request.method === 'POST'
        ? envelope({ joined: true })
        : json(404, { message: 'Topilmadi', code: 'NOT_FOUND' }),
    );
    await expect(e.joinConversation('c1')).rejects.toMatchObject({ status: 404 });
    expect(service.requests.map((request) => `${request.method} ${sentPath(request)}`)).toEqual([
      'POST /chat/conversations/join',
      'GET /chat/conversations/c1',
    ]);
  });

  it('fails a join answered as not joined, without reading the conversation', async () => {
    service.answer(() => envelope({ joined: false }));
    await expect(e.joinConversation('c1')).rejects.toMatchObject({
      message: e.JOIN_REFUSED_TEXT,
      code: e.JOIN_REFUSED,
    });
    expect(service.requests.map((request) => request.method)).toEqual(['POST']);
  });

  it('gives nothing from logout', async () => {
    service.answer(() => envelope({ revoked: 1 }));
    await expect(e.logout()).resolves.toBeUndefined();
  });
});

describe('getMessageLinkPreviews', () => {
  const preview = {
    url: 'https://tavlo.uz',
    kind: 'web',
    title: 'Tavlo',
    description: null,
    image: null,
    siteName: 'Tavlo',
  };

  it.each(['0', '12a', '', '-1'])('asks nothing for the sequence %j', async (seq) => {
    await expect(
      e.getMessageLinkPreviews({ id: 'm1', conversationId: 'c1', seq }),
    ).resolves.toEqual([]);
    expect(service.requests).toHaveLength(0);
  });

  it('asks from exactly one before a sequence beyond exact floating point', async () => {
    service.answer(() =>
      envelope({ items: [], hasMore: false, nextBeforeSeq: null, latestSeq: null }),
    );
    await e.getMessageLinkPreviews({ id: 'm1', conversationId: 'c1', seq: '12345678901234567890' });
    expect(sentQuery(service.requests[0]).afterSeq).toBe('12345678901234567889');
  });

  it('gives the previews of the matching message only', async () => {
    const other = { ...messageJson(), id: 'm9', linkPreviews: [preview] };
    const own = { ...messageJson(), id: 'm1', linkPreviews: [{ ...preview, title: 'Own' }] };
    const page = (items: unknown[]) =>
      envelope({ items, hasMore: false, nextBeforeSeq: null, latestSeq: null });
    service.answer(() => page([other]));
    const message = { id: 'm1', conversationId: 'c1', seq: '42' };
    await expect(e.getMessageLinkPreviews(message)).resolves.toEqual([]);
    service.answer(() => page([other, own]));
    await expect(e.getMessageLinkPreviews(message)).resolves.toEqual([
      { ...preview, title: 'Own' },
    ]);
  });
});

describe('shareMessage', () => {
  it.each([
    [
      'delivered elsewhere only',
      { delivered: [{ conversationId: 'c3', messageId: 'x' }], failed: [] },
    ],
    ['failed', { delivered: [], failed: [{ conversationId: 'c2', code: 'BLOCKED' }] }],
  ])('fails with its own text when the message was %s', async (_, answer) => {
    service.answer(() => envelope(answer));
    const failure = await e.shareMessage('m1', 'c2').catch((error: unknown) => error);
    // Its own class: an answer that says nothing was made, unlike a lost one.
    expect(failure).toBeInstanceOf(e.ShareNotDeliveredError);
    expect(failure).toHaveProperty('message', "Xabarni bu suhbatga yo'naltirib bo'lmadi.");
  });

  it('gives the answer when the target received it', async () => {
    const answer = { delivered: [{ conversationId: 'c2', messageId: 'm5' }], failed: [] };
    service.answer(() => envelope(answer));
    await expect(e.shareMessage('m1', 'c2')).resolves.toEqual(answer);
  });
});

describe('putVideoUpload', () => {
  const ticket = { uploadUrl: 'https://storage.tavlo.uz/up/a1?sig=x' };

  it('puts the bytes as video/mp4 to the ticket URL without the bearer token', async () => {
    service.answer(() => ({ status: 200 }));
    await e.putVideoUpload(ticket, video);
    const [request] = service.requests;
    expect(request?.method).toBe('PUT');
    expect(request?.url).toBe(ticket.uploadUrl);
    expect(request?.headers.get('Content-Type')).toBe('video/mp4');
    expect(request?.headers.get('Authorization')).toBeNull();
  });

  it.each([
    ['without options', undefined],
    ['with options', {}],
  ])('fails a refused put %s with its status', async (_, options) => {
    service.answer(() => ({ status: 403 }));
    await expect(e.putVideoUpload(ticket, video, options)).rejects.toThrow(
      'Video yuklanmadi (403)',
    );
  });

  it('reports progress and fails a broken transfer with its own text', async () => {
    const onProgress = vi.fn();
    service.answer(() => 'network-down');
    await expect(e.putVideoUpload(ticket, video, { onProgress })).rejects.toThrow(
      'Video yuklanmadi. Internetni tekshiring.',
    );
    service.answer(() => ({ status: 201, progress: [[5, 10]] }));
    await e.putVideoUpload(ticket, video, { onProgress });
    expect(onProgress).toHaveBeenCalledWith(5, 10);
  });

  it('is cancelled by its signal, before and during the transfer', async () => {
    const before = new AbortController();
    before.abort();
    await expect(e.putVideoUpload(ticket, video, { signal: before.signal })).rejects.toThrow(
      'Yuklash bekor qilindi',
    );
    expect(service.requests).toHaveLength(0);

    service.answer(() => pending());
    const during = new AbortController();
    const put = e.putVideoUpload(ticket, video, { signal: during.signal });
    during.abort();
    await expect(put).rejects.toThrow('Yuklash bekor qilindi');
  });
});
