// @vitest-environment node
// Every sender held to the one rule of write-outcome.ts, in one table: after a lost answer, a
// time-out or a 5xx the write may have been carried out, so its retry goes out under the same key
// and keeps what the attempt uploaded; only a 4xx says it was not. A delete answered "not found"
// is done. Each sender runs its real code against a fake service that carries the write out (or,
// for a 4xx, refuses it) and then fails as the row says.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { adminApi } from '../admin/admin-api';
import { ComposedPost, publishPost, type PublishDependencies } from '../feed/composer/publish-post';
import {
  type FakeService,
  type SentRequest,
  envelope,
  installFakeService,
  json,
  pending,
} from '../service/fake-service.test-support';
import { apiRequest } from '../service/http';
import * as endpoints from '../service/endpoints';
import type { OutgoingMessage } from '../service/endpoints/messages';
import { REQUEST_TIME_LIMIT_MS } from '../service/time-limit';
import { messageJson } from '../service/types/fixtures.test-support';
import type { MediaAsset, Post } from '../service/types';
import { storeSession } from '../service/session-bridge';
import { NOW, until, world } from '../composer/session/session-world.test-support';
import { z } from 'zod';

type Failure = 'lost answer' | 'time-out' | '5xx' | '4xx';
const FAILURES: readonly Failure[] = ['lost answer', 'time-out', '5xx', '4xx'];

const GATEWAY_STATUS = 504;
const REFUSED_STATUS = 422;

/** The failure the real HTTP client makes of `kind`, as a sender's port receives it. */
async function failureOf(kind: Failure): Promise<Error> {
  installFakeService(() => {
    switch (kind) {
      case 'lost answer':
        return 'network-down';
      case 'time-out':
        return pending();
      case '5xx':
        return json(GATEWAY_STATUS, { message: 'Gateway Timeout' });
      case '4xx':
        return json(REFUSED_STATUS, { message: 'Xato', code: 'VALIDATION_FAILED' });
    }
  });
  await signIn();
  const request = apiRequest('/write', { method: 'POST', body: {}, schema: z.unknown() }).then(
    () => new Error('expected the write to fail'),
    (failure: unknown) => (failure instanceof Error ? failure : new Error(String(failure))),
  );
  await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
  return request;
}

/**
 * A service that stores each write under its key: the first write is carried out (unless refused)
 * and answered with `failure`; a write under a key it knows gets back what it made.
 */
function keyedWrites<T>(failure: Error, refused: boolean) {
  const made = new Map<string, T>();
  const keys: string[] = [];
  let failed = false;
  return {
    made,
    keys,
    write(key: string, thing: T): Promise<T> {
      keys.push(key);
      const known = made.get(key);
      if (known !== undefined) return Promise.resolve(known);
      if (!failed) {
        failed = true;
        if (!refused) made.set(key, thing);
        return Promise.reject(failure);
      }
      made.set(key, thing);
      return Promise.resolve(thing);
    },
  };
}

/** What a failure and the retry after it came to. */
interface SentOutcome {
  /** The key of the retry against the first attempt's; "none" when the write carries none. */
  readonly retryKey: 'same' | 'new' | 'none' | 'not sent again';
  readonly deleted: 'nothing' | "the attempt's uploads";
  /** What the service holds in the end. */
  readonly made: number;
}

const keyOf = (keys: readonly string[]): SentOutcome['retryKey'] => {
  if (keys.length < 2) return 'not sent again';
  return keys[0] === keys.at(-1) ? 'same' : 'new';
};

const asset = (id: string): MediaAsset => ({
  id,
  kind: 'IMAGE',
  url: `https://media.example/${id}`,
  thumbUrl: null,
  mimeType: 'image/jpeg',
  width: null,
  height: null,
  durationMs: null,
});

/** Whether the sender gave any upload back to the service. */
const deletedIn = (service: FakeService): SentOutcome['deleted'] =>
  service.requests.some((request) => request.method === 'DELETE')
    ? "the attempt's uploads"
    : 'nothing';

interface Sender {
  readonly run: (failure: Failure) => Promise<SentOutcome>;
  readonly rows: Readonly<Record<Failure, SentOutcome>>;
}

const unknownOutcome = (retryKey: SentOutcome['retryKey']): SentOutcome => ({
  retryKey,
  deleted: 'nothing',
  made: 1,
});

