// Past 500 lines as a test fixture: the seeded history and readers sit beside the routes.
// Reading a conversation in the stand-in: member roles and their changes, read marks told to
// every member, the context around a message, a conversation's running group call, Oila's long
// history, and the control hooks the timeline's suites use.

import { failure, ok, text, type Reply } from './reply';
import type { ApiContext, Route } from './route';
import type { ControlContext } from './control-context';
import { VIEWER_ID, type MessageRecord, type UserSummaryJson, type World } from './world';
import { forgetSeededUnread } from './chats';

type Role = 'OWNER' | 'ADMIN' | 'MEMBER';

const NOT_FOUND = failure(404, 'Topilmadi', 'NOT_FOUND');
const FORBIDDEN = failure(403, "Bu amal uchun huquqingiz yo'q", 'FORBIDDEN');
const CONTEXT_SPAN = 25;
const HISTORY_DAYS = 4;
const HISTORY_PER_DAY = 60;
const SEED_TIME = Date.parse('2025-01-15T09:00:00Z');

interface GroupCallRecord {
  readonly id: string;
  readonly kind: 'AUDIO' | 'VIDEO';
  readonly startedBy: string;
  readonly startedAt: string;
  readonly participantIds: string[];
}

/** Roles, skipped additions and running group calls; one per world. */
export class TimelineBook {
  private readonly roles = new Map<string, Map<string, Role>>();
  readonly skipped = new Set<string>();
  readonly groupCalls = new Map<string, GroupCallRecord>();
  private nextCall = 1;

  role(world: World, conversationId: string, userId: string): Role {
    const set = this.roles.get(conversationId)?.get(userId);
    if (set !== undefined) return set;
    return world.conversations.get(conversationId)?.memberIds[0] === userId ? 'OWNER' : 'MEMBER';
  }

  setRole(conversationId: string, userId: string, role: Role): void {
    const roles = this.roles.get(conversationId) ?? new Map<string, Role>();
    this.roles.set(conversationId, roles);
    roles.set(userId, role);
  }

  startCall(conversationId: string, startedBy: string, participantIds: string[]): void {
    this.groupCalls.set(conversationId, {
      id: `gc-${String(this.nextCall++)}`,
      kind: 'AUDIO',
      startedBy,
      startedAt: new Date().toISOString(),
      participantIds,
    });
  }
}

const books = new WeakMap<World, TimelineBook>();

export function timelineBook(world: World): TimelineBook {
  const existing = books.get(world);
  if (existing) return existing;
  const book = new TimelineBook();
  books.set(world, book);
  return book;
}

function conversationOf(context: ApiContext) {
  const conversation = context.world.conversations.get(context.params.conversationId ?? '');
  return conversation?.memberIds.includes(context.viewerId) ? conversation : undefined;
}

function memberJson(context: ApiContext, conversationId: string, userId: string) {
  const conversation = context.world.conversations.get(conversationId);
  return {
    user: context.world.summary(userId, context.viewerId),
    role: timelineBook(context.world).role(context.world, conversationId, userId),
    joinedAt: conversation?.createdAt ?? new Date().toISOString(),
    lastReadSeq: context.world.rows.lastReadSeq(
      context.world,
      conversationId,
      userId,
      context.viewerId,
    ),
  };
}

function isManager(context: ApiContext, conversationId: string): boolean {
  const role = timelineBook(context.world).role(context.world, conversationId, context.viewerId);
  return role === 'OWNER' || role === 'ADMIN';
}

function groupCallJson(world: World, conversationId: string) {
  const call = timelineBook(world).groupCalls.get(conversationId);
  if (!call) return null;
  return {
    id: call.id,
    conversationId,
    kind: call.kind,
    status: 'ACTIVE',
    startedBy: world.summary(call.startedBy),
    startedAt: call.startedAt,
    endedAt: null,
    activeCount: call.participantIds.length,
    participants: call.participantIds.map((identity) => ({ identity, handRaisedAt: null })),
  };
}

