// Past 500 lines as a test fixture: the seeded demo inbox shares the chat book with the routes.
// The chat list in the stand-in: what the viewer's state adds to each conversation (requests,
// business inbox, mute until, unread counts), the nine list filters with search and paging, the
// conversation actions, the demo inbox for `make run`, and the control hooks of the chat suites.

import { failure, ok, type Reply } from './reply';
import type { ApiContext, Route } from './route';
import type { ControlContext } from './control-context';
import { VIEWER_ID, type ConversationJson, type UserProfileJson, type World } from './world';

const NOT_FOUND = failure(404, 'Topilmadi', 'NOT_FOUND');
const PAGE_SIZE = 40;
const MINUTE_MS = 60_000;

type InboxStatus = 'OPEN' | 'PENDING' | 'RESOLVED';

/** What the viewer's side adds to a stored conversation. */
export interface ChatExtras {
  isRequest?: boolean;
  isStaff?: boolean;
  business?: { id: string; name: string; slug: string | null; isVerified: boolean } | null;
  status?: InboxStatus | null;
  assignedToId?: string | null;
  mutedUntil?: string | null;
  unreadCount?: number;
  unreadMentionCount?: number;
  memberCount?: number;
  role?: 'OWNER' | 'ADMIN' | 'MEMBER';
  /** Messages up to this seq are cleared for the viewer. */
  clearedSeq?: number;
  /** A last message for conversations generated without stored messages. */
  lastMessage?: { preview: string; at: string; senderId: string };
}

export interface ProfileExtras {
  profileBackground?: string;
  profileStyle?: string;
  profileStyleShowcase?: string[];
  bio?: string;
  isPrivate?: boolean;
}

export class ChatBook {
  readonly extras = new Map<string, ChatExtras>();
  readonly profiles = new Map<string, ProfileExtras>();

  of(conversationId: string): ChatExtras {
    let extras = this.extras.get(conversationId);
    if (extras === undefined) {
      extras = {};
      this.extras.set(conversationId, extras);
    }
    return extras;
  }
}

const books = new WeakMap<World, ChatBook>();

export function chatBook(world: World): ChatBook {
  let book = books.get(world);
  if (book === undefined) {
    book = new ChatBook();
    books.set(world, book);
  }
  return book;
}

/** The viewer read a conversation: its seeded unread counts no longer hold, as the service's don't. */
export function forgetSeededUnread(world: World, conversationId: string): void {
  const extras = books.get(world)?.extras.get(conversationId);
  if (extras === undefined) return;
  delete extras.unreadCount;
  delete extras.unreadMentionCount;
}

/** The conversation as the viewer sees it, with the chat book's additions. */
export function chatOverlay(world: World, json: ConversationJson): ConversationJson {
  const extras = books.get(world)?.extras.get(json.id);
  if (extras === undefined) return json;
  let lastMessage = json.lastMessage ?? null;
  if (lastMessage === null && extras.lastMessage !== undefined) {
    lastMessage = {
      id: `${json.id}-last`,
      seq: '1',
      senderId: extras.lastMessage.senderId,
      preview: extras.lastMessage.preview,
      at: extras.lastMessage.at,
    };
  }
  const cleared =
    extras.clearedSeq !== undefined && Number(lastMessage?.seq ?? 0) <= extras.clearedSeq;
  if (cleared) lastMessage = null;
  const assigned = extras.assignedToId ?? null;
  return {
    ...json,
    memberCount: extras.memberCount ?? json.memberCount,
    business: extras.business ?? json.business ?? null,
    status: extras.status ?? json.status ?? null,
    assignedTo: assigned === null ? null : world.summary(assigned),
    lastMessage,
    viewer: {
      ...json.viewer,
      isStaff: extras.isStaff ?? json.viewer.isStaff,
      isRequest: extras.isRequest ?? json.viewer.isRequest,
      role: extras.role ?? json.viewer.role,
      // Turning notifications back on ends a mute until a later time too.
      mutedUntil:
        json.viewer.notifyLevel === 'NONE' ? (extras.mutedUntil ?? json.viewer.mutedUntil) : null,
      unreadCount: cleared ? 0 : (extras.unreadCount ?? json.viewer.unreadCount),
      unreadMentionCount: cleared
        ? 0
        : (extras.unreadMentionCount ?? json.viewer.unreadMentionCount),
    },
    updatedAt: lastMessage?.at ?? json.updatedAt,
  };
}

