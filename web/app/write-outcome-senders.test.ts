// Every sender held to the one rule of write-outcome.ts, in one table: after a lost answer, a
// time-out or a 5xx the write may have been carried out, so its retry goes out under the same key
// and keeps what the attempt uploaded; only a 4xx says it was not. A delete answered "not found"
// is done. Each sender runs its real code against a fake service that carries the write out (or,
// for a 4xx, refuses it) and then fails as the row says. A write with no key (a comment, a
// forward) also meets a service that carried it out only after the time-out, one that did not
// carry it out, and one it cannot ask, with the client's clock right, ahead and behind.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook } from '@testing-library/react';
import { createElement, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { adminApi } from '../admin/admin-api';
import {
  FORWARD_LOOKUP_FAILED_TEXT,
  FORWARD_NOT_SETTLED_TEXT,
  forwardOnce,
  forwardToSaved,
} from '../conversation/message-item/forward-once';
import {
  COMMENT_LOOKUP_FAILED_TEXT,
  COMMENT_NOT_SETTLED_TEXT,
  commentDraftKey,
  useCommentDraft,
  type PostCommentDraft,
} from '../feed/comments/comment-draft';
import {
  ComposedPost,
  EarlierVersionPublished,
  publishPost,
  type PublishDependencies,
} from '../feed/composer/publish-post';
import { SHARE_TEXTS, shareAndCopy } from '../feed/posts/share-post';
import {
  createDispatchOrder,
  EarlierOrderPlaced,
  type OrderFields,
} from '../operations/dispatch/create-order';
import { earlierOrderPlacedText } from '../operations/dispatch/dispatcher-order-composer';
import type { DispatchKind } from '../operations/dispatch/order-composer-model';
import { useDispatchDraft } from '../operations/dispatch/use-dispatch-draft';
import { conversation, message } from '../service/cache-sync/fixtures.test-support';
import {
  type FakeReply,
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
import { LATE_WRITE_SETTLE_MS } from '../service/write-outcome';
import {
  messageJson,
  taxiTripJson,
  userSummaryJson,
  deliveryOrderJson,
} from '../service/types/fixtures.test-support';
import type { Caller, MediaAsset, Post, Viewer } from '../service/types';
import { INITIAL_CALL_MEDIA_SNAPSHOT } from '../calls/media/call-media-snapshot';
import { GroupCallSession } from '../calls/group/group-call-session';
import { groupCallHold } from '../calls/group/group-call-hold';
import { holdPage } from '../calls/shared/call-hold.test-support';
import {
  call as personCall,
  disposeSessions,
  harness,
  REQUEST as CALL_REQUEST,
  session as personCallSession,
} from '../calls/person/person-call-session.test-support';
import { storeSession } from '../service/session-bridge';
import { sessionStore } from '../service/session-store';
import { NOW, until, world } from '../composer/session/session-world.test-support';
import { z } from 'zod';
import { createConversationOnce } from '../chats/new-conversation/create-conversation-once';
import { errorMessage } from '../service/api-error';
import { CREATION_UNSURE_TEXT } from '../service/create-once';
import { createBusinessOnce } from '../business/create-business-once';
import {
  appointmentJson,
  managedBusinessJson,
  menuItemJson,
} from '../business/shared/business.test-support';
import {
  createAppointmentOnce,
  createQueueTicketOnce,
} from '../business/appointments/create-booking-once';
import { createDishOnce } from '../business/food/create-dish-once';
import { createPlaceOnce } from '../operations/dispatch/create-place-once';
import { createBannerOnce, createCampaignOnce } from '../admin/create-ad-once';
import { bannerJson, campaignJson } from '../admin/admin-fixtures.test-support';
import type { BannerInput, CampaignInput } from '../admin/admin-types';
import {
  createServiceOnce,
  createStaffMemberOnce,
} from '../business/catalogue/create-catalogue-once';
import { STAFF_AGAIN_TEXTS } from '../business/catalogue/staff-dialog';

type Failure = 'lost answer' | 'time-out' | '5xx' | '4xx';
const FAILURES: readonly Failure[] = ['lost answer', 'time-out', '5xx', '4xx'];

const GATEWAY_STATUS = 504;
const REFUSED_STATUS = 422;

/** The failure the real HTTP client makes of `kind`, as a sender's port receives it. */
async function failureOf(kind: Failure): Promise<Error> {
  installFakeService(() => failedReply(kind));
  await signIn();
  const request = apiRequest('/write', { method: 'POST', body: {}, schema: z.unknown() }).then(
    () => new Error('expected the write to fail'),
    (failure: unknown) => (failure instanceof Error ? failure : new Error(String(failure))),
  );
  await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
  return request;
}

/** The answer of a service that fails a write as `kind`. */
function failedReply(
  kind: Failure,
  refusal: object = { message: 'Xato', code: 'VALIDATION_FAILED' },
): FakeReply | Promise<FakeReply> {
  switch (kind) {
    case 'lost answer':
      return 'network-down';
    case 'time-out':
      return pending();
    case '5xx':
      return json(GATEWAY_STATUS, { message: 'Gateway Timeout' });
    case '4xx':
      return json(REFUSED_STATUS, refusal);
  }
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
  readonly deleted: 'nothing' | "the attempt's uploads" | 'the call';
  /** What the service holds in the end. */
  readonly made: number;
  /** For a write with no key: what each read for the earlier attempt before a retry found. */
  readonly lookUp?: string;
  /** For a write with no key: what the screen says after the press right after the failure. */
  readonly says?: string;
  /** For a write with no key: how the presses end on the screen. */
  readonly after?: 'shown as sent' | 'kept to send again';
  /** For a write sent again as it was: how many of its sends the service carried out. */
  readonly carriedOut?: number;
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

/**
 * A text post whose first publish failed, corrected in the dialog and published again: after an
 * unknown outcome the correction goes under the first attempt's nonce, so the service makes it or
 * answers with the first version.
 */
async function correctedPostSender(kind: Failure): Promise<SentOutcome> {
  const failure = await failureOf(kind);
  const posts = new Map<string, { body: string }>();
  const keys: string[] = [];
  const service = installFakeService(() => envelope({ deleted: true }));
  const ports: PublishDependencies = {
    prepareVideoUpload: () => Promise.reject(new Error('no video here')),
    createVideoUpload: () => Promise.reject(new Error('no video here')),
    putVideoUpload: () => Promise.reject(new Error('no video here')),
    completeVideoUpload: () => Promise.reject(new Error('no video here')),
    uploadMedia: () => Promise.reject(new Error('no media here')),
    deleteMedia: endpoints.deleteMedia,
    createPost: (post, sentNonce) => {
      const nonce = sentNonce ?? 'no nonce';
      keys.push(nonce);
      const body = 'body' in post ? (post.body ?? '') : '';
      const known = posts.get(nonce);
      const answer = (made: { body: string }) =>
        ({ body: made.body, visibility: 'PUBLIC', media: [], poll: null }) as unknown as Post;
      if (known !== undefined) return Promise.resolve(answer(known));
      if (keys.length === 1) {
        if (kind !== '4xx') posts.set(nonce, { body });
        return Promise.reject(failure);
      }
      posts.set(nonce, { body });
      return Promise.resolve(answer({ body }));
    },
    newNonce: () => 'ticket-nonce',
  };
  let nonces = 0;
  const input = {
    mode: 'post' as const,
    body: 'Bahor keldi',
    files: [],
    visibility: 'PUBLIC' as const,
    options: ['', ''],
    allowsMultipleAnswers: false,
    isAnonymous: true,
    durationSeconds: null,
    post: new ComposedPost(() => `post-nonce-${String(++nonces)}`),
  };
  await publishPost(input, ports).catch(() => undefined);
  const says = await publishPost({ ...input, body: 'Bahor keldi!' }, ports).then(
    (post) => `published "${post.body ?? ''}"`,
    (thrown: unknown) =>
      thrown instanceof EarlierVersionPublished
        ? `the first version "${thrown.post.body ?? ''}" was published; the correction is kept`
        : 'failed',
  );
  return { retryKey: keyOf(keys), deleted: deletedIn(service), made: posts.size, says };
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

/**
 * A poll vote carries no key: its body sets the viewer's choice, so the press after a failure sends
 * it again as it was. The service records each vote it carries out, so one sent twice is seen.
 */
async function pollVoteSender(kind: Failure): Promise<SentOutcome> {
  const cast: (readonly string[])[] = [];
  let failed = false;
  const sent: string[] = [];
  installFakeService(async (request) => {
    if (request.path !== '/posts/p1/poll/vote') return json(500, { message: 'no route' });
    const body = typeof request.body === 'string' ? request.body : '';
    const choice = (JSON.parse(body) as { optionIds: string[] }).optionIds;
    sent.push(body);
    if (!failed) {
      failed = true;
      if (kind !== '4xx') cast.push(choice);
      return failedReply(kind, { message: 'Javob tanlang' });
    }
    cast.push(choice);
    return envelope(pollJson(choice));
  });
  await signIn();
  const first = endpoints.votePostPoll('p1', ['o1']).catch(() => undefined);
  await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
  await first;
  await endpoints.votePostPoll('p1', ['o1']);
  await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
  const viewerChoices = new Set(cast.map((choice) => choice.join(' ')));
  return {
    retryKey: sent.length > 1 && sent.every((body) => body === sent[0]) ? 'none' : 'new',
    deleted: 'nothing',
    // The viewer's choice stands once, however often it was set.
    made: viewerChoices.size,
    carriedOut: cast.length,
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

/** Sends twice what a sender sends, letting the first attempt's time limit pass. */
async function sendTwice(send: () => Promise<unknown>): Promise<'shown as sent' | 'failed'> {
  const first = send().catch(() => undefined);
  await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
  await first;
  return send().then(
    () => 'shown as sent' as const,
    () => 'failed' as const,
  );
}

/**
 * How a service read for an unanswered attempt finds it: carried out with the failure, carried out
 * only after the client's first look (a write the service finishes late), never, or not to be read.
 */
type Landing = 'landed' | 'landed late' | 'not landed' | 'look-up fails';

/** The client's clock against the service's: the service's own times never move. */
type Clock = 'right' | '5 min ahead' | '5 min behind';
const CLOCK_SKEW_MS: Readonly<Record<Clock, number>> = {
  right: 0,
  '5 min ahead': 5 * 60_000,
  '5 min behind': -5 * 60_000,
};

/** A time by the service's clock, `seconds` after NOW. */
const serviceTime = (seconds: number) => new Date(Date.parse(NOW) + seconds * 1000).toISOString();

/** What the screen shows after a press: sent, or the text it says. */
const SHOWN_AS_SENT = 'shown as sent';

/**
 * Presses a sender as a user would: once, failing; once more as soon as the failure is shown; and,
 * if that press kept the content, once more after a while. The client's clock is set `clock` first.
 */
async function pressAfterFailure(
  clock: Clock,
  press: () => Promise<string>,
): Promise<{ says: string; after: SentOutcome['after'] }> {
  vi.setSystemTime(Date.parse(NOW) + CLOCK_SKEW_MS[clock]);
  const state = { failed: false };
  const first = press()
    .catch(() => undefined)
    .finally(() => {
      state.failed = true;
    });
  // A lost answer fails at once, a time-out at the request's limit.
  for (let waited = 0; !state.failed && waited <= REQUEST_TIME_LIMIT_MS; waited += 1_000) {
    await vi.advanceTimersByTimeAsync(1_000);
  }
  await first;
  const says = await press();
  if (says === SHOWN_AS_SENT) return { says, after: 'shown as sent' };
  await vi.advanceTimersByTimeAsync(LATE_WRITE_SETTLE_MS);
  const last = await press();
  return { says, after: last === SHOWN_AS_SENT ? 'shown as sent' : 'kept to send again' };
}

/**
 * The fake list an item with no key joins: the viewer's same content made two minutes before the
 * attempt (the newest item then), and what the service made since. The first read is the mark
 * taken before the first attempt; a read while an attempt's outcome is unknown is a look.
 */
function noKeyList(kind: Failure, landing: Landing) {
  const looks: string[] = [];
  let posts = 0;
  let late = false;
  const made: number[] = [];
  return {
    made,
    looks,
    get posts() {
      return posts;
    },
    /** A send: whether to fail it as `kind`; the service makes the item as the landing says. */
    post(): 'fail' | 'answer' {
      posts += 1;
      if (posts > 1) {
        made.push(posts);
        return 'answer';
      }
      if (kind !== '4xx' && (landing === 'landed' || landing === 'look-up fails')) made.push(posts);
      if (kind !== '4xx' && landing === 'landed late') late = true;
      return 'fail';
    },
    /** A read: the numbers of the items made, newest first, or null for a look that fails. */
    read(): number[] | null {
      const look = posts > 0 && kind !== '4xx';
      if (look && landing === 'look-up fails') {
        looks.push('failed');
        return null;
      }
      const found = [...made].reverse();
      if (look) looks.push(found.length > 0 ? 'found it' : 'not found');
      // Carried out late: after the first look found nothing.
      if (look && late) {
        late = false;
        made.push(1);
      }
      return found;
    },
    lookUp: () => (looks.length === 0 ? 'none' : looks.join(', then ')),
  };
}

/** A post's comment from the composer under the post, sent again with the same text. */
function commentSender(landing: Landing, clock: Clock) {
  return async (kind: Failure): Promise<SentOutcome> => {
    const list = noKeyList(kind, landing);
    installFakeService((request) => {
      if (request.path === '/posts/p1/comments' && request.method === 'POST') {
        const answer = list.post();
        return answer === 'answer'
          ? envelope(commentJson(`k${String(list.posts)}`, list.posts), 201)
          : failedReply(kind);
      }
      if (request.path.startsWith('/posts/p1/comments?') && request.method === 'GET') {
        const found = list.read();
        if (found === null) return 'network-down';
        const items = [
          ...found.map((n) => commentJson(`k${String(n)}`, n)),
          commentJson('k-before', -120),
        ];
        return envelope({ items, nextCursor: null, hasMore: false });
      }
      return json(500, { message: 'no route' });
    });
    await signIn();
    const client = new QueryClient();
    const wrapper = ({ children }: { children: ReactNode }) =>
      createElement(QueryClientProvider, { client }, children);
    const { result, unmount } = renderHook(() => useCommentDraft('p1'), { wrapper });
    act(() => {
      result.current.edit('Zo‘r');
    });
    const draft = () => client.getQueryData<PostCommentDraft>(commentDraftKey(VIEWER.id, 'p1'));
    const { says, after } = await pressAfterFailure(clock, async () => {
      await result.current.send();
      const now = draft();
      return now?.body === '' && now.error === null ? SHOWN_AS_SENT : (now?.error ?? '');
    });
    unmount();
    client.clear();
    return {
      retryKey: list.posts < 2 ? 'not sent again' : 'none',
      deleted: 'nothing',
      made: list.made.length,
      lookUp: list.lookUp(),
      says,
      after,
    };
  };
}

/** The viewer's comment "Zo‘r", made `seconds` after NOW by the service's clock. */
function commentJson(id: string, seconds: number) {
  return {
    id,
    postId: 'p1',
    body: 'Zo‘r',
    parentCommentId: null,
    author: { id: VIEWER.id, username: null, displayName: 'Aziz', avatarUrl: null },
    stats: { likes: 0, replies: 0 },
    viewer: { isLiked: false, isAuthor: true },
    replies: [],
    createdAt: serviceTime(seconds),
    updatedAt: serviceTime(seconds),
  };
}

// A forward's source: each run forwards a message of its own, as the sender remembers an
// unanswered forward by its source for the rest of the page's life.
let forwardSources = 0;

/**
 * A forward of a message to a conversation, or to Saved messages by "Saqlanganlarga qo'shish",
 * done again. `refusal` is how the service says it did not forward: a 4xx, or an answer listing
 * the target as failed.
 */
function forwardSender(
  target: 'a conversation' | 'Saved messages',
  landing: Landing,
  clock: Clock,
  refusal: 'a 4xx' | 'the target failed' = 'a 4xx',
) {
  return async (kind: Failure): Promise<SentOutcome> => {
    forwardSources += 1;
    const source = message({ id: `m-source-${String(forwardSources)}` });
    const into = target === 'Saved messages' ? 'c-saved' : 'c2';
    const list = noKeyList(kind, landing);
    installFakeService((request) => {
      if (request.path === '/chat/conversations/saved' && request.method === 'POST') {
        return envelope(conversation({ id: 'c-saved' }));
      }
      if (request.path === '/chat/share' && request.method === 'POST') {
        const answer = list.post();
        const copy = `m-copy-${String(list.posts)}`;
        if (answer === 'answer') {
          return envelope({ delivered: [{ conversationId: into, messageId: copy }], failed: [] });
        }
        if (kind === '4xx' && refusal === 'the target failed') {
          return envelope({ delivered: [], failed: [{ conversationId: into, code: 'BLOCKED' }] });
        }
        return failedReply(kind);
      }
      if (request.path.startsWith(`/chat/conversations/${into}/messages`)) {
        const found = list.read();
        if (found === null) return 'network-down';
        const items = [
          forwardJson('m-before', into, 80, -120),
          ...[...found].reverse().map((n) => forwardJson(`m-copy-${String(n)}`, into, 90 + n, n)),
        ];
        return envelope({ items, hasMore: false, nextBeforeSeq: null, latestSeq: null });
      }
      return json(500, { message: 'no route' });
    });
    await signIn();
    const { says, after } = await pressAfterFailure(clock, () =>
      (target === 'Saved messages' ? forwardToSaved(source) : forwardOnce(source, into)).then(
        () => SHOWN_AS_SENT,
        (failure: unknown) => (failure instanceof Error ? failure.message : String(failure)),
      ),
    );
    return {
      retryKey: list.posts < 2 ? 'not sent again' : 'none',
      deleted: 'nothing',
      made: list.made.length,
      lookUp: list.lookUp(),
      says,
      after,
    };
  };
}

/**
 * The viewer's forward of the source `message()` makes (Dilnoza's "Salom"), at sequence `seq` and
 * `seconds` after NOW by the service's clock.
 */
function forwardJson(id: string, conversationId: string, seq: number, seconds: number) {
  return {
    ...messageJson(),
    id,
    conversationId,
    seq: String(seq),
    viewer: { isAuthor: true, canDelete: true },
    forwardedFrom: { senderId: 'u2', senderName: 'Dilnoza', senderUsername: null },
    createdAt: serviceTime(seconds),
  };
}

// A post's share: each run shares a post of its own, as the sender remembers an unanswered
// share by its post for the rest of the page's life.
let sharedPosts = 0;

/** "Ulashish" pressed again on a post with a body after the first press failed. */
async function shareSender(kind: Failure): Promise<SentOutcome> {
  sharedPosts += 1;
  const postId = `p-share-${String(sharedPosts)}`;
  let counted = 0;
  let sends = 0;
  installFakeService((request) => {
    if (request.path !== `/posts/${postId}/share` || request.method !== 'POST') {
      return json(500, { message: 'no route' });
    }
    sends += 1;
    if (sends === 1) {
      if (kind !== '4xx') counted += 1;
      return failedReply(kind);
    }
    counted += 1;
    return envelope({ shareCount: counted });
  });
  vi.stubGlobal('navigator', { clipboard: { writeText: () => Promise.resolve() } });
  await signIn();
  const press = () => shareAndCopy({ id: postId, body: 'Bahor keldi' }, () => Promise.resolve());
  const first = press();
  await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
  await first;
  const second = await press();
  return {
    retryKey: sends < 2 ? 'not sent again' : 'none',
    deleted: 'nothing',
    made: counted,
    says: second.text,
  };
}

const CALL_GRANT = {
  provider: 'LIVEKIT',
  serverUrl: 'wss://media.tavlo.uz',
  participantToken: 't',
};

/** Whether a call was cancelled, hung up, left or ended for everyone. */
const callEndedIn = (service: FakeService): SentOutcome['deleted'] =>
  service.requests.some(
    (request) =>
      request.method === 'DELETE' || /\/(cancel|hangup|decline|leave|end)$/.test(request.path),
  )
    ? 'the call'
    : 'nothing';

/** A one-to-one call placed from the call window, then "Qayta urinish" on its error screen. */
async function personCallSender(kind: Failure): Promise<SentOutcome> {
  const made = new Map<string, unknown>();
  const keys: string[] = [];
  const service = installFakeService((request) => {
    if (request.path !== '/calls' || request.method !== 'POST') {
      return json(500, { message: 'no route' });
    }
    const key = (service.bodyOf(request) as { idempotencyKey: string }).idempotencyKey;
    keys.push(key);
    const known = made.get(key);
    if (known !== undefined) return envelope({ call: known, media: CALL_GRANT }, 201);
    const placed = personCall({
      id: `call-${String(made.size + 1)}`,
      viewer: { role: 'CALLER', actions: ['CANCEL'] },
    });
    if (keys.length === 1) {
      if (kind !== '4xx') made.set(key, placed);
      return failedReply(kind);
    }
    made.set(key, placed);
    return envelope({ call: placed, media: CALL_GRANT }, 201);
  });
  await signIn();
  const h = harness({ window: true });
  h.startCall.mockImplementation(endpoints.startCall);
  h.ports.sendCallAction = endpoints.sendCallAction;
  h.ports.getCall = endpoints.getCall;
  const s = personCallSession(h);
  const first = s.startOutgoing(CALL_REQUEST);
  await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
  await first;
  expect(s.state.phase).toBe('error');
  s.retry();
  await until(() => s.state.phase === 'outgoing');
  disposeSessions();
  return { retryKey: keyOf(keys), deleted: callEndedIn(service), made: made.size };
}

/**
 * A one-to-one call placed from the call window, whose window the window manager then closes on
 * its error screen: the close does what "Yopish" does, so a call the lost start made is looked up
 * among the viewer's calls and cancelled, and the callee rings for nobody.
 */
async function personCallClosedSender(kind: Failure): Promise<SentOutcome> {
  const made = new Map<string, ReturnType<typeof personCall>>();
  const keys: string[] = [];
  const service = installFakeService((request) => {
    const path = request.path.split('?')[0];
    if (path === '/calls' && request.method === 'GET') {
      return envelope({ items: [...made.values()], nextCursor: null, hasMore: false });
    }
    const cancelled = /^\/calls\/([^/]+)\/cancel$/.exec(path ?? '')?.[1];
    const known = [...made.values()].find((call) => call.id === cancelled);
    if (known !== undefined && request.method === 'POST') {
      return envelope({ call: { ...known, status: 'ENDED', endReason: 'CANCELLED' } });
    }
    if (path !== '/calls' || request.method !== 'POST') return json(500, { message: 'no route' });
    const key = (service.bodyOf(request) as { idempotencyKey: string }).idempotencyKey;
    keys.push(key);
    const placed = personCall({
      id: `call-${String(made.size + 1)}`,
      viewer: { role: 'CALLER', actions: ['CANCEL'] },
    });
    if (kind !== '4xx') made.set(key, placed);
    return failedReply(kind);
  });
  await signIn();
  const h = harness({ window: true });
  h.startCall.mockImplementation(endpoints.startCall);
  h.ports.sendCallAction = endpoints.sendCallAction;
  h.ports.getCall = endpoints.getCall;
  h.ports.listCalls = () => endpoints.listCalls();
  const s = personCallSession(h);
  const first = s.startOutgoing(CALL_REQUEST);
  await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
  await first;
  expect(s.state.phase).toBe('error');
  // The window manager's close: held while a call the start may have made is cancelled.
  if (s.handleCloseRequest()) await until(() => h.finished > 0);
  disposeSessions();
  return { retryKey: keyOf(keys), deleted: callEndedIn(service), made: made.size };
}

/** The group's running call as the service gives it, the viewer in it once however often asked. */
function groupCallJson(id: string, participants: readonly string[]) {
  return {
    id,
    conversationId: 'c-oila',
    kind: 'AUDIO',
    status: 'ACTIVE',
    startedBy: userSummaryJson(),
    startedAt: NOW,
    endedAt: null,
    activeCount: participants.length,
    participants: participants.map((identity) => ({ identity, handRaisedAt: null })),
  };
}

/** A group call started, then started again from the conversation while its failure shows. */
async function groupCallSender(kind: Failure): Promise<SentOutcome> {
  let made = 0;
  let running: { id: string; participants: Set<string> } | null = null;
  const starts: string[] = [];
  const service = installFakeService((request) => {
    if (request.path !== '/calls/group/conversations/c-oila' || request.method !== 'POST') {
      return json(500, { message: 'no route' });
    }
    starts.push(typeof request.body === 'string' ? request.body : '');
    const refused = starts.length === 1 && kind === '4xx';
    if (!refused) {
      if (running === null) {
        made += 1;
        running = { id: `gc-${String(made)}`, participants: new Set() };
      }
      running.participants.add(VIEWER.id);
    }
    if (starts.length === 1 || running === null) return failedReply(kind);
    return envelope({
      call: groupCallJson(running.id, [...running.participants]),
      media: CALL_GRANT,
    });
  });
  await signIn();
  const page = holdPage();
  const media = harness().ports;
  const session = new GroupCallSession(
    {
      startGroupCall: endpoints.startGroupCall,
      joinGroupCall: endpoints.joinGroupCall,
      findGroupCall: endpoints.getConversationGroupCall,
      viewerId: () => VIEWER.id,
      sendGroupCallAction: endpoints.sendGroupCallAction,
      setGroupCallHandRaised: endpoints.setGroupCallHandRaised,
      loadMedia: () => media.loadMedia(),
      notifyCue: () => undefined,
      invalidateGroupCall: () => undefined,
      hold: groupCallHold(page.storage, page.report),
      onFinished: null,
      errorMessage: (failure) => (failure instanceof Error ? failure.message : String(failure)),
      statusOf: () => null,
    },
    INITIAL_CALL_MEDIA_SNAPSHOT,
  );
  const request = {
    action: 'start' as const,
    conversationId: 'c-oila',
    name: 'Oila',
    kind: 'AUDIO' as const,
    token: 't-1',
  };
  session.takeRequest(request);
  const first = session.join();
  await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
  await first;
  expect(session.snapshot()).toMatchObject({ call: null, lobby: null });
  expect(session.snapshot().error).not.toBeNull();
  session.takeRequest({ ...request, token: 't-2' });
  await session.join();
  expect(session.snapshot().call?.participants).toEqual([
    { identity: VIEWER.id, handRaisedAt: null },
  ]);
  session.dispose();
  return {
    retryKey: starts.length === 2 && starts[0] === starts[1] ? 'none' : 'new',
    deleted: callEndedIn(service),
    made,
  };
}

const CALLER: Caller = {
  id: 'u2',
  displayName: 'Olim',
  username: null,
  phone: '998901112233',
  avatarUrl: null,
  orderCount: 0,
  recentOrders: [],
  locations: [],
};

const ORDER_FIELDS: OrderFields = {
  vehicleClass: 'ECONOMY',
  passengers: '1',
  parcelSize: 'SMALL',
  parcelDescription: '',
  sender: { name: '', phone: '' },
  recipientName: 'Kamola',
  recipientPhone: '+998907654321',
};

/** "Buyurtma yaratish" pressed again for the same order, with the nonce the console's draft keeps. */
function orderSender(kind: DispatchKind) {
  return async (failure: Failure): Promise<SentOutcome> => {
    const path = kind === 'taxi' ? '/operations/taxi/trips' : '/operations/delivery/orders';
    const record = kind === 'taxi' ? taxiTripJson() : deliveryOrderJson();
    const made = new Map<string, unknown>();
    const keys: string[] = [];
    const service = installFakeService((request) => {
      if (request.path !== path || request.method !== 'POST') {
        return json(500, { message: 'no route' });
      }
      const key = (service.bodyOf(request) as { clientNonce: string }).clientNonce;
      keys.push(key);
      const known = made.get(key);
      if (known !== undefined) return envelope(known, 201);
      if (keys.length === 1) {
        if (failure !== '4xx') made.set(key, record);
        return failedReply(failure);
      }
      made.set(key, record);
      return envelope(record, 201);
    });
    await signIn();
    const { result, unmount } = renderHook(() =>
      useDispatchDraft(() => Promise.reject(new Error('not picked on a map'))),
    );
    const points = {
      pickup: { lat: 41.2995, lng: 69.2401, address: 'Amir Temur xiyoboni' },
      dropoff: { lat: 41.2919, lng: 69.2867, address: 'Chorsu bozori' },
    };
    await sendTwice(() =>
      createDispatchOrder(kind, CALLER, points, ORDER_FIELDS, result.current.attempts),
    );
    unmount();
    return { retryKey: keyOf(keys), deleted: deletedIn(service), made: made.size };
  };
}

/** What the service makes of an order's body, as it answers it. */
function orderRecord(kind: DispatchKind, code: string, body: Record<string, unknown>) {
  const point = (at: unknown) => (at === undefined ? null : { note: null, ...(at as object) });
  const route = {
    pickup: point(body.pickup),
    dropoff: point(body.dropoff),
    distanceM: 0,
    durationS: 0,
  };
  const detail = { events: [], reviews: [], issues: [] };
  if (kind === 'taxi') {
    return {
      ...taxiTripJson(),
      ...detail,
      offers: [],
      id: code.toLowerCase(),
      code,
      vehicleClass: body.vehicleClass,
      passengerCount: body.passengerCount ?? 1,
      route,
    };
  }
  const record = deliveryOrderJson();
  return {
    ...record,
    ...detail,
    food: null,
    id: code.toLowerCase(),
    code,
    route,
    parcel: {
      ...(record.parcel as object),
      size: body.parcelSize,
      description: body.parcelDescription ?? null,
      sender: { name: body.senderName, phone: body.senderPhone },
      recipient: { name: body.recipientName, phone: body.recipientPhone },
    },
  };
}

/**
 * An order whose first "Buyurtma yaratish" failed, with a field corrected (one more passenger, the
 * recipient's full name) and pressed again. The service keeps one order per nonce and answers a
 * known nonce with the order it made, whatever the body.
 */
function correctedOrderSender(kind: DispatchKind) {
  return async (failure: Failure): Promise<SentOutcome> => {
    const path = kind === 'taxi' ? '/operations/taxi/trips' : '/operations/delivery/orders';
    const made = new Map<
      string,
      { code: string; version: string; body: Record<string, unknown> }
    >();
    const keys: string[] = [];
    const service = installFakeService((request) => {
      if (request.path !== path || request.method !== 'POST') {
        return json(500, { message: 'no route' });
      }
      const body = service.bodyOf(request) as Record<string, unknown> & { clientNonce: string };
      keys.push(body.clientNonce);
      const known = made.get(body.clientNonce);
      const version = keys.length === 1 ? 'the first version' : 'the correction';
      const code = `T-${String(made.size + 1)}`;
      if (known !== undefined) return envelope(orderRecord(kind, known.code, known.body), 201);
      if (keys.length === 1 && failure === '4xx') return failedReply(failure);
      made.set(body.clientNonce, { code, version, body });
      if (keys.length === 1) return failedReply(failure);
      return envelope(orderRecord(kind, code, body), 201);
    });
    await signIn();
    const { result, unmount } = renderHook(() =>
      useDispatchDraft(() => Promise.reject(new Error('not picked on a map'))),
    );
    const points = {
      pickup: { lat: 41.2995, lng: 69.2401, address: 'Amir Temur xiyoboni' },
      dropoff: { lat: 41.2919, lng: 69.2867, address: 'Chorsu bozori' },
    };
    const corrected: OrderFields = {
      ...ORDER_FIELDS,
      passengers: '2',
      recipientName: 'Kamola Aliyeva',
    };
    const first = createDispatchOrder(kind, CALLER, points, ORDER_FIELDS, result.current.attempts);
    const firstDone = first.catch(() => undefined);
    await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
    await firstDone;
    const says = await createDispatchOrder(
      kind,
      CALLER,
      points,
      corrected,
      result.current.attempts,
    ).then(
      (record) => {
        const version = [...made.values()].find((each) => each.code === record.code)?.version;
        return `${record.code} buyurtmasi yaratildi (${version ?? 'unknown'})`;
      },
      (thrown: unknown) =>
        thrown instanceof EarlierOrderPlaced ? earlierOrderPlacedText(thrown.order.code) : 'failed',
    );
    unmount();
    return { retryKey: keyOf(keys), deleted: deletedIn(service), made: made.size, says };
  };
}

const correctedOrderRows: Readonly<Record<Failure, SentOutcome>> = {
  'lost answer': { ...unknownOutcome('same'), says: earlierOrderPlacedText('T-1') },
  'time-out': { ...unknownOutcome('same'), says: earlierOrderPlacedText('T-1') },
  '5xx': { ...unknownOutcome('same'), says: earlierOrderPlacedText('T-1') },
  // Refused: nothing was made, and the correction goes out as an order of its own.
  '4xx': { ...unknownOutcome('new'), says: 'T-1 buyurtmasi yaratildi (the correction)' },
};

// A write with no key (a comment, a forward) is read for before the same content goes out again
// after an unknown outcome, back to the newest item seen before the first attempt, by the
// service's ids and times whatever the client's clock says: found, it shows as sent; not found at
// once, it may still be carried out late, so nothing is sent and the screen says so; not found a
// while later, it is sent; with no answer to the look-up, nothing is sent blindly and the content
// stays. A 4xx needs no look-up.
function afterUnknown(
  landing: Landing,
  texts: { readonly notSettled: string; readonly lookupFailed: string },
): SentOutcome {
  const row = { deleted: 'nothing' as const, made: 1 };
  switch (landing) {
    case 'landed':
      return {
        ...row,
        retryKey: 'not sent again',
        lookUp: 'found it',
        says: SHOWN_AS_SENT,
        after: 'shown as sent',
      };
    case 'landed late':
      return {
        ...row,
        retryKey: 'not sent again',
        lookUp: 'not found, then found it',
        says: texts.notSettled,
        after: 'shown as sent',
      };
    case 'not landed':
      return {
        ...row,
        retryKey: 'none',
        lookUp: 'not found, then not found',
        says: texts.notSettled,
        after: 'shown as sent',
      };
    case 'look-up fails':
      return {
        ...row,
        retryKey: 'not sent again',
        lookUp: 'failed, then failed',
        says: texts.lookupFailed,
        after: 'kept to send again',
      };
  }
}

const AFTER_REFUSAL: SentOutcome = {
  retryKey: 'none',
  deleted: 'nothing',
  made: 1,
  lookUp: 'none',
  says: SHOWN_AS_SENT,
  after: 'shown as sent',
};

const COMMENT_TEXTS = {
  notSettled: COMMENT_NOT_SETTLED_TEXT,
  lookupFailed: COMMENT_LOOKUP_FAILED_TEXT,
};
const FORWARD_TEXTS = {
  notSettled: FORWARD_NOT_SETTLED_TEXT,
  lookupFailed: FORWARD_LOOKUP_FAILED_TEXT,
};

function noKeyRows(landing: Landing, texts: typeof COMMENT_TEXTS): Sender['rows'] {
  const unknown = afterUnknown(landing, texts);
  return { 'lost answer': unknown, 'time-out': unknown, '5xx': unknown, '4xx': AFTER_REFUSAL };
}

/**
 * A sender of a write with no key, once for each way its look-up may find the earlier attempt and
 * each setting of the client's clock.
 */
function noKeySenders(
  name: string,
  texts: typeof COMMENT_TEXTS,
  run: (landing: Landing, clock: Clock) => Sender['run'],
): Record<string, Sender> {
  const landings: readonly Landing[] = ['landed', 'landed late', 'not landed', 'look-up fails'];
  const clocks: readonly Clock[] = ['right', '5 min ahead', '5 min behind'];
  return Object.fromEntries(
    landings.flatMap((landing) =>
      clocks.map((clock) => [
        `${name}, ${landing}, the client's clock ${clock}`,
        { run: run(landing, clock), rows: noKeyRows(landing, texts) },
      ]),
    ),
  );
}

// Each sender of a write with content, with its row for each failure. Senders made elsewhere join
// here with their own rows: call starts (one-to-one, group).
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
  'post, corrected and published again': {
    run: correctedPostSender,
    rows: {
      'lost answer': {
        ...unknownOutcome('same'),
        says: 'the first version "Bahor keldi" was published; the correction is kept',
      },
      'time-out': {
        ...unknownOutcome('same'),
        says: 'the first version "Bahor keldi" was published; the correction is kept',
      },
      '5xx': {
        ...unknownOutcome('same'),
        says: 'the first version "Bahor keldi" was published; the correction is kept',
      },
      '4xx': { ...unknownOutcome('new'), says: 'published "Bahor keldi!"' },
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
  // One send per press: the first, carried out unless refused, and the one after the failure.
  'poll vote': {
    run: pollVoteSender,
    rows: {
      'lost answer': { ...unknownOutcome('none'), carriedOut: 2 },
      'time-out': { ...unknownOutcome('none'), carriedOut: 2 },
      '5xx': { ...unknownOutcome('none'), carriedOut: 2 },
      '4xx': { ...unknownOutcome('none'), carriedOut: 1 },
    },
  },
  ...noKeySenders('comment', COMMENT_TEXTS, commentSender),
  ...noKeySenders('forward', FORWARD_TEXTS, (landing, clock) =>
    forwardSender('a conversation', landing, clock),
  ),
  'forward, refused by an answer that lists the target as failed': {
    run: forwardSender('a conversation', 'landed', 'right', 'the target failed'),
    rows: noKeyRows('landed', FORWARD_TEXTS),
  },
  ...noKeySenders('"Saqlanganlarga qo\'shish"', FORWARD_TEXTS, (landing, clock) =>
    forwardSender('Saved messages', landing, clock),
  ),
  // A share carries no key and nothing the service keeps says who shared: after an unknown outcome
  // the press only copies, and says the earlier share may have been counted.
  'post share, "Ulashish" again': {
    run: shareSender,
    rows: {
      'lost answer': { ...unknownOutcome('not sent again'), says: SHARE_TEXTS.unsettledCopied },
      'time-out': { ...unknownOutcome('not sent again'), says: SHARE_TEXTS.unsettledCopied },
      '5xx': { ...unknownOutcome('not sent again'), says: SHARE_TEXTS.unsettledCopied },
      '4xx': { ...unknownOutcome('none'), says: SHARE_TEXTS.copied },
    },
  },
  'dispatcher order, taxi': {
    run: orderSender('taxi'),
    rows: {
      'lost answer': unknownOutcome('same'),
      'time-out': unknownOutcome('same'),
      '5xx': unknownOutcome('same'),
      '4xx': unknownOutcome('same'),
    },
  },
  'dispatcher order, delivery': {
    run: orderSender('delivery'),
    rows: {
      'lost answer': unknownOutcome('same'),
      'time-out': unknownOutcome('same'),
      '5xx': unknownOutcome('same'),
      '4xx': unknownOutcome('same'),
    },
  },
  'dispatcher order, taxi, corrected and pressed again': {
    run: correctedOrderSender('taxi'),
    rows: correctedOrderRows,
  },
  'dispatcher order, delivery, corrected and pressed again': {
    run: correctedOrderSender('delivery'),
    rows: correctedOrderRows,
  },
  // A call made may already ring the callee: no cancel goes out on a guess, and the retry gets
  // that call back.
  'one-to-one call start, "Qayta urinish"': {
    run: personCallSender,
    rows: {
      'lost answer': unknownOutcome('same'),
      'time-out': unknownOutcome('same'),
      '5xx': unknownOutcome('same'),
      '4xx': unknownOutcome('new'),
    },
  },
  // Closed by the window manager on its error screen, the window does what "Yopish" does: a call
  // the start may have made is looked up and cancelled, never sent again.
  'one-to-one call start, its window closed on the error screen': {
    run: personCallClosedSender,
    rows: {
      'lost answer': { retryKey: 'not sent again', deleted: 'the call', made: 1 },
      'time-out': { retryKey: 'not sent again', deleted: 'the call', made: 1 },
      '5xx': { retryKey: 'not sent again', deleted: 'the call', made: 1 },
      '4xx': { retryKey: 'not sent again', deleted: 'nothing', made: 0 },
    },
  },
  // The group start carries no key: started again, the same start goes out and the service
  // answers it with the call it already runs, the viewer in it once.
  'group call start, started again': {
    run: groupCallSender,
    rows: {
      'lost answer': unknownOutcome('none'),
      'time-out': unknownOutcome('none'),
      '5xx': unknownOutcome('none'),
      '4xx': unknownOutcome('none'),
    },
  },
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
    return failedReply(kind);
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

const VIEWER = { id: 'u1' } as Viewer;
const signedOut = sessionStore.getState();

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(NOW));
  sessionStore.setState({ viewer: VIEWER });
});

afterEach(() => {
  sessionStore.setState(signedOut, true);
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

// ---- Creations the service takes no key for ----------------------------------------------------
// The list the item joins is marked (by the service's ids and times) before the first attempt;
// after an unknown outcome the same content is looked for there before it goes out again. Found,
// it is what the screen shows; an empty look soon after the failure proves nothing (the write may
// still land), so nothing is sent and the screen says so. The client's clock plays no part.

type CreationFailure = Failure | 'time-out, carried out late';
const CREATION_FAILURES: readonly CreationFailure[] = [...FAILURES, 'time-out, carried out late'];

/** What pressing again after a failure came to. */
interface CreationOutcome {
  /** Items the service holds in the end. */
  readonly made: number;
  /** Creation requests sent, the first attempt included. */
  readonly sent: number;
  readonly deleted: 'nothing';
  /** What the screen says after each press following the failure. */
  readonly screen: readonly string[];
}

const GROUP_TITLE = 'Bahor safari';
const OPENED = `"${GROUP_TITLE}" ochildi`;

/** The service's group, made at its own time `at`. */
function groupJson(id: string, at: string) {
  return { ...conversation({ id }), title: GROUP_TITLE, createdAt: at, updatedAt: at };
}

/** One sender's creation against a fake service holding the list the item joins. */
interface CreationCase {
  /** Whether the request is the creation. */
  readonly creates: (request: SentRequest) => boolean;
  /** Whether the request reads the list the item joins. */
  readonly lists: (request: SentRequest) => boolean;
  /** The `n`-th item the service makes, at its own time `at`. */
  readonly made: (n: number, at: string) => unknown;
  /** Items of the same content the list held before, made earlier. */
  readonly older: readonly unknown[];
  /** The list's answer, its items newest first. */
  readonly listed: (items: readonly unknown[]) => FakeReply;
  /** Presses the sender's button once; gives what the screen says. */
  readonly press: () => Promise<string>;
}

/**
 * The sender's creation after a failure of `kind`, pressed again, with the client's clock `skewMs`
 * off the service's. The list already holds an older item of the same content, made before.
 */
function creationRun(skewMs: number, setUp: () => CreationCase) {
  return async (kind: CreationFailure): Promise<CreationOutcome> => {
    vi.setSystemTime(new Date(Date.parse(NOW) + skewMs));
    const sender = setUp();
    const made: unknown[] = [];
    let posts = 0;
    const late: { land: (() => void) | null } = { land: null };
    installFakeService((request) => {
      if (sender.creates(request)) {
        posts += 1;
        const item = sender.made(posts, NOW);
        if (posts > 1) {
          made.push(item);
          return envelope(item, 201);
        }
        if (kind === 'time-out, carried out late') {
          late.land = () => made.push(item);
          return pending();
        }
        if (kind !== '4xx') made.push(item);
        return failedReply(kind);
      }
      if (sender.lists(request)) return sender.listed([...made].reverse().concat(sender.older));
      return json(500, { message: 'no route' });
    });
    await signIn();
    const first = sender.press();
    await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
    await first;
    const screen = [await sender.press()];
    if (late.land !== null) {
      // The service finishes the first attempt after the look; pressed again once a late write
      // would have landed, the look finds it.
      late.land();
      await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS);
      screen.push(await sender.press());
    }
    return { made: made.length, sent: posts, deleted: 'nothing', screen };
  };
}

/** What the screen says of a press: the sender's own text for its item, else the failure's. */
function shownAs<T>(made: Promise<T>, shown: (item: T) => string): Promise<string> {
  return made.then(shown, (failure: unknown) => errorMessage(failure));
}

/** "Guruh yaratish". */
function groupCreation(skewMs: number) {
  return creationRun(skewMs, () => {
    const body = { type: 'GROUP' as const, title: GROUP_TITLE, memberIds: [] };
    return {
      creates: (request) => request.path === '/chat/conversations' && request.method === 'POST',
      lists: (request) =>
        request.path.startsWith('/chat/conversations?') && request.method === 'GET',
      made: (n, at) => groupJson(`g${String(n)}`, at),
      older: [groupJson('g-old', '2024-02-29T09:00:00Z')],
      listed: (items) => envelope({ items, nextCursor: null, hasMore: false }),
      press: () =>
        shownAs(createConversationOnce(body), (group) =>
          group.title === GROUP_TITLE ? OPENED : 'another conversation',
        ),
    };
  });
}

const BUSINESS_NAME = 'Yunusobod Barber';
const BUSINESS_SHOWN = `"${BUSINESS_NAME}" ochildi`;

/** "Biznesni yaratish". */
function businessCreation(skewMs: number) {
  return creationRun(skewMs, () => {
    const body = { name: BUSINESS_NAME, categoryId: 'cat-barber' };
    const business = (id: string, at: string) =>
      managedBusinessJson({ id, name: BUSINESS_NAME, createdAt: at, updatedAt: at });
    return {
      creates: (request) => request.path === '/businesses' && request.method === 'POST',
      lists: (request) => request.path === '/businesses/mine' && request.method === 'GET',
      made: (n, at) => business(`b${String(n)}`, at),
      older: [business('b-old', '2024-02-29T09:00:00Z')],
      listed: (items) => envelope(items),
      press: () =>
        shownAs(createBusinessOnce(body), (made) =>
          made.id === 'b-old' ? 'the older business' : BUSINESS_SHOWN,
        ),
    };
  });
}

/**
 * The rows of a sender whose made item the screen shows as `shown`; as `found` when the look
 * found it (a sender that asks before making a second one says so there).
 */
function creationRows(
  shown: string,
  found = shown,
): Readonly<Record<CreationFailure, CreationOutcome>> {
  const byTheFirst: CreationOutcome = { made: 1, sent: 1, deleted: 'nothing', screen: [found] };
  return {
    'lost answer': byTheFirst,
    'time-out': byTheFirst,
    '5xx': byTheFirst,
    // Refused: nothing was made, so the same content goes out again.
    '4xx': { made: 1, sent: 2, deleted: 'nothing', screen: [shown] },
    'time-out, carried out late': {
      made: 1,
      sent: 1,
      deleted: 'nothing',
      screen: [CREATION_UNSURE_TEXT, found],
    },
  };
}

/**
 * A case's own business, where `records` are made and the manage view lists them: services and
 * the team differ only in the records' path and shape.
 */
function managedRoutes(records: 'services' | 'staff') {
  const businessId = `b-${String(++creationBusinesses)}`;
  return {
    businessId,
    creates: (request: SentRequest) =>
      request.path === `/businesses/${businessId}/${records}` && request.method === 'POST',
    lists: (request: SentRequest) => request.path === `/businesses/${businessId}/manage`,
  };
}

const SERVICE_NAME = 'Soqol olish';
const SERVICE_SHOWN = `"${SERVICE_NAME}" qo'shildi`;

/** A service of the business; services carry no creation time. */
function serviceJson(id: string) {
  return {
    id,
    name: SERVICE_NAME,
    description: '',
    durationMin: 30,
    bufferMin: 0,
    price: { type: 'FIXED', tiyin: 5_000_000, currency: 'UZS' },
    order: 0,
    isActive: true,
  };
}

/** "Qo'shish" in "Yangi xizmat". */
function serviceCreation(skewMs: number) {
  return creationRun(skewMs, () => {
    const input = { name: SERVICE_NAME, description: '', durationMin: 30, priceTiyin: 5_000_000 };
    const { businessId, ...routes } = managedRoutes('services');
    return {
      ...routes,
      made: (n) => serviceJson(`s${String(n)}`),
      // The same service, made before and deleted since, is a different record.
      older: [serviceJson('s-old')],
      listed: (items) => envelope(managedBusinessJson({ id: businessId, services: items })),
      press: () =>
        shownAs(createServiceOnce(businessId, input), (made) =>
          made.id === 's-old' ? 'the older service' : SERVICE_SHOWN,
        ),
    };
  });
}

const STAFF_NAME = 'Aziz Karimov';
const STAFF_SHOWN = `"${STAFF_NAME}" qo'shildi`;
const STAFF_FOUND = `${STAFF_AGAIN_TEXTS.question(STAFF_NAME)} ${STAFF_AGAIN_TEXTS.enough}: ${STAFF_SHOWN}`;

function staffJson(id: string) {
  return {
    id,
    displayName: STAFF_NAME,
    title: 'Barber',
    avatarUrl: null,
    isBookable: true,
    isActive: true,
    order: 0,
    hasAccount: false,
    serviceIds: [],
  };
}

/** "Qo'shish" in "Yangi jamoa a'zosi"; asked whether a second one is wanted, the answer is no. */
function staffCreation(skewMs: number) {
  return creationRun(skewMs, () => {
    const input = { displayName: STAFF_NAME, title: 'Barber', isBookable: true, serviceIds: [] };
    const { businessId, ...routes } = managedRoutes('staff');
    return {
      ...routes,
      made: (n) => staffJson(`st${String(n)}`),
      // Another person of the same name, on the team before.
      older: [staffJson('st-old')],
      listed: (items) => envelope(managedBusinessJson({ id: businessId, staff: items })),
      press: async () => {
        let asked = '';
        const shown = await shownAs(
          createStaffMemberOnce(businessId, input, (landed) => {
            asked = `${STAFF_AGAIN_TEXTS.question(landed.displayName)} ${STAFF_AGAIN_TEXTS.enough}: `;
            return Promise.resolve(false);
          }),
          (made) => (made.id === 'st-old' ? 'the person already there' : STAFF_SHOWN),
        );
        return asked + shown;
      },
    };
  });
}

const DISH_NAME = 'Qozon kabob';
const DISH_SHOWN = `"${DISH_NAME}" menyuga qo'shildi`;

/** "Menyuga qo'shish" in "Yangi taom". */
function dishCreation(skewMs: number) {
  return creationRun(skewMs, () => {
    const venueId = `v-${String(++creationBusinesses)}`;
    const dish = (id: string, at: string) =>
      menuItemJson({ id, name: DISH_NAME, section: null, priceTiyin: 6_500_000, createdAt: at });
    return {
      creates: (request) =>
        request.path === `/food/venues/${venueId}/menu` && request.method === 'POST',
      lists: (request) =>
        request.path.startsWith(`/food/venues/${venueId}/menu?`) && request.method === 'GET',
      made: (n, at) => dish(`d${String(n)}`, at),
      older: [dish('d-old', '2024-02-29T09:00:00Z')],
      listed: (items) => envelope({ sections: [], items }),
      press: () =>
        shownAs(createDishOnce(venueId, { name: DISH_NAME, priceSom: 65_000 }), (made) =>
          made.id === 'd-old' ? 'the older dish' : DISH_SHOWN,
        ),
    };
  });
}

const PLACE_NAME = 'Chorsu darvozasi';
const PLACE_SHOWN = `${PLACE_NAME} tezkor joylarga saqlandi`;

/** "Saqlash" of a dispatcher's place; each case its own address. */
function placeCreation(skewMs: number) {
  return creationRun(skewMs, () => {
    const address = `Chorsu, ${String(++creationBusinesses)}-kirish`;
    const place = (id: string, at: string) => ({
      id,
      name: PLACE_NAME,
      address,
      lat: 41.3262,
      lng: 69.2348,
      placeId: null,
      useCount: 0,
      lastUsedAt: null,
      createdAt: at,
      updatedAt: at,
    });
    return {
      creates: (request) =>
        request.path === '/operations/dispatcher/places' && request.method === 'POST',
      lists: (request) =>
        request.path.startsWith('/operations/dispatcher/places?') && request.method === 'GET',
      made: (n, at) => place(`pl${String(n)}`, at),
      older: [place('pl-old', '2024-02-29T09:00:00Z')],
      listed: (items) => envelope(items),
      press: () =>
        shownAs(
          createPlaceOnce({ name: PLACE_NAME, point: { lat: 41.3262, lng: 69.2348, address } }),
          (made) => (made.id === 'pl-old' ? 'the older place' : PLACE_SHOWN),
        ),
    };
  });
}

const CUSTOMER = 'Sherzod Mahmudov';
const BOOKED_SHOWN = `${CUSTOMER} qabulga yozildi`;
const QUEUED_SHOWN = `${CUSTOMER} N7 navbatga qo'shildi`;
const BOOKED_AT = '2026-03-02T05:00:00.000Z';

/**
 * "Qabulni yaratish" (`queue` false) or "Navbatga qo'shish" (true) at the desk. The day already
 * holds an earlier booking of the same customer.
 */
function bookingCreation(queue: boolean) {
  return (skewMs: number) =>
    creationRun(skewMs, () => {
      const businessId = `b-${String(++creationBusinesses)}`;
      const input = { customerName: CUSTOMER, customerPhone: '998901234001', serviceId: 's-1' };
      const booking = (id: string, at: string) =>
        appointmentJson({
          id,
          kind: queue ? 'QUEUE' : 'APPOINTMENT',
          business: { ...(appointmentJson().business as object), id: businessId },
          queue: queue ? { date: '2026-03-02', number: 7, ahead: 0, nowServing: null } : null,
          createdAt: at,
          updatedAt: at,
        });
      return {
        creates: (request) =>
          request.path === `/businesses/${businessId}/${queue ? 'queue' : 'appointments'}` &&
          request.method === 'POST',
        lists: (request) =>
          request.path.startsWith('/appointments?') && request.path.includes(businessId),
        made: (n, at) => booking(`ap${String(n)}`, at),
        older: [booking('ap-old', '2024-02-29T09:00:00Z')],
        listed: (items) => envelope({ items, nextCursor: null, hasMore: false }),
        press: () =>
          shownAs(
            queue
              ? createQueueTicketOnce(businessId, '2026-03-02', input)
              : createAppointmentOnce(businessId, '2026-03-02', { ...input, startsAt: BOOKED_AT }),
            (made) => {
              if (made.id === 'ap-old') return 'the earlier booking';
              return queue ? QUEUED_SHOWN : BOOKED_SHOWN;
            },
          ),
      };
    });
}

const CAMPAIGN_SHOWN = 'Reklama saqlandi';
const BANNER_SHOWN = 'Banner saqlandi';

/** "Saqlash" of a new ad campaign (`banner` false) or promo banner (true) in the admin. */
function adCreation(banner: boolean) {
  return (skewMs: number) =>
    creationRun(skewMs, () => {
      // Each case its own uploaded picture, so no wrapper's memory reaches the next.
      const mediaId = `m-ad-${String(++creationBusinesses)}`;
      const path = banner ? '/ads/admin/banners' : '/ads/admin/campaigns';
      const item = (id: string) =>
        banner ? bannerJson({ id, mediaId }) : campaignJson({ id, mediaId });
      const campaign = {
        ...(campaignJson() as unknown as CampaignInput),
        mediaId,
        surface: 'STORY' as const,
      };
      const promo = {
        ...(bannerJson() as unknown as BannerInput),
        mediaId,
        placement: 'MARKET_HOME' as const,
      };
      return {
        creates: (request) => request.path === path && request.method === 'POST',
        lists: (request) => request.path === path && request.method === 'GET',
        made: (n) => item(`ad${String(n)}`),
        older: [item('ad-old')],
        listed: (items) => envelope({ items }),
        press: () =>
          shownAs<{ id: string }>(
            banner ? createBannerOnce(promo) : createCampaignOnce(campaign),
            (made) => {
              if (made.id === 'ad-old') return 'the older one';
              return banner ? BANNER_SHOWN : CAMPAIGN_SHOWN;
            },
          ),
      };
    });
}

/** Each case's own business, so no wrapper's memory of an attempt reaches the next. */
let creationBusinesses = 0;

type CreationRun = (kind: CreationFailure) => Promise<CreationOutcome>;

/** Each sender with the clock right, 5 minutes ahead and 5 minutes behind the service's. */
function withClocks(
  name: string,
  run: (skewMs: number) => CreationRun,
  shown: string,
  found = shown,
) {
  return [
    [name, run(0), shown, found],
    [`${name}, the client's clock 5 minutes ahead`, run(5 * 60_000), shown, found],
    [`${name}, the client's clock 5 minutes behind`, run(-5 * 60_000), shown, found],
  ] as const;
}

const CREATIONS = [
  ...withClocks('group, "Guruh yaratish"', groupCreation, OPENED),
  ...withClocks('business, "Biznesni yaratish"', businessCreation, BUSINESS_SHOWN),
  ...withClocks('business service, "Yangi xizmat"', serviceCreation, SERVICE_SHOWN),
  ...withClocks(
    'staff member, "Yangi jamoa a\'zosi", the owner asked before a second of that name',
    staffCreation,
    STAFF_SHOWN,
    STAFF_FOUND,
  ),
  ...withClocks('dish, "Yangi taom"', dishCreation, DISH_SHOWN),
  ...withClocks('dispatcher place, "Saqlash"', placeCreation, PLACE_SHOWN),
  ...withClocks('booking, "Qabulni yaratish"', bookingCreation(false), BOOKED_SHOWN),
  ...withClocks('ad campaign, "Yangi reklama"', adCreation(false), CAMPAIGN_SHOWN),
  ...withClocks('banner, "Yangi banner"', adCreation(true), BANNER_SHOWN),
  ...withClocks('queue ticket, "Navbatga qo\'shish"', bookingCreation(true), QUEUED_SHOWN),
];

describe('a creation with no key whose answer never came, by sender', () => {
  const rows = CREATIONS.flatMap(([name, run, shown, found]) =>
    CREATION_FAILURES.map((failure) => [name, failure, run, shown, found] as const),
  );
  it.each(rows)('%s after a %s', async (_name, failure, run, shown, found) => {
    expect(await run(failure)).toEqual(creationRows(shown, found)[failure]);
  });
});