function messageContext(context: ApiContext): Reply {
  const target = context.world.messages.find((item) => item.id === context.params.messageId);
  const conversation = target && context.world.conversations.get(target.conversationId);
  if (!target || !conversation?.memberIds.includes(context.viewerId)) return NOT_FOUND;
  const all = context.world.messagesOf(conversation.id);
  const index = all.indexOf(target);
  const chosen = all.slice(Math.max(0, index - CONTEXT_SPAN), index + CONTEXT_SPAN + 1);
  const first = chosen[0];
  const hasMore = first !== undefined && first.seq > (all[0]?.seq ?? 0);
  return ok({
    items: chosen.map((message) => context.world.messageJson(message, context.viewerId)),
    hasMore,
    nextBeforeSeq: hasMore ? String(first.seq) : null,
    latestSeq: String(all.at(-1)?.seq ?? 0),
    targetId: target.id,
  });
}

/** Routes that take precedence over the general ones of api.ts. */
export const TIMELINE_ROUTES: readonly Route[] = [
  {
    method: 'GET',
    pattern: '/chat/conversations/:conversationId/members',
    handle: (context) => {
      const conversation = conversationOf(context);
      if (!conversation) return NOT_FOUND;
      const offset = Number(context.query.get('cursor') ?? '0') || 0;
      const limit = Number(context.query.get('limit') ?? '40') || 40;
      const ids = conversation.memberIds.slice(offset, offset + limit);
      const hasMore = offset + limit < conversation.memberIds.length;
      return ok({
        items: ids.map((id) => memberJson(context, conversation.id, id)),
        nextCursor: hasMore ? String(offset + limit) : null,
        hasMore,
      });
    },
  },
  {
    method: 'POST',
    pattern: '/chat/conversations/:conversationId/members',
    handle: (context) => {
      const conversation = conversationOf(context);
      if (!conversation) return NOT_FOUND;
      if (!isManager(context, conversation.id)) return FORBIDDEN;
      const ids = (context.body as { userIds?: unknown } | undefined)?.userIds;
      if (!Array.isArray(ids)) {
        return failure(400, "So'rov noto'g'ri", 'VALIDATION_FAILED', ['userIds']);
      }
      const added: string[] = [];
      const skipped: string[] = [];
      for (const id of ids) {
        const known = typeof id === 'string' && context.world.users.has(id);
        const book = timelineBook(context.world);
        if (!known || conversation.memberIds.includes(id) || book.skipped.has(id)) {
          skipped.push(String(id));
          continue;
        }
        conversation.memberIds.push(id);
        added.push(id);
      }
      return ok({ added, skipped });
    },
  },
  {
    method: 'PATCH',
    pattern: '/chat/conversations/:conversationId/members/:userId',
    handle: (context) => {
      const conversation = conversationOf(context);
      const userId = context.params.userId ?? '';
      if (!conversation?.memberIds.includes(userId)) return NOT_FOUND;
      const role = (context.body as { role?: unknown } | undefined)?.role;
      if (role !== 'OWNER' && role !== 'ADMIN' && role !== 'MEMBER') {
        return failure(400, "Rol noto'g'ri", 'VALIDATION_FAILED', ['role']);
      }
      const book = timelineBook(context.world);
      const viewerRole = book.role(context.world, conversation.id, context.viewerId);
      const memberRole = book.role(context.world, conversation.id, userId);
      const allowed =
        viewerRole === 'OWNER' ||
        (viewerRole === 'ADMIN' && memberRole !== 'OWNER' && role !== 'OWNER');
      if (!allowed || userId === context.viewerId) return FORBIDDEN;
      book.setRole(conversation.id, userId, role);
      return ok(memberJson(context, conversation.id, userId));
    },
  },
  {
    method: 'DELETE',
    pattern: '/chat/conversations/:conversationId/members/:userId',
    handle: (context) => {
      const conversation = conversationOf(context);
      const userId = context.params.userId ?? '';
      if (!conversation?.memberIds.includes(userId)) return NOT_FOUND;
      const book = timelineBook(context.world);
      const viewerRole = book.role(context.world, conversation.id, context.viewerId);
      const memberRole = book.role(context.world, conversation.id, userId);
      const allowed = viewerRole === 'OWNER' || (viewerRole === 'ADMIN' && memberRole !== 'OWNER');
      if (!allowed || userId === context.viewerId) return FORBIDDEN;
      conversation.memberIds.splice(conversation.memberIds.indexOf(userId), 1);
      return ok({ removed: true });
    },
  },
  {
    method: 'POST',
    pattern: '/chat/conversations/:conversationId/read',
    handle: (context) => {
      const conversation = conversationOf(context);
      if (!conversation) return NOT_FOUND;
      const raw = (context.body as { seq?: unknown } | undefined)?.seq;
      const seq = typeof raw === 'string' && /^[0-9]+$/.test(raw) ? Number(raw) : 0;
      conversation.lastReadSeq = Math.max(conversation.lastReadSeq, seq);
      forgetSeededUnread(context.world, conversation.id);
      const lastReadSeq = String(conversation.lastReadSeq);
      for (const memberId of conversation.memberIds) {
        context.emit(
          'read.change',
          { conversationId: conversation.id, userId: context.viewerId, lastReadSeq },
          memberId,
        );
      }
      return ok({
        lastReadSeq,
        unreadCount: context.world.unreadIn(conversation),
        unreadMentionCount: 0,
      });
    },
  },
  {
    method: 'GET',
    pattern: '/chat/messages/:messageId/context',
    handle: messageContext,
  },
  {
    method: 'GET',
    pattern: '/calls/group/conversations/:conversationId',
    handle: (context) =>
      conversationOf(context)
        ? ok({ call: groupCallJson(context.world, context.params.conversationId ?? '') })
        : NOT_FOUND,
  },
];