/** Whether a conversation belongs to the list of `filter`. */
export function inChatFilter(conversation: ConversationJson, filter: string): boolean {
  const { viewer } = conversation;
  if (filter === 'archived') return viewer.isArchived;
  if (viewer.isArchived) return false;
  if (filter === 'requests') return viewer.isRequest;
  if (viewer.isRequest) return false;
  // A cleared direct conversation stays out of the lists until someone writes again.
  if (conversation.type === 'DM' && conversation.lastMessage === null) {
    const cleared = conversation.viewer.lastReadSeq !== '0';
    if (cleared) return false;
  }
  switch (filter) {
    case 'all':
      return true;
    case 'unread':
      return viewer.unreadCount > 0;
    case 'dm':
      return conversation.type === 'DM' && conversation.business == null;
    case 'groups':
      return conversation.type === 'GROUP' && conversation.business == null;
    case 'channels':
      return conversation.type === 'CHANNEL';
    case 'business':
      return conversation.business != null;
    default:
      return false;
  }
}

function text(body: unknown, name: string): string | undefined {
  const value =
    typeof body === 'object' && body !== null ? (body as Record<string, unknown>)[name] : undefined;
  return typeof value === 'string' ? value : undefined;
}

function memberConversation(context: ApiContext) {
  const conversation = context.world.conversations.get(context.params.conversationId ?? '');
  return conversation?.memberIds.includes(context.viewerId) ? conversation : undefined;
}

function changed(context: ApiContext, change: (extras: ChatExtras) => void): Reply {
  const conversation = memberConversation(context);
  if (!conversation) return NOT_FOUND;
  change(chatBook(context.world).of(conversation.id));
  return ok(context.world.conversationJson(conversation, context.viewerId));
}

function departed(context: ApiContext, answer: Record<string, true>): Reply {
  const conversation = memberConversation(context);
  if (!conversation) return NOT_FOUND;
  conversation.memberIds = conversation.memberIds.filter((id) => id !== context.viewerId);
  return ok(answer);
}

function listReply({ world, query, viewerId }: ApiContext): Reply {
  const filter = query.get('filter') ?? 'all';
  const q = (query.get('q') ?? '').trim().toLowerCase();
  const listed = world
    .conversationsOf(viewerId)
    .map((conversation) => world.conversationJson(conversation, viewerId))
    .filter((conversation) => inChatFilter(conversation, filter))
    .filter((conversation) =>
      q === ''
        ? true
        : `${conversation.title ?? ''} ${conversation.counterpart?.displayName ?? ''} ${conversation.counterpart?.username ?? ''}`
            .toLowerCase()
            .includes(q),
    )
    .sort(
      (a, b) =>
        Number(b.viewer.isPinned) - Number(a.viewer.isPinned) ||
        b.updatedAt.localeCompare(a.updatedAt),
    );
  const offset = Number(query.get('cursor') ?? '0') || 0;
  const limit = Number(query.get('limit') ?? String(PAGE_SIZE)) || PAGE_SIZE;
  const hasMore = offset + limit < listed.length;
  return ok({
    items: listed.slice(offset, offset + limit),
    nextCursor: hasMore ? String(offset + limit) : null,
    hasMore,
  });
}

/** A profile with the background, style and showcase the demo gave its person. */
export function chatProfileOverlay(world: World, profile: UserProfileJson): UserProfileJson {
  const extras = books.get(world)?.profiles.get(profile.id);
  if (extras === undefined) return profile;
  return {
    ...profile,
    profileBackground: extras.profileBackground ?? profile.profileBackground,
    profileStyle: extras.profileStyle ?? profile.profileStyle,
    profileStyleShowcase: extras.profileStyleShowcase ?? profile.profileStyleShowcase,
    bio: extras.bio ?? profile.bio,
    isPrivate: extras.isPrivate ?? profile.isPrivate,
  };
}

