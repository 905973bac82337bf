// Threads, search inside a conversation, share targets and reports in the stand-in. Seeded
// replies live in this book, not among the conversation's messages, so the timeline, the chat
// list's last message and the unread counts stay as the other suites know them; replies the
// composer posts (a message with `threadRootId`) are read from the world and merged in.

import { failure, ok, type Reply } from './reply';
import type { ApiContext, Route } from './route';
import type { ControlContext } from './control-context';
import { VIEWER_ID, type MessageRecord, type World } from './world';

const NOT_FOUND = failure(404, 'Xabar topilmadi', 'NOT_FOUND');
const THREAD_PAGE_SIZE = 50;
const SEARCH_PAGE_SIZE = 20;
const SHARE_TARGET_LIMIT = 30;
const REPORT_NOTE_MAX = 1000;
const REPORT_REASONS = new Set([
  'SPAM',
  'HARASSMENT',
  'HATE_SPEECH',
  'VIOLENCE',
  'ADULT_CONTENT',
  'SCAM_OR_FRAUD',
  'PROHIBITED_ITEM',
  'MISINFORMATION',
  'COPYRIGHT',
  'OTHER',
]);
// Seeded replies number above 2^53, so a client that reads them as numbers pages wrongly.
const REPLY_SEQ_BASE = 9_007_199_254_740_993n;
const MINUTE_MS = 60_000;

interface ReportRecord {
  readonly messageId: string;
  readonly reason: string;
  readonly description: string | null;
}

/** Seeded replies by root id, faults and reports; one per world. */
export class ThreadBook {
  readonly replies = new Map<string, MessageRecord[]>();
  readonly reports: ReportRecord[] = [];
  nextPageFailures = 0;
  /** When above 0: each search page looks through at most this many messages (see searchPage). */
  searchScan = 0;
  private nextSeq = REPLY_SEQ_BASE;

  addReply(world: World, root: MessageRecord, senderId: string, body: string, createdAt: string) {
    const reply: MessageRecord = {
      id: world.newId('m'),
      conversationId: root.conversationId,
      seq: 0,
      senderId,
      body,
      clientNonce: null,
      isPinned: false,
      createdAt,
      cards: { threadRootId: root.id, seq: String(this.nextSeq) },
    };
    this.nextSeq += 1n;
    const list = this.replies.get(root.id) ?? [];
    list.push(reply);
    this.replies.set(root.id, list);
    return reply;
  }
}

const books = new WeakMap<World, ThreadBook>();

export function threadBook(world: World): ThreadBook {
  const existing = books.get(world);
  if (existing) return existing;
  const book = new ThreadBook();
  books.set(world, book);
  return book;
}

function text(body: unknown, name: string): string | undefined {
  const value =
    typeof body === 'object' && body !== null ? (body as Record<string, unknown>)[name] : undefined;
  return typeof value === 'string' ? value : undefined;
}

function visibleMessage(context: ApiContext, messageId: string | undefined) {
  const message = context.world.messages.find((item) => item.id === messageId);
  const conversation = message && context.world.conversations.get(message.conversationId);
  return message && conversation?.memberIds.includes(context.viewerId) ? message : undefined;
}

function seqOf(world: World, message: MessageRecord): bigint {
  return BigInt(world.messageJson(message, VIEWER_ID).seq);
}

/** Every reply to the root, oldest first: the seeded ones and those the composer posted. */
function repliesOf(world: World, root: MessageRecord): MessageRecord[] {
  const seeded = threadBook(world).replies.get(root.id) ?? [];
  const posted = world
    .messagesOf(root.conversationId)
    .filter((message) => message.cards?.threadRootId === root.id);
  return [...seeded, ...posted].sort(
    (a, b) => Date.parse(a.createdAt) - Date.parse(b.createdAt) || a.id.localeCompare(b.id),
  );
}

/** The root's reply count, as the timeline shows it too. */
function countReplies(world: World, root: MessageRecord): number {
  const count = repliesOf(world, root).length;
  const stats = world.messageJson(root, VIEWER_ID).stats;
  root.cards = { ...root.cards, stats: { ...stats, replies: count } };
  return count;
}