const historyLines = (viewerId: string): readonly (readonly [string, string])[] => [
  ['u-jasur', 'Assalomu alaykum, hammaga!'],
  ['u-malika', 'Vaalaykum assalom! Qalaysizlar?'],
  ['u-dilnoza', 'Yaxshi, rahmat. Bugun havo juda issiq.'],
  [viewerId, 'Kechqurun choyga kelinglar.'],
  ['u-jasur', 'Bozorga kim boradi?'],
  ['u-malika', 'Men boraman, nima olish kerak?'],
  ['u-dilnoza', 'Non, pomidor va bodring.'],
  [viewerId, 'Yana bir kilo guruch ham oling.'],
  ['u-jasur', 'Bolalar maktabdan qaytishdimi?'],
  ['u-malika', 'Ha, hozirgina keldi.'],
  ['u-dilnoza', 'Buvimga qo‘ng‘iroq qildingizmi?'],
  [viewerId, 'Ertalab gaplashdim, tuzuklar.'],
];

/** Oila's history: several days of family talk, older than everything else in it. */
export function seedTimelineHistory(world: World, viewerId: string): void {
  const lines = historyLines(viewerId);
  for (let day = 0; day < HISTORY_DAYS; day += 1) {
    for (let index = 0; index < HISTORY_PER_DAY; index += 1) {
      const [senderId, body] = lines[(day * 5 + index) % lines.length] ?? [viewerId, 'Salom'];
      // From 08:00 each day, a message every few minutes, HISTORY_DAYS days before the seed.
      const minutes = -(HISTORY_DAYS - day + 1) * 24 * 60 - 60 + index * 4;
      world.addMessage(
        'c-oila',
        senderId,
        body,
        null,
        new Date(SEED_TIME + minutes * 60_000).toISOString(),
      );
    }
  }
}

/** The demo's running group call in Oila. */
export function seedTimelineDemo(world: World): void {
  timelineBook(world).startCall('c-oila', 'u-jasur', ['u-jasur', 'u-malika']);
  fillWithReaders(world, CROWD_CHANNEL, CROWD_CHANNEL_MEMBERS);
}