export const CHAT_ROUTES: readonly Route[] = [
  { method: 'GET', pattern: '/chat/conversations', handle: listReply },
  {
    method: 'POST',
    pattern: '/chat/conversations/:conversationId/accept',
    handle: (context) =>
      changed(context, (extras) => {
        extras.isRequest = false;
      }),
  },
  {
    method: 'POST',
    pattern: '/chat/conversations/:conversationId/decline',
    handle: (context) => departed(context, { declined: true }),
  },
  {
    method: 'POST',
    pattern: '/chat/conversations/:conversationId/leave',
    handle: (context) => departed(context, { left: true }),
  },
  {
    method: 'POST',
    pattern: '/chat/conversations/:conversationId/assign',
    handle: (context) =>
      changed(context, (extras) => {
        const userId = text(context.body, 'userId');
        extras.assignedToId = userId ?? null;
      }),
  },
  {
    method: 'POST',
    pattern: '/chat/conversations/:conversationId/status',
    handle: (context) => {
      const status = text(context.body, 'status');
      if (status !== 'OPEN' && status !== 'PENDING' && status !== 'RESOLVED') {
        return failure(400, "Holat noto'g'ri", 'VALIDATION_FAILED', ['status']);
      }
      return changed(context, (extras) => {
        extras.status = status;
      });
    },
  },
  {
    method: 'POST',
    pattern: '/chat/conversations/:conversationId/delete',
    handle: (context) => {
      const conversation = memberConversation(context);
      if (!conversation) return NOT_FOUND;
      const latest = Math.max(0, ...context.world.messagesOf(conversation.id).map((m) => m.seq));
      const extras = chatBook(context.world).of(conversation.id);
      extras.clearedSeq = latest;
      delete extras.lastMessage;
      conversation.lastReadSeq = Math.max(conversation.lastReadSeq, latest);
      return ok({ deleted: true });
    },
  },
];

// The demo inbox

function ago(minutes: number): string {
  return new Date(Date.now() - minutes * MINUTE_MS).toISOString();
}

const DEMO_PEOPLE: readonly (readonly [string, string, string])[] = [
  ['u-ali', 'ali', 'Ali'],
  ['u-bekzod', 'bekzod', 'Bekzod Karimov'],
  ['u-gulnora', 'gulnora', 'Gulnora Saidova'],
  ['u-doniyor', 'doniyor', 'Doniyor Islomov'],
  ['u-feruza', 'feruza', 'Feruza Nazarova'],
  ['u-sherzod', 'sherzod', 'Sherzod Mirzayev'],
  ['u-zarina', 'zarina', 'Zarina Abdullayeva'],
  ['u-rustam', 'rustam', 'Rustam Qodirov'],
  ['u-lola', 'lola', 'Lola Ergasheva'],
  ['u-jahongir', 'jahongir', 'Jahongir Tursunov'],
  ['u-nigora', 'nigora', 'Nigora Rahimova'],
  ['u-timur', 'timur', 'Timur Xolmatov'],
  ['u-sevara', 'sevara', 'Sevara Usmonova'],
  ['u-akmal', 'akmal', 'Akmal Yoqubov'],
  ['u-madina', 'madina', 'Madina Olimova'],
  ['u-ulugbek', 'ulugbek', "Ulug'bek Hasanov"],
];

interface DemoConversation {
  readonly id: string;
  readonly type: 'DM' | 'GROUP' | 'CHANNEL';
  readonly title?: string;
  readonly topic?: string;
  readonly members: readonly string[];
  /** [sender, text, minutes ago] oldest first; none for an empty conversation. */
  readonly messages: readonly (readonly [string, string, number])[];
  readonly pinned?: boolean;
  readonly archived?: boolean;
  readonly muted?: boolean;
  readonly extras?: ChatExtras;
}

const HOURS = 60;
const DAYS = 24 * HOURS;