function threadPage(context: ApiContext): Reply {
  const { world, query, viewerId } = context;
  const root = visibleMessage(context, context.params.messageId);
  if (!root) return NOT_FOUND;
  const afterSeq = query.get('afterSeq');
  const book = threadBook(world);
  if (afterSeq !== null && book.nextPageFailures > 0) {
    book.nextPageFailures -= 1;
    return failure(429, "So'rovlar juda ko'p, birozdan keyin urinib ko'ring", 'RATE_LIMITED');
  }
  const limit = Number(query.get('limit') ?? String(THREAD_PAGE_SIZE)) || THREAD_PAGE_SIZE;
  countReplies(world, root);
  const all = repliesOf(world, root);
  // Replies are ordered by time; the page starts after the reply that carries `afterSeq`.
  const start =
    afterSeq === null
      ? 0
      : all.findIndex((reply) => world.messageJson(reply, viewerId).seq === afterSeq) + 1;
  const chosen = all.slice(start, start + limit);
  const last = chosen.at(-1);
  return ok({
    items: chosen.map((reply) => world.messageJson(reply, viewerId)),
    hasMore: start + chosen.length < all.length,
    nextBeforeSeq: null,
    latestSeq: last ? world.messageJson(last, viewerId).seq : afterSeq,
    root: world.messageJson(root, viewerId),
  });
}

function searchPage(context: ApiContext): Reply {
  const { world, query, viewerId } = context;
  const conversation = world.conversations.get(context.params.conversationId ?? '');
  if (!conversation?.memberIds.includes(viewerId)) return NOT_FOUND;
  const q = (query.get('q') ?? '').trim().toLocaleLowerCase();
  if (q.length < 2) return failure(400, "Qidiruv so'zi juda qisqa", 'VALIDATION_FAILED', ['q']);
  const media = query.get('scope') === 'media';
  const beforeSeq = query.get('beforeSeq');
  const before = beforeSeq !== null && /^[0-9]+$/.test(beforeSeq) ? BigInt(beforeSeq) : null;
  const limit = Number(query.get('limit') ?? String(SEARCH_PAGE_SIZE)) || SEARCH_PAGE_SIZE;
  const hits = world.messagesOf(conversation.id).filter((message) => {
    const json = world.messageJson(message, viewerId);
    if (json.isDeleted) return false;
    if (media && json.attachments.length === 0) return false;
    return (json.body ?? '').toLocaleLowerCase().includes(q);
  });
  if (threadBook(world).searchScan > 0) {
    return scannedSearchPage(context, conversation.id, hits, before);
  }
  const older = before === null ? hits : hits.filter((hit) => seqOf(world, hit) < before);
  const chosen = older.slice(-limit);
  const first = chosen[0];
  const hasMore = first !== undefined && older.length > chosen.length;
  const latest = world.messagesOf(conversation.id).at(-1);
  return ok({
    items: chosen.map((message) => world.messageJson(message, viewerId)),
    hasMore,
    nextBeforeSeq: hasMore ? String(first.seq) : null,
    latestSeq: latest ? String(latest.seq) : null,
  });
}

/**
 * A service that searches a stretch of history per page, as an index over recent messages does:
 * the page holds the hits among the newest `searchScan` messages before `beforeSeq`, perhaps
 * none, and goes on from the oldest message it looked at while older ones remain.
 */
function scannedSearchPage(
  context: ApiContext,
  conversationId: string,
  hits: readonly MessageRecord[],
  before: bigint | null,
): Reply {
  const { world, viewerId } = context;
  const history = world.messagesOf(conversationId);
  const older =
    before === null ? history : history.filter((message) => seqOf(world, message) < before);
  const scanned = older.slice(-threadBook(world).searchScan);
  const oldest = scanned[0];
  const hasMore = oldest !== undefined && older.length > scanned.length;
  const found = new Set(hits);
  const latest = history.at(-1);
  return ok({
    items: scanned
      .filter((message) => found.has(message))
      .map((message) => world.messageJson(message, viewerId)),
    hasMore,
    nextBeforeSeq: hasMore ? String(seqOf(world, oldest)) : null,
    latestSeq: latest ? String(latest.seq) : null,
  });
}

