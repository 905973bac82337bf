// Sending messages in the stand-in as the service does: one message per (sender, clientNonce),
// so a replay answers the first message, creates nothing and tells nobody again; replies, media
// and formats kept. Faults a send can meet after its commit (the connection dropped, an answer
// that breaks the schema, an answer held until the page is gone) are armed from /__control;
// faults before the commit are scripts.
// In the demo, the DM partner types and answers.

import { failure, ok, type Reply } from './reply';
import type { ApiContext, Route } from './route';
import type { ControlContext } from './control-context';
import type { MessageRecord, World } from './world';

const NOT_FOUND = failure(404, 'Topilmadi', 'NOT_FOUND');
const DEMO_PARTNER = 'u-dilnoza';
const DEMO_DM = 'c-dilnoza';
const DEMO_TYPING_AFTER_MS = 900;
const DEMO_REPLY_AFTER_MS = 3200;
const DEMO_REPLIES = [
  'Xo‘p, tushundim 👍',
  'Rahmat! Kechqurun gaplashamiz.',
  'Ha, albatta. Ertaga soat 10 da uchrashamiz.',
  'Zo‘r bo‘libdi 😊',
];

/** What a send meets after the message is stored. */
export type AfterCommitFault = 'drop' | 'broken-schema' | 'hold';
const AFTER_COMMIT_FAULTS: readonly AfterCommitFault[] = ['drop', 'broken-schema', 'hold'];
// A held answer: long enough for the page to be gone before it, then the connection is dropped so
// nothing waits on it for ever.
const HOLD_MS = 10_000;

interface ComposerBook {
  /** Armed faults, first one next. */
  faults: AfterCommitFault[];
  /** Messages created by sends, keyed by sender and nonce. */
  readonly byNonce: Map<string, string>;
  /** The "message.new" events told per message id (for the no-second-event check). */
  readonly announced: Map<string, number>;
  repliesGiven: number;
}

const books = new WeakMap<World, ComposerBook>();

function bookOf(world: World): ComposerBook {
  let book = books.get(world);
  if (!book) {
    book = { faults: [], byNonce: new Map(), announced: new Map(), repliesGiven: 0 };
    books.set(world, book);
  }
  return book;
}

let demo = false;

export function setComposerDemo(on: boolean): void {
  demo = on;
}

function field(body: unknown, name: string): unknown {
  return typeof body === 'object' && body !== null
    ? (body as Record<string, unknown>)[name]
    : undefined;
}

function optionalText(body: unknown, name: string): string | null {
  const value = field(body, name);
  return typeof value === 'string' && value !== '' ? value : null;
}

function announce(context: ApiContext, message: MessageRecord, memberIds: readonly string[]): void {
  const book = bookOf(context.world);
  book.announced.set(message.id, (book.announced.get(message.id) ?? 0) + 1);
  for (const memberId of memberIds) {
    context.emit(
      'message.new',
      {
        conversationId: message.conversationId,
        message: context.world.messageJson(message, memberId),
      },
      memberId,
    );
  }
}

function replyPreview(world: World, replyToId: string | null, viewerId: string) {
  if (replyToId === null) return null;
  const target = world.messages.find((message) => message.id === replyToId);
  if (!target) return null;
  return {
    id: target.id,
    seq: String(target.seq),
    body: target.body,
    isDeleted: false,
    sender: world.summary(target.senderId, viewerId),
  };
}

function demoAnswer(context: ApiContext, conversationId: string): void {
  if (!demo || conversationId !== DEMO_DM) return;
  const { world, emit } = context;
  setTimeout(() => {
    emit(
      'typing',
      {
        conversationId,
        userId: DEMO_PARTNER,
        displayName: world.summary(DEMO_PARTNER).displayName,
        expiresInMs: 4000,
      },
      context.viewerId,
    );
  }, DEMO_TYPING_AFTER_MS);
  setTimeout(() => {
    const book = bookOf(world);
    const text = DEMO_REPLIES[book.repliesGiven % DEMO_REPLIES.length] ?? '👍';
    book.repliesGiven += 1;
    const conversation = world.conversations.get(conversationId);
    if (!conversation) return;
    const reply = world.addMessage(conversationId, DEMO_PARTNER, text, null);
    announce(context, reply, conversation.memberIds);
  }, DEMO_REPLY_AFTER_MS);
}