async function postSender(kind: Failure): Promise<SentOutcome> {
  const failure = await failureOf(kind);
  const writes = keyedWrites<{ media: string[] }>(failure, kind === '4xx');
  const service = installFakeService(() => envelope({ deleted: true }));
  let uploads = 0;
  const ports: PublishDependencies = {
    prepareVideoUpload: () => Promise.reject(new Error('no video here')),
    createVideoUpload: () => Promise.reject(new Error('no video here')),
    putVideoUpload: () => Promise.reject(new Error('no video here')),
    completeVideoUpload: () => Promise.reject(new Error('no video here')),
    uploadMedia: () => Promise.resolve(asset(`media-${String(++uploads)}`)),
    deleteMedia: endpoints.deleteMedia,
    createPost: async (post, nonce) => {
      const media = 'media' in post ? post.media.map((item) => item.id) : [];
      return (await writes.write(nonce ?? 'no nonce', { media })) as unknown as Post;
    },
    newNonce: () => 'ticket-nonce',
  };
  let nonces = 0;
  const input = {
    mode: 'media' as const,
    body: 'Bahor',
    files: [new File(['x'], 'a.jpg', { type: 'image/jpeg' })],
    visibility: 'PUBLIC' as const,
    options: ['', ''],
    allowsMultipleAnswers: false,
    isAnonymous: true,
    durationSeconds: null,
    post: new ComposedPost(() => `post-nonce-${String(++nonces)}`),
  };
  await publishPost(input, ports).catch(() => undefined);
  await publishPost(input, ports);
  return { retryKey: keyOf(writes.keys), deleted: deletedIn(service), made: writes.made.size };
}

/** A message or a thread reply with a picture, retried by "Qayta urinish" or by "Tahrirlash". */
function messageSender(threadRootId: string | null, retry: 'Qayta urinish' | 'Tahrirlash') {
  return async (kind: Failure): Promise<SentOutcome> => {
    const failure = await failureOf(kind);
    const writes = keyedWrites<OutgoingMessage>(failure, kind === '4xx');
    const w = world(threadRootId);
    w.ports.sendMessage.mockImplementation((_conversation, message) =>
      writes.write(message.clientNonce, message),
    );
    const landed = () => ({
      items: [...writes.made.values()].map((message) => ({ clientNonce: message.clientNonce })),
    });
    w.ports.listMessages.mockImplementation(() => Promise.resolve(landed()));
    w.ports.getMessageThread.mockImplementation(() =>
      Promise.resolve({ ...landed(), hasMore: false, latestSeq: null }),
    );
    const service = installFakeService(() => envelope({ deleted: true }));
    const { session, state } = await w.open();
    session.setMedia(() => [asset('media-1')]);
    session.change({ body: 'Salom', format: null });
    session.send(null, false);
    await until(() => state().sendFailure !== null);
    if (retry === 'Qayta urinish') {
      session.retry();
    } else {
      await session.edit();
      // The text is back unless the look-up found the message landed.
      await until(() => state().ready);
      if (state().body !== '') session.send(null, false);
    }
    await until(() => state().outboxItem === null && !state().sending);
    return { retryKey: keyOf(writes.keys), deleted: deletedIn(service), made: writes.made.size };
  };
}

/** A poll vote carries no key: its body sets the viewer's choice, so sending it again is safe. */
async function pollVoteSender(kind: Failure): Promise<SentOutcome> {
  const votes = new Map<string, readonly string[]>();
  let failed = false;
  const sent: string[] = [];
  installFakeService(async (request) => {
    if (request.path !== '/posts/p1/poll/vote') return json(500, { message: 'no route' });
    const body = typeof request.body === 'string' ? request.body : '';
    const choice = (JSON.parse(body) as { optionIds: string[] }).optionIds;
    sent.push(body);
    if (!failed) {
      failed = true;
      if (kind !== '4xx') votes.set('u1', choice);
      switch (kind) {
        case 'lost answer':
          return 'network-down';
        case 'time-out':
          return pending();
        case '5xx':
          return json(GATEWAY_STATUS, { message: 'Gateway Timeout' });
        case '4xx':
          return json(REFUSED_STATUS, { message: 'Javob tanlang' });
      }
    }
    votes.set('u1', choice);
    return envelope(pollJson(choice));
  });
  await signIn();
  const first = endpoints.votePostPoll('p1', ['o1']).catch(() => undefined);
  await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
  await first;
  await endpoints.votePostPoll('p1', ['o1']);
  return {
    retryKey: sent.length === 2 && sent[0] === sent[1] ? 'none' : 'new',
    deleted: 'nothing',
    made: [...votes.values()].flat().length,
  };
}