function shareTargets(context: ApiContext): Reply {
  const { world, query, viewerId } = context;
  const q = (query.get('q') ?? '').trim().toLocaleLowerCase();
  const limit = Math.min(
    Number(query.get('limit') ?? String(SHARE_TARGET_LIMIT)) || SHARE_TARGET_LIMIT,
    SHARE_TARGET_LIMIT,
  );
  const items = world
    .conversationsOf(viewerId)
    .map((conversation) => world.conversationJson(conversation, viewerId))
    .filter((conversation) => {
      const title =
        conversation.type === 'SAVED'
          ? 'saqlangan xabarlar'
          : (conversation.counterpart?.displayName ?? conversation.title ?? '');
      return q === '' || title.toLocaleLowerCase().includes(q);
    })
    .slice(0, limit)
    .map((conversation) => ({ conversation, shareCount: 0, lastSharedAt: null }));
  return ok({ items });
}

function report(context: ApiContext): Reply {
  const message = visibleMessage(context, context.params.messageId);
  if (!message) return NOT_FOUND;
  const reason = text(context.body, 'reason');
  const description = text(context.body, 'description');
  if (reason === undefined || !REPORT_REASONS.has(reason)) {
    return failure(400, "Sabab noto'g'ri", 'VALIDATION_FAILED', ['reason']);
  }
  if (
    description !== undefined &&
    (description.trim() === '' || description.length > REPORT_NOTE_MAX)
  ) {
    return failure(400, "Izoh noto'g'ri", 'VALIDATION_FAILED', ['description']);
  }
  if (message.senderId === context.viewerId) {
    return failure(403, "O'z xabaringiz ustidan shikoyat qilib bo'lmaydi", 'FORBIDDEN');
  }
  threadBook(context.world).reports.push({
    messageId: message.id,
    reason,
    description: description ?? null,
  });
  return ok({ reported: true });
}

export const THREAD_ROUTES: readonly Route[] = [
  { method: 'GET', pattern: '/chat/messages/:messageId/thread', handle: threadPage },
  {
    method: 'GET',
    pattern: '/chat/conversations/:conversationId/messages/search',
    handle: searchPage,
  },
  { method: 'GET', pattern: '/chat/share/targets', handle: shareTargets },
  { method: 'POST', pattern: '/chat/messages/:messageId/report', handle: report },
];

export interface ThreadSeed {
  readonly conversationId: string;
  readonly rootSenderId: string;
  readonly rootBody: string;
  readonly replies: readonly (readonly [string, string])[];
}

/** A new root message with its replies, a minute apart, ending now. */
export function seedThread(world: World, seed: ThreadSeed, createdAt?: string): MessageRecord {
  const count = seed.replies.length;
  const start =
    createdAt === undefined ? Date.now() - (count + 1) * MINUTE_MS : Date.parse(createdAt);
  const root = world.addMessage(
    seed.conversationId,
    seed.rootSenderId,
    seed.rootBody,
    null,
    new Date(start).toISOString(),
  );
  attachReplies(world, root, seed.replies, start);
  return root;
}

function attachReplies(
  world: World,
  root: MessageRecord,
  replies: readonly (readonly [string, string])[],
  start: number,
): void {
  const book = threadBook(world);
  replies.forEach(([senderId, body], index) => {
    book.addReply(
      world,
      root,
      senderId,
      body,
      new Date(start + (index + 1) * MINUTE_MS).toISOString(),
    );
  });
  countReplies(world, root);
}

const DEMO_THREADS: readonly {
  readonly rootBody: string;
  readonly replies: readonly (readonly [string, string])[];
}[] = [
  {
    rootBody: 'Shanba kuni hammamiz uchrashamizmi?',
    replies: [
      ['u-dilnoza', 'Soat nechada? Men tushdan keyin bo‘shman.'],
      ['u-jasur', 'Soat 16:00 da, bog‘da uchrashamiz.'],
      ['u-malika', 'Bolalarni ham olib kelamanmi?'],
      ['u-jasur', 'Albatta, hammasi kelsin!'],
      [VIEWER_ID, 'Men non va choy olib kelaman.'],
      ['u-dilnoza', 'Palov men tomonimdan 😊'],
      ['u-malika', 'Ob-havo yaxshi bo‘lsa, tashqarida o‘tiramiz.'],
      ['u-jasur', 'Kelishdik, shanba kuni ko‘rishamiz.'],
    ],
  },
  {
    rootBody: 'Men palov olib kelaman.',
    replies: [
      ['u-malika', 'Zo‘r! Salat menda.'],
      [VIEWER_ID, 'Qovun ham olib kelamiz.'],
      ['u-jasur', 'Shirinlikni unutmang 🍰'],
    ],
  },
];