// The channel's readers: members of that channel only. They are no users of the world, so no
// user search ever finds them, and they never crowd another suite's results.
const CROWD_CHANNEL = 'c-yangiliklar';
const CROWD_CHANNEL_MEMBERS = 1_234;
const READER_PREFIX = 'u-kitobxon-';
const FIRST_NAMES = [
  'Aziza',
  'Bekzod',
  'Dilshod',
  'Feruza',
  'Gulnora',
  'Husan',
  'Iroda',
  'Jahongir',
  'Kamola',
  'Laziz',
  'Madina',
  'Nodir',
  'Oydin',
  'Rustam',
  'Sevara',
  'Temur',
  'Umida',
  'Zafar',
];
const LAST_NAMES = [
  'Abdullayev',
  'Ergashev',
  'Haydarov',
  'Ismoilov',
  'Jo‘rayev',
  'Mirzayev',
  'Nazarov',
  'Qodirov',
  'Rahimov',
  'Sodiqov',
  'Tursunov',
  'Yusupov',
];

/** A channel reader's summary, for the ids `fillWithReaders` made; undefined for anyone else. */
export function readerSummary(userId: string): UserSummaryJson | undefined {
  if (!userId.startsWith(READER_PREFIX)) return undefined;
  const number = Number(userId.slice(READER_PREFIX.length));
  if (!Number.isInteger(number) || number < 1) return undefined;
  const first = FIRST_NAMES[number % FIRST_NAMES.length] ?? 'Aziza';
  const last = LAST_NAMES[Math.floor(number / FIRST_NAMES.length) % LAST_NAMES.length] ?? 'Qodirov';
  // A female first name takes the surname's feminine ending.
  const female = first.endsWith('a') || first === 'Oydin';
  return {
    id: userId,
    username: null,
    displayName: `${first} ${female && last.endsWith('v') ? `${last}a` : last}`,
    avatarUrl: null,
    isVerified: false,
    isOfficial: false,
    isSelf: false,
  };
}

/** Brings the conversation to `count` members with readers added after its present members. */
export function fillWithReaders(world: World, conversationId: string, count: number): number {
  const conversation = world.conversations.get(conversationId);
  if (!conversation) return 0;
  const present = conversation.memberIds.filter((id) => !id.startsWith(READER_PREFIX));
  const readers = Array.from(
    { length: Math.max(0, count - present.length) },
    (_, index) => `${READER_PREFIX}${String(index + 1)}`,
  );
  conversation.memberIds = [...present, ...readers];
  return conversation.memberIds.length;
}

/** Tells every member of the conversation about `message`, each as they see it. */
export function announceMessage(
  stand: ControlContext['stand'],
  memberIds: readonly string[],
  message: MessageRecord,
): void {
  for (const memberId of memberIds) {
    stand.emit(
      'message.new',
      {
        conversationId: message.conversationId,
        message: stand.world.messageJson(message, memberId),
      },
      memberId,
    );
  }
}