// Built when seeded: the world module, which names the viewer, loads after this one.
const demoConversations = (): readonly DemoConversation[] => [
  {
    id: 'c-ali',
    type: 'DM',
    members: ['u-ali'],
    pinned: true,
    messages: [['u-ali', 'Ertaga soat 10 da uchrashamizmi?', 12]],
    extras: { unreadCount: 2 },
  },
  {
    id: 'c-bekzod',
    type: 'DM',
    members: ['u-bekzod'],
    messages: [
      [VIEWER_ID, 'Hujjatlarni yubordim', 40],
      ['u-bekzod', 'Rahmat, ko‘rib chiqaman', 25],
    ],
    extras: { unreadCount: 1 },
  },
  {
    id: 'c-gulnora',
    type: 'DM',
    members: ['u-gulnora'],
    messages: [['u-gulnora', 'Tug‘ilgan kuningiz bilan!', 3 * HOURS]],
  },
  {
    id: 'c-doniyor',
    type: 'DM',
    members: ['u-doniyor'],
    messages: [['u-doniyor', 'Futbolga borasanmi?', 1 * DAYS + 60]],
    extras: { unreadCount: 5, unreadMentionCount: 1 },
  },
  {
    id: 'c-feruza',
    type: 'DM',
    members: ['u-feruza'],
    muted: true,
    messages: [['u-feruza', 'Rasmlarni tashlab beraman', 1 * DAYS + 3 * HOURS]],
    extras: { mutedUntil: ago(-8 * HOURS) },
  },
  {
    id: 'c-sherzod',
    type: 'DM',
    members: ['u-sherzod'],
    messages: [[VIEWER_ID, 'Kelishdik', 3 * DAYS]],
  },
  {
    id: 'c-zarina',
    type: 'DM',
    members: ['u-zarina'],
    messages: [['u-zarina', 'Dars jadvali o‘zgardi', 4 * DAYS]],
    extras: { unreadCount: 12 },
  },
  {
    id: 'c-rustam',
    type: 'DM',
    members: ['u-rustam'],
    messages: [['u-rustam', 'Mashina tayyor bo‘ldi', 6 * DAYS]],
  },
  {
    id: 'c-lola',
    type: 'DM',
    members: ['u-lola'],
    messages: [['u-lola', 'Kitobni qaytarib berdim', 9 * DAYS]],
  },
  {
    id: 'c-jahongir',
    type: 'DM',
    members: ['u-jahongir'],
    messages: [['u-jahongir', 'Hisobotni dushanbagacha tugatamiz', 12 * DAYS]],
  },
  {
    id: 'c-nigora',
    type: 'DM',
    members: ['u-nigora'],
    messages: [['u-nigora', 'Salom, qalaysiz?', 20 * DAYS]],
  },
  { id: 'c-timur', type: 'DM', members: ['u-timur'], messages: [] },
  {
    id: 'c-sevara',
    type: 'DM',
    members: ['u-sevara'],
    messages: [['u-sevara', 'Kechirasiz, kechikaman', 35]],
    extras: { unreadCount: 1 },
  },
  {
    id: 'c-akmal',
    type: 'DM',
    members: ['u-akmal'],
    messages: [['u-akmal', 'Narxi qancha bo‘ladi?', 2 * HOURS]],
  },
  {
    id: 'c-ish',
    type: 'GROUP',
    title: 'Ish jamoasi',
    topic: 'Loyiha bo‘yicha kundalik muloqot',
    members: ['u-ali', 'u-bekzod', 'u-gulnora', 'u-doniyor', 'u-feruza', 'u-sherzod'],
    pinned: true,
    messages: [
      ['u-bekzod', 'Reliz juma kuni', 50],
      ['u-gulnora', '@aziz, dizaynni ko‘rdingizmi?', 8],
    ],
    extras: { unreadCount: 23, unreadMentionCount: 2, role: 'ADMIN' },
  },
  {
    id: 'c-sinf',
    type: 'GROUP',
    title: 'Sinfdoshlar 2012',
    members: ['u-zarina', 'u-rustam', 'u-lola', 'u-jahongir'],
    muted: true,
    messages: [['u-rustam', 'Uchrashuv shanba kuni', 90]],
    extras: { unreadCount: 154, unreadMentionCount: 3 },
  },
  {
    id: 'c-hovli',
    type: 'GROUP',
    title: 'Hovli qo‘shnilari',
    members: ['u-nigora', 'u-timur', 'u-sevara'],
    messages: [['u-timur', 'Suv ertaga o‘chadi', 1 * DAYS + 30]],
  },
  {
    id: 'c-sport',
    type: 'GROUP',
    title: 'Futbol jamoasi',
    members: ['u-doniyor', 'u-akmal', 'u-madina'],
    messages: [['u-akmal', 'Maydon band qilindi', 5 * DAYS]],
  },
  {
    id: 'c-kitob',
    type: 'GROUP',
    title: 'Kitobxonlar',
    members: ['u-lola', 'u-madina'],
    messages: [['u-madina', 'Keyingi kitob: “O‘tkan kunlar”', 8 * DAYS]],
  },
  {
    id: 'c-sayohat',
    type: 'GROUP',
    title: 'Samarqand sayohati',
    members: ['u-ali', 'u-zarina'],
    messages: [],
  },
  {
    id: 'c-kun',
    type: 'CHANNEL',
    title: 'Kun.uz yangiliklari',
    topic: 'Kundalik yangiliklar',
    members: ['u-ulugbek'],
    messages: [['u-ulugbek', 'Toshkentda ob-havo iliq bo‘ladi', 20]],
    extras: { memberCount: 1234, unreadCount: 7, role: 'MEMBER' },
  },
  {
    id: 'c-dastur',
    type: 'CHANNEL',
    title: 'Dasturchilar',
    topic: 'IT yangiliklari',
    members: ['u-jahongir'],
    messages: [['u-jahongir', 'Yangi kurs boshlandi', 2 * DAYS]],
    extras: { memberCount: 356, role: 'MEMBER' },
  },
  {
    id: 'c-retsept',
    type: 'CHANNEL',
    title: 'Milliy taomlar',
    members: ['u-gulnora'],
    muted: true,
    messages: [['u-gulnora', 'Palov retsepti', 7 * DAYS]],
    extras: { memberCount: 89, role: 'MEMBER', mutedUntil: ago(-2 * DAYS) },
  },
  {
    id: 'c-biznes-dokon',
    type: 'GROUP',
    title: 'Chorsu savdo markazi',
    topic: 'Mijozlar bilan muloqot',
    members: ['u-madina'],
    messages: [['u-madina', 'Buyurtmam qachon yetkaziladi?', 15]],
    extras: {
      business: { id: 'b-chorsu', name: 'Chorsu savdo markazi', slug: 'chorsu', isVerified: true },
      isStaff: true,
      status: 'PENDING',
      assignedToId: 'u-bekzod',
      unreadCount: 3,
      role: 'MEMBER',
    },
  },
  {
    id: 'c-biznes-salon',
    type: 'GROUP',
    title: 'Gulzor go‘zallik saloni',
    members: ['u-sevara'],
    messages: [['u-sevara', 'Payshanbaga yozilsam bo‘ladimi?', 1 * DAYS + 2 * HOURS]],
    extras: {
      business: {
        id: 'b-gulzor',
        name: 'Gulzor go‘zallik saloni',
        slug: 'gulzor',
        isVerified: false,
      },
      isStaff: true,
      status: 'OPEN',
      role: 'MEMBER',
    },
  },
  {
    id: 'c-sorov-1',
    type: 'DM',
    members: ['u-madina'],
    messages: [['u-madina', 'Salom, e’loningiz bo‘yicha yozyapman', 45]],
    extras: { isRequest: true, unreadCount: 1 },
  },
  {
    id: 'c-sorov-2',
    type: 'DM',
    members: ['u-ulugbek'],
    messages: [['u-ulugbek', 'Guruhga qo‘shilishingizni so‘rayman', 3 * HOURS]],
    extras: { isRequest: true, unreadCount: 1 },
  },
  {
    id: 'c-eski-1',
    type: 'GROUP',
    title: 'Universitet 2015',
    members: ['u-rustam', 'u-lola'],
    archived: true,
    messages: [['u-lola', 'Yaxshi dam oling!', 40 * DAYS]],
  },
  {
    id: 'c-eski-2',
    type: 'DM',
    members: ['u-timur'],
    archived: true,
    messages: [['u-timur', 'Ko‘rishguncha', 60 * DAYS]],
  },
  {
    id: 'c-eski-3',
    type: 'CHANNEL',
    title: 'Chegirmalar',
    members: ['u-ulugbek'],
    archived: true,
    messages: [['u-ulugbek', 'Bahorgi chegirmalar', 30 * DAYS]],
    extras: { memberCount: 5120, role: 'MEMBER' },
  },
];