function createMessage(context: ApiContext): Reply | Promise<Reply> {
  const { world, viewerId } = context;
  const conversation = world.conversations.get(context.params.conversationId ?? '');
  if (!conversation?.memberIds.includes(viewerId)) return NOT_FOUND;
  const clientNonce = optionalText(context.body, 'clientNonce');
  if (clientNonce === null) {
    return failure(400, "Xabar noto'g'ri", 'VALIDATION_FAILED', ['clientNonce']);
  }
  const book = bookOf(world);
  const key = `${viewerId}\u0000${clientNonce}`;
  const first = book.byNonce.get(key);
  const replayed = first === undefined ? undefined : world.messages.find((m) => m.id === first);
  if (replayed) return ok(world.messageJson(replayed, viewerId));

  const mediaIds = field(context.body, 'mediaIds');
  const attachments = (Array.isArray(mediaIds) ? mediaIds : [])
    .filter((id): id is string => typeof id === 'string')
    .flatMap((id) => {
      const upload = world.uploads.get(id);
      return upload ? [upload.asset] : [];
    });
  const message = world.addMessage(
    conversation.id,
    viewerId,
    optionalText(context.body, 'body') ?? '',
    clientNonce,
  );
  book.byNonce.set(key, message.id);
  const format = field(context.body, 'format');
  if (typeof format === 'object' && format !== null) {
    message.format = format as MessageRecord['format'];
  }
  const replyTo = replyPreview(world, optionalText(context.body, 'replyToId'), viewerId);
  const threadRootId = optionalText(context.body, 'threadRootId');
  message.cards = {
    ...message.cards,
    ...(attachments.length > 0
      ? {
          attachments,
          stats: { reactions: 0, replies: 0, attachments: attachments.length },
        }
      : {}),
    ...(replyTo ? { replyTo } : {}),
    ...(threadRootId ? { threadRootId } : {}),
  };
  announce(context, message, conversation.memberIds);
  demoAnswer(context, conversation.id);

  const fault = book.faults.shift();
  if (fault === 'drop') return { status: 200, drop: true };
  if (fault === 'broken-schema') return ok({ id: message.id, seq: 'not-a-number' });
  if (fault === 'hold') {
    return new Promise<Reply>((answer) => {
      setTimeout(() => {
        answer({ status: 200, drop: true });
      }, HOLD_MS);
    });
  }
  return ok(world.messageJson(message, viewerId));
}

export const COMPOSER_ROUTES: readonly Route[] = [
  {
    method: 'POST',
    pattern: '/chat/conversations/:conversationId/messages',
    handle: createMessage,
  },
];

export const COMPOSER_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/composer/faults',
    /**
     * {faults: ["drop" | "broken-schema" | "hold", ...]}: what the next sends meet after their
     * commit ("hold": no answer until the connection is dropped a while later).
     */
    handle: ({ stand, input }: ControlContext): Reply => {
      const faults = Array.isArray(input.faults) ? input.faults : [];
      const book = bookOf(stand.world);
      book.faults = faults.filter((fault): fault is AfterCommitFault =>
        AFTER_COMMIT_FAULTS.some((known) => known === fault),
      );
      return ok({ faults: book.faults });
    },
  },
  {
    method: 'GET',
    path: '/composer/messages',
    /** ?conversationId=: the conversation's messages with their nonces and announcements. */
    handle: ({ stand, query }: ControlContext): Reply => {
      const book = bookOf(stand.world);
      const conversationId = query.get('conversationId') ?? '';
      return ok(
        stand.world.messagesOf(conversationId).map((message) => ({
          id: message.id,
          senderId: message.senderId,
          body: message.body,
          clientNonce: message.clientNonce,
          announced: book.announced.get(message.id) ?? 0,
          mediaIds: (message.cards?.attachments ?? []).map((asset) => asset.id),
          replyToId: message.cards?.replyTo?.id ?? null,
        })),
      );
    },
  },
];