/** The demo's threads under messages of "Oila" that the chat shows. */
export function seedThreadsDemo(world: World): void {
  for (const demo of DEMO_THREADS) {
    const root = world
      .messagesOf('c-oila')
      .reverse()
      .find((message) => message.body === demo.rootBody);
    if (root) attachReplies(world, root, demo.replies, Date.parse(root.createdAt));
  }
}

function numberInput(input: ControlContext['input'], name: string): number | undefined {
  const value = input[name];
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 ? value : undefined;
}

const REPLY_LINES: readonly (readonly [string, string])[] = [
  ['u-dilnoza', 'Yaxshi fikr, qo‘llab-quvvatlayman.'],
  ['u-jasur', 'Men ham shunday o‘ylayman.'],
  ['u-malika', 'Ertaga yana gaplashamiz.'],
  [VIEWER_ID, 'Rahmat, tushunarli.'],
];

export const THREAD_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/threads',
    /**
     * {conversationId?, rootBody?, rootSenderId?, replies? (a count), deleted?}: a new message with
     * that many replies; answers {rootId}.
     */
    handle: ({ stand, input }: ControlContext): Reply => {
      const count = numberInput(input, 'replies') ?? 3;
      const root = seedThread(stand.world, {
        conversationId: text(input, 'conversationId') ?? 'c-oila',
        rootSenderId: text(input, 'rootSenderId') ?? 'u-jasur',
        rootBody: text(input, 'rootBody') ?? 'Yangi mavzu',
        replies: Array.from({ length: count }, (_, index) => {
          const [senderId, body] = REPLY_LINES[index % REPLY_LINES.length] ?? [VIEWER_ID, 'Salom'];
          return [senderId, `${String(index + 1)}. ${body}`] as const;
        }),
      });
      if (input.deleted === true) stand.world.rows.markDeleted(root.id);
      return ok({ rootId: root.id });
    },
  },
  {
    method: 'PUT',
    path: '/threads/next-page-fails',
    /** {times}: that many following thread pages after the first are refused (429). */
    handle: ({ stand, input }: ControlContext): Reply => {
      threadBook(stand.world).nextPageFailures = numberInput(input, 'times') ?? 1;
      return ok({ times: threadBook(stand.world).nextPageFailures });
    },
  },
  {
    method: 'POST',
    path: '/threads/search-texts',
    /** {conversationId?, body?, count?}: that many messages of the body, a minute apart. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const count = numberInput(input, 'count') ?? 1;
      const conversationId = text(input, 'conversationId') ?? 'c-oila';
      const body = text(input, 'body') ?? 'Qidiruv uchun xabar';
      const start = Date.now() - count * MINUTE_MS;
      const ids = Array.from({ length: count }, (_, index) => {
        const senderId = REPLY_LINES[index % REPLY_LINES.length]?.[0] ?? VIEWER_ID;
        return stand.world.addMessage(
          conversationId,
          senderId,
          `${body} ${String(index + 1)}`,
          null,
          new Date(start + index * MINUTE_MS).toISOString(),
        ).id;
      });
      return ok({ ids });
    },
  },
  {
    method: 'PUT',
    path: '/threads/search-scan',
    /** {messages}: each search page looks through that many messages at most; 0: every one. */
    handle: ({ stand, input }: ControlContext): Reply => {
      threadBook(stand.world).searchScan = numberInput(input, 'messages') ?? 0;
      return ok({ messages: threadBook(stand.world).searchScan });
    },
  },
  {
    method: 'GET',
    path: '/threads/reports',
    handle: ({ stand }: ControlContext): Reply => ok(threadBook(stand.world).reports),
  },
] as const;