function pollJson(chosen: readonly string[]) {
  return {
    postId: 'p1',
    poll: {
      options: [
        { id: 'o1', text: 'Osh', voteCount: chosen.includes('o1') ? 1 : 0 },
        { id: 'o2', text: 'Somsa', voteCount: chosen.includes('o2') ? 1 : 0 },
      ],
      voterCount: 1,
      allowsMultipleAnswers: false,
      isAnonymous: true,
      closesAt: null,
      closedAt: null,
      isClosed: false,
      viewer: {
        votedOptionIds: chosen,
        canSeeResults: true,
        canVote: true,
        canRetract: true,
        canClose: false,
        canViewVoters: false,
      },
    },
  };
}

async function signIn(): Promise<void> {
  await storeSession({
    accessToken: 'a',
    refreshToken: 'r',
    expiresIn: 900,
    refreshExpiresAt: null,
  });
}

// Each sender of a write with content, with its row for each failure. Senders made elsewhere join
// here with their own rows: comments, forwards, dispatcher orders, call starts (one-to-one, group).
const SENDERS: Readonly<Record<string, Sender>> = {
  post: {
    run: postSender,
    rows: {
      'lost answer': unknownOutcome('same'),
      'time-out': unknownOutcome('same'),
      '5xx': unknownOutcome('same'),
      '4xx': { retryKey: 'same', deleted: "the attempt's uploads", made: 1 },
    },
  },
  'message, "Qayta urinish"': {
    run: messageSender(null, 'Qayta urinish'),
    rows: {
      'lost answer': unknownOutcome('same'),
      'time-out': unknownOutcome('same'),
      '5xx': unknownOutcome('same'),
      '4xx': unknownOutcome('same'),
    },
  },
  'message, "Tahrirlash" and send': {
    run: messageSender(null, 'Tahrirlash'),
    rows: {
      'lost answer': unknownOutcome('not sent again'),
      'time-out': unknownOutcome('not sent again'),
      '5xx': unknownOutcome('not sent again'),
      '4xx': unknownOutcome('new'),
    },
  },
  'thread reply, "Qayta urinish"': {
    run: messageSender('m-root', 'Qayta urinish'),
    rows: {
      'lost answer': unknownOutcome('same'),
      'time-out': unknownOutcome('same'),
      '5xx': unknownOutcome('same'),
      '4xx': unknownOutcome('same'),
    },
  },
  'thread reply, "Tahrirlash" and send': {
    run: messageSender('m-root', 'Tahrirlash'),
    rows: {
      'lost answer': unknownOutcome('not sent again'),
      'time-out': unknownOutcome('not sent again'),
      '5xx': unknownOutcome('not sent again'),
      '4xx': unknownOutcome('new'),
    },
  },
  'poll vote': {
    run: pollVoteSender,
    rows: {
      'lost answer': unknownOutcome('none'),
      'time-out': unknownOutcome('none'),
      '5xx': unknownOutcome('none'),
      '4xx': unknownOutcome('none'),
    },
  },
  // comments: rows to come
  // forwards: rows to come
  // dispatcher orders: rows to come
  // call starts, one-to-one and group: rows to come
};

/** A delete, the request it makes and the answer the service gives when it carries it out. */
interface Delete {
  readonly call: () => Promise<unknown>;
  readonly answer: unknown;
}