const GENERATED_TITLES = ['Mahalla', 'Loyiha', 'Do‘stlar', 'Oila davrasi', 'Ish guruhi', 'Sayohat'];

function addUsers(world: World): void {
  DEMO_PEOPLE.forEach(([id, username, displayName], index) => {
    if (world.users.has(id)) return;
    world.users.set(id, {
      id,
      phone: `+99897${String(1000000 + index).padStart(7, '0')}`,
      username,
      displayName,
      bio: null,
      avatarUrl: null,
      avatarBlurhash: null,
      locale: 'UZ',
      profileVisibility: index % 5 === 4 ? 'PRIVATE' : 'PUBLIC',
      isVerified: false,
      isOfficial: false,
      isModerator: false,
      isSuperAdmin: false,
      lastSeenAt: ago(15 + index),
    });
  });
  const book = chatBook(world);
  book.profiles.set('u-ali', {
    profileBackground: 'suzani',
    profileStyle: 'sun',
    profileStyleShowcase: ['star', 'clover', 'mountain'],
    bio: 'Dizayner. Toshkent — Samarqand.',
  });
  book.profiles.set('u-bekzod', { profileBackground: 'girih', profileStyle: 'wave' });
}

/** The demo inbox: about fifty conversations of every kind beside the world's own. */
export function seedChatDemo(world: World): void {
  if (world.conversations.has('c-ali')) return;
  addUsers(world);
  const book = chatBook(world);
  for (const demo of demoConversations()) {
    world.conversations.set(demo.id, {
      id: demo.id,
      type: demo.type,
      title: demo.title ?? null,
      topic: demo.topic ?? null,
      slug: null,
      isPublic: demo.type === 'CHANNEL',
      memberIds:
        demo.type === 'CHANNEL'
          ? [demo.members[0] ?? VIEWER_ID, VIEWER_ID]
          : [VIEWER_ID, ...demo.members],
      lastReadSeq: 0,
      isPinned: demo.pinned === true,
      isArchived: demo.archived === true,
      muted: demo.muted === true,
      createdAt: ago(90 * DAYS),
    });
    for (const [senderId, body, minutes] of demo.messages) {
      world.addMessage(demo.id, senderId, body, null, ago(minutes));
    }
    const stored = world.conversations.get(demo.id);
    if (stored) stored.lastReadSeq = Math.max(0, ...world.messagesOf(demo.id).map((m) => m.seq));
    if (demo.extras !== undefined) book.extras.set(demo.id, { ...demo.extras });
  }
  generateConversations(world, 16);
}