export const TIMELINE_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/timeline/message',
    /** {conversationId, body, userId?}: a message sent now (by the viewer when no user), announced. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const conversation = stand.world.conversations.get(text(input, 'conversationId') ?? 'c-oila');
      if (!conversation) return NOT_FOUND;
      const senderId = text(input, 'userId') ?? VIEWER_ID;
      const message = stand.world.addMessage(
        conversation.id,
        senderId,
        text(input, 'body') ?? 'Salom',
        null,
      );
      announceMessage(stand, conversation.memberIds, message);
      return ok({ id: message.id, seq: String(message.seq) });
    },
  },
  {
    method: 'POST',
    path: '/timeline/card-message',
    /** {conversationId, cards, body?, userId?}: a message with card fields, sent now, announced. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const conversation = stand.world.conversations.get(text(input, 'conversationId') ?? 'c-oila');
      const cards = input.cards;
      if (!conversation) return NOT_FOUND;
      if (typeof cards !== 'object' || cards === null || Array.isArray(cards)) {
        return failure(400, 'cards', 'VALIDATION_FAILED');
      }
      const message = stand.world.addMessage(
        conversation.id,
        text(input, 'userId') ?? VIEWER_ID,
        text(input, 'body') ?? '',
        null,
      );
      message.cards = cards;
      announceMessage(stand, conversation.memberIds, message);
      return ok({ id: message.id, seq: String(message.seq), createdAt: message.createdAt });
    },
  },
  {
    method: 'POST',
    path: '/timeline/pin',
    /** {conversationId, seq}: that message becomes the conversation's only pin. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const conversationId = text(input, 'conversationId') ?? 'c-oila';
      const seq = typeof input.seq === 'number' ? input.seq : -1;
      const messages = stand.world.messagesOf(conversationId);
      const target = messages.find((message) => message.seq === seq);
      if (!target) return NOT_FOUND;
      for (const message of messages) message.isPinned = message === target;
      return ok({ id: target.id, seq: String(target.seq) });
    },
  },
  {
    method: 'POST',
    path: '/timeline/readers',
    /** {conversationId, count}: the conversation gets `count` members, readers filling it up. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const conversationId = text(input, 'conversationId') ?? CROWD_CHANNEL;
      const count = typeof input.count === 'number' ? Math.floor(input.count) : 0;
      if (!stand.world.conversations.has(conversationId)) return NOT_FOUND;
      return ok({ memberCount: fillWithReaders(stand.world, conversationId, count) });
    },
  },
  {
    method: 'POST',
    path: '/timeline/seed',
    /** {conversationId, count, unread?}: `count` more messages from others, `unread` of them unread. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const conversationId = text(input, 'conversationId') ?? 'c-oila';
      const count = typeof input.count === 'number' ? Math.max(0, Math.floor(input.count)) : 0;
      const unread = typeof input.unread === 'number' ? Math.floor(input.unread) : 0;
      const conversation = stand.world.conversations.get(conversationId);
      if (!conversation) return NOT_FOUND;
      const others = conversation.memberIds.filter((id) => id !== VIEWER_ID);
      const start = Date.now() - count * 60_000;
      for (let index = 0; index < count; index += 1) {
        stand.world.addMessage(
          conversationId,
          others[index % Math.max(1, others.length)] ?? VIEWER_ID,
          `Xabar ${String(index + 1)}`,
          null,
          new Date(start + index * 60_000).toISOString(),
        );
      }
      const latest = stand.world.messagesOf(conversationId).at(-1)?.seq ?? 0;
      conversation.lastReadSeq = Math.max(0, latest - Math.max(0, unread));
      return ok({ latestSeq: String(latest), unread: stand.world.unreadIn(conversation) });
    },
  },
  {
    method: 'POST',
    path: '/timeline/role',
    /** {conversationId, userId?, role}: sets a member's role (the viewer's when no user). */
    handle: ({ stand, input }: ControlContext): Reply => {
      const role = text(input, 'role');
      if (role !== 'OWNER' && role !== 'ADMIN' && role !== 'MEMBER') {
        return failure(400, 'role', 'VALIDATION_FAILED');
      }
      const conversationId = text(input, 'conversationId') ?? 'c-oila';
      const userId = text(input, 'userId') ?? VIEWER_ID;
      timelineBook(stand.world).setRole(conversationId, userId, role);
      // As the service does: every member hears of the change.
      for (const memberId of stand.world.conversations.get(conversationId)?.memberIds ?? []) {
        stand.emit('member.change', { conversationId, userId, role }, memberId);
      }
      return ok({ role });
    },
  },
  {
    method: 'POST',
    path: '/timeline/skip-addition',
    /** {userId}: additions of this user come back in `skipped`. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const userId = text(input, 'userId') ?? '';
      timelineBook(stand.world).skipped.add(userId);
      return ok({ userId });
    },
  },
  {
    method: 'POST',
    path: '/timeline/group-call',
    /** {conversationId, running, participants?}: starts or ends the conversation's group call. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const conversationId = text(input, 'conversationId') ?? 'c-oila';
      const book = timelineBook(stand.world);
      if (input.running === true) {
        const ids = Array.isArray(input.participants)
          ? input.participants.filter((id): id is string => typeof id === 'string')
          : ['u-jasur', 'u-malika'];
        book.startCall(conversationId, ids[0] ?? 'u-jasur', ids);
      } else {
        book.groupCalls.delete(conversationId);
      }
      return ok({ running: book.groupCalls.has(conversationId) });
    },
  },
] as const;