// Every delete of the client: a thing removed, or the viewer taken off a conversation.
const DELETES: Readonly<Record<string, Delete>> = {
  post: { call: () => endpoints.deletePost('p1'), answer: { deleted: true } },
  message: { call: () => endpoints.deleteMessage('m1'), answer: messageJson() },
  upload: { call: () => endpoints.deleteMedia('a1'), answer: { deleted: true } },
  'conversation member': {
    call: () => endpoints.removeConversationMember('c1', 'u2'),
    answer: { removed: true },
  },
  'conversation, left': { call: () => endpoints.leaveConversation('c1'), answer: { left: true } },
  'conversation, declined': {
    call: () => endpoints.declineConversation('c1'),
    answer: { declined: true },
  },
  'conversation, cleared': {
    call: () => endpoints.deleteConversation('c1'),
    answer: { deleted: true },
  },
  'business service': {
    call: () => endpoints.deleteBusinessService('b1', 's1'),
    answer: { deleted: true },
  },
  'business staff member': {
    call: () => endpoints.deleteBusinessStaffMember('b1', 's1'),
    answer: { deleted: true },
  },
  'dispatcher place': { call: () => endpoints.deleteDispatcherPlace('pl1'), answer: { id: 'pl1' } },
  'signed-in device': { call: () => endpoints.revokeDeviceSession('d1'), answer: { revoked: 1 } },
  'call allow-list entry': {
    call: () => endpoints.removeCallPrivacyAllowlistUser('u2'),
    answer: null,
  },
  'blocked user': { call: () => endpoints.unblockUser('u2'), answer: null },
  account: { call: () => endpoints.deleteAccount(), answer: null },
  'post, by a moderator': {
    call: () => adminApi.removePost('p1', 'spam'),
    answer: { removed: true },
  },
  'ad campaign': { call: () => adminApi.deleteCampaign('k1'), answer: { id: 'k1' } },
  'promo banner': { call: () => adminApi.deleteBanner('n1'), answer: { id: 'n1' } },
};

/** What a failed delete and the press after it came to. */
interface DeleteOutcome {
  readonly first: 'failed';
  readonly retry: 'done' | 'failed';
  readonly service: 'deleted' | 'kept';
}

const DELETE_ROWS: Readonly<Record<Failure, DeleteOutcome>> = {
  'lost answer': { first: 'failed', retry: 'done', service: 'deleted' },
  'time-out': { first: 'failed', retry: 'done', service: 'deleted' },
  '5xx': { first: 'failed', retry: 'done', service: 'deleted' },
  // A refusal removed nothing, and saying so again is no success.
  '4xx': { first: 'failed', retry: 'failed', service: 'kept' },
};

/** Deletes `remove` against a service that holds the thing and fails the first attempt as `kind`. */
async function runDelete(remove: Delete, kind: Failure): Promise<DeleteOutcome> {
  let target: string | null = null;
  const held = { present: true };
  let attempts = 0;
  installFakeService((request: SentRequest) => {
    const key = `${request.method} ${request.path}`;
    target ??= key;
    if (key !== target) return json(500, { message: 'another request' });
    attempts += 1;
    if (kind === '4xx') return json(403, { message: "Bu amalga ruxsat yo'q", code: 'FORBIDDEN' });
    if (!held.present) return json(404, { message: 'Topilmadi', code: 'NOT_FOUND' });
    held.present = false;
    if (attempts > 1) return envelope(remove.answer);
    switch (kind) {
      case 'lost answer':
        return 'network-down';
      case 'time-out':
        return pending();
      case '5xx':
        return json(GATEWAY_STATUS, { message: 'Gateway Timeout' });
    }
  });
  await signIn();
  const settled = (promise: Promise<unknown>) =>
    promise.then(
      () => 'done' as const,
      () => 'failed' as const,
    );
  const first = settled(remove.call());
  await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
  const firstOutcome = await first;
  const retry = await settled(remove.call());
  expect(firstOutcome).toBe('failed');
  return { first: 'failed', retry, service: held.present ? 'kept' : 'deleted' };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(NOW));
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('a write whose answer never came, by sender', () => {
  const rows = Object.entries(SENDERS).flatMap(([name, sender]) =>
    FAILURES.map((failure) => [name, failure, sender] as const),
  );
  it.each(rows)('%s after a %s', async (_name, failure, sender) => {
    expect(await sender.run(failure)).toEqual(sender.rows[failure]);
  });
});

describe('a delete whose answer never came, by what it deletes', () => {
  const rows = Object.entries(DELETES).flatMap(([name, remove]) =>
    FAILURES.map((failure) => [name, failure, remove] as const),
  );
  it.each(rows)('%s after a %s', async (_name, failure, remove) => {
    expect(await runDelete(remove, failure)).toEqual(DELETE_ROWS[failure]);
  });
});