/** `count` more groups and direct conversations with a last message each, older than the rest. */
export function generateConversations(world: World, count: number): string[] {
  addUsers(world);
  const book = chatBook(world);
  const ids: string[] = [];
  const start = world.conversations.size;
  // One direct conversation per person, as the service keeps it: once a person has one, the
  // generated conversations with them are groups.
  const withDirect = new Set(
    [...world.conversations.values()]
      .filter((conversation) => conversation.type === 'DM')
      .flatMap((conversation) => conversation.memberIds),
  );
  for (let index = 0; index < count; index += 1) {
    const id = `c-gen-${String(start + index)}`;
    const person = DEMO_PEOPLE[index % DEMO_PEOPLE.length] ?? DEMO_PEOPLE[0];
    const personId = person?.[0] ?? 'u-ali';
    const group = index % 3 === 0 || withDirect.has(personId);
    if (!group) withDirect.add(personId);
    world.conversations.set(id, {
      id,
      type: group ? 'GROUP' : 'DM',
      title: group
        ? `${GENERATED_TITLES[index % GENERATED_TITLES.length] ?? 'Guruh'} ${String(start + index)}`
        : null,
      topic: null,
      slug: null,
      isPublic: false,
      memberIds: group
        ? [VIEWER_ID, person?.[0] ?? 'u-ali', 'u-bekzod']
        : [VIEWER_ID, person?.[0] ?? 'u-ali'],
      lastReadSeq: 0,
      isPinned: false,
      isArchived: false,
      muted: false,
      createdAt: ago(120 * DAYS),
    });
    book.extras.set(id, {
      lastMessage: {
        preview: group ? 'Hammaga salom!' : 'Yaxshi, kelishdik',
        at: ago(14 * DAYS + index * 7),
        senderId: person?.[0] ?? 'u-ali',
      },
    });
    ids.push(id);
  }
  return ids;
}

const DEMO_TYPING_EVERY_MS = 45_000;
const DEMO_TYPING_FOR_MS = 4_000;
const DEMO_REPLIES = ['Hozir yetib boraman', 'Zo‘r, rahmat!', 'Kechqurun gaplashamiz'];

/** In the demo Ali sometimes types, then sends a message. */
export function startChatDemo(
  world: () => World,
  emit: (event: string, payload: unknown, userId?: string) => void,
): NodeJS.Timeout {
  let turn = 0;
  const timer = setInterval(() => {
    const current = world();
    if (!current.conversations.has('c-ali')) return;
    emit(
      'typing',
      {
        conversationId: 'c-ali',
        userId: 'u-ali',
        displayName: 'Ali',
        expiresInMs: DEMO_TYPING_FOR_MS,
      },
      VIEWER_ID,
    );
    const body = DEMO_REPLIES[turn % DEMO_REPLIES.length] ?? 'Salom';
    turn += 1;
    setTimeout(() => {
      const message = current.addMessage('c-ali', 'u-ali', body, null);
      emit(
        'message.new',
        { conversationId: 'c-ali', message: current.messageJson(message, VIEWER_ID) },
        VIEWER_ID,
      );
    }, DEMO_TYPING_FOR_MS - 1000).unref();
  }, DEMO_TYPING_EVERY_MS);
  timer.unref();
  return timer;
}

function textInput(context: ControlContext, name: string): string | undefined {
  const value = context.input[name];
  return typeof value === 'string' ? value : undefined;
}

function numberInput(context: ControlContext, name: string): number | undefined {
  const value = context.input[name];
  return typeof value === 'number' ? value : undefined;
}

export const CHAT_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/chats/demo',
    /** The demo inbox, as `make run` shows it. */
    handle: ({ stand }: ControlContext): Reply => {
      seedChatDemo(stand.world);
      return ok({ conversations: stand.world.conversations.size });
    },
  },
  {
    method: 'POST',
    path: '/chats/generate',
    /** {count}: that many more conversations, older than the rest. */
    handle: (context: ControlContext): Reply => {
      const count = numberInput(context, 'count') ?? 0;
      if (!Number.isInteger(count) || count < 1 || count > 20_000) {
        return failure(400, 'count must be 1..20000', 'VALIDATION_FAILED');
      }
      return ok({ ids: generateConversations(context.stand.world, count) });
    },
  },
  {
    method: 'POST',
    path: '/chats/viewer',
    /**
     * {conversationId, ...}: the viewer's state in one conversation (extras, pinned, archived,
     * muted), and the time of its last message (lastMessageAt).
     */
    handle: (context: ControlContext): Reply => {
      const id = textInput(context, 'conversationId') ?? '';
      const conversation = context.stand.world.conversations.get(id);
      if (!conversation) return NOT_FOUND;
      const { isPinned, isArchived, muted, lastMessageAt, ...rest } = context.input;
      const extras = Object.fromEntries(
        Object.entries(rest).filter(([key]) => key !== 'conversationId'),
      );
      const last = context.stand.world.messagesOf(id).at(-1);
      if (typeof lastMessageAt === 'string' && last) last.createdAt = lastMessageAt;
      if (typeof isPinned === 'boolean') conversation.isPinned = isPinned;
      if (typeof isArchived === 'boolean') conversation.isArchived = isArchived;
      if (typeof muted === 'boolean') conversation.muted = muted;
      Object.assign(chatBook(context.stand.world).of(id), extras);
      return ok(context.stand.world.conversationJson(conversation, VIEWER_ID));
    },
  },
  {
    method: 'POST',
    path: '/chats/pin',
    /** {conversationId, index}: pins the conversation's message at `index` (0 is the oldest). */
    handle: (context: ControlContext): Reply => {
      const id = textInput(context, 'conversationId') ?? '';
      const message = context.stand.world.messagesOf(id)[numberInput(context, 'index') ?? 0];
      if (!message) return NOT_FOUND;
      message.isPinned = true;
      return ok({ id: message.id });
    },
  },
  {
    method: 'POST',
    path: '/chats/typing',
    /** {conversationId, userId, displayName, expiresInMs?}: a typing report to the viewer. */
    handle: (context: ControlContext): Reply => {
      context.stand.emit(
        'typing',
        {
          conversationId: textInput(context, 'conversationId') ?? 'c-ali',
          userId: textInput(context, 'userId') ?? 'u-ali',
          displayName: textInput(context, 'displayName') ?? 'Ali',
          expiresInMs: numberInput(context, 'expiresInMs') ?? 20_000,
        },
        VIEWER_ID,
      );
      return ok({ ok: true });
    },
  },
];
