// Past 500 lines as a test fixture: the seed users, chats and messages with the world holding them.
// The stand-in's in-memory world: users, sessions, pairings, conversations, messages,
// notifications, calls and uploads. Seeded afresh on every reset; every record is shaped as the
// client's own checks expect (the types below are the client's).

import { randomBytes, randomUUID } from 'node:crypto';
import { AdminBook } from './admin';
import { BusinessBook } from './business';
import { CallRoomBook } from './call-room';
import { ConsoleBook } from './consoles';
import { DispatchBook } from './dispatch';
import { FakeMapsBook } from './maps';
import { mediaDemoMessages, type MessageCards } from './media-demo';
import { MessageRows } from './message-rows';
import { AccountBook } from './settings';
import type {
  CallJson,
  ConversationJson,
  MediaAssetJson,
  MessageFormatJson,
  MessageJson,
  NotificationJson,
  UserProfileJson,
  UserRecord,
  UserSummaryJson,
} from './world-json';
import type {
  Bootstrap,
  Compatibility,
  PairingTicket,
  SessionTokens,
  UnreadCounts,
} from '../../web/service/types';

export type {
  UserRecord,
  UserSummaryJson,
  UserProfileJson,
  ConversationJson,
  MessageJson,
  NotificationJson,
  CallJson,
  MediaAssetJson,
  MessageFormatJson,
} from './world-json';

export const VIEWER_ID = 'u-aziz';
export const REALTIME_PATH = '/realtime';
const ACCESS_TOKEN_SECONDS = 900;
const PAIRING_SECONDS = 300;
const SEED_TIME = Date.parse('2025-01-15T09:00:00Z');

function at(minutesAfterSeed: number): string {
  return new Date(SEED_TIME + minutesAfterSeed * 60_000).toISOString();
}

export function now(): string {
  return new Date().toISOString();
}

function token(prefix: string): string {
  return `${prefix}-${randomBytes(12).toString('hex')}`;
}

interface ConversationRecord {
  id: string;
  type: 'DM' | 'GROUP' | 'CHANNEL' | 'SAVED';
  title: string | null;
  topic: string | null;
  slug: string | null;
  isPublic: boolean;
  memberIds: string[];
  lastReadSeq: number;
  isPinned: boolean;
  isArchived: boolean;
  muted: boolean;
  createdAt: string;
}

export interface MessageRecord {
  id: string;
  conversationId: string;
  seq: number;
  senderId: string;
  body: string;
  clientNonce: string | null;
  isPinned: boolean;
  createdAt: string;
  /** Media demo: the message's type and card fields, over the plain text message's. */
  cards?: MessageCards;
  readyLinkPreviews?: MessageJson['linkPreviews'];
  format?: MessageFormatJson | null;
}

export interface CallRecord {
  id: string;
  conversationId: string;
  kind: 'AUDIO' | 'VIDEO';
  status: 'RINGING' | 'ACTIVE' | 'ENDED';
  endReason: 'COMPLETED' | 'DECLINED' | 'CANCELLED' | 'MISSED' | null;
  callerId: string;
  calleeId: string;
  createdAt: string;
  answeredAt: string | null;
  endedAt: string | null;
  acceptedDeviceId: string | null;
}

export interface Session {
  userId: string;
  accessToken: string;
  refreshToken: string;
  accessValid: boolean;
  refreshValid: boolean;
}

export interface Pairing {
  ticket: PairingTicket;
  deviceId: string;
  status: 'pending' | 'approved' | 'expired' | 'consumed';
  session: Session | null;
  createdAt: number;
}

export interface StoredUpload {
  asset: MediaAssetJson;
  bytes: Uint8Array;
}

const USERS: readonly UserRecord[] = [
  {
    id: VIEWER_ID,
    phone: '+998901234567',
    username: 'aziz.karimov',
    displayName: 'Aziz Karimov',
    bio: 'Tavlo sinov hisobi',
    avatarUrl: null,
    avatarBlurhash: null,
    locale: 'UZ',
    profileVisibility: 'PUBLIC',
    isVerified: true,
    isOfficial: false,
    isModerator: false,
    isSuperAdmin: false,
    operationsRole: 'NONE',
    lastSeenAt: null,
  },
  ...[
    ['u-dilnoza', 'dilnoza', 'Dilnoza Yusupova'],
    ['u-jasur', 'jasur', 'Jasur Rahimov'],
    ['u-malika', 'malika', 'Malika Tursunova'],
    ['u-tavlo', 'tavlo', 'Tavlo'],
  ].map(([id = '', username = '', displayName = ''], index): UserRecord => ({
    id,
    phone: `+99890111223${index}`,
    username,
    displayName,
    bio: null,
    avatarUrl: null,
    avatarBlurhash: null,
    locale: 'UZ',
    profileVisibility: 'PUBLIC',
    isVerified: id === 'u-tavlo',
    isOfficial: id === 'u-tavlo',
    isModerator: false,
    isSuperAdmin: false,
    lastSeenAt: at(-30),
  })),
];

const CONVERSATIONS: readonly Omit<ConversationRecord, 'lastReadSeq'>[] = [
  {
    id: 'c-dilnoza',
    type: 'DM',
    title: null,
    topic: null,
    slug: null,
    isPublic: false,
    memberIds: [VIEWER_ID, 'u-dilnoza'],
    isPinned: true,
    isArchived: false,
    muted: false,
    createdAt: at(-600),
  },
  {
    id: 'c-oila',
    type: 'GROUP',
    title: 'Oila',
    topic: 'Oilaviy suhbat',
    slug: null,
    isPublic: false,
    memberIds: [VIEWER_ID, 'u-dilnoza', 'u-jasur', 'u-malika'],
    isPinned: false,
    isArchived: false,
    muted: false,
    createdAt: at(-500),
  },
  {
    id: 'c-yangiliklar',
    type: 'CHANNEL',
    title: 'Tavlo yangiliklari',
    topic: 'Rasmiy kanal',
    slug: 'tavlo',
    isPublic: true,
    memberIds: [VIEWER_ID, 'u-tavlo'],
    isPinned: false,
    isArchived: false,
    muted: true,
    createdAt: at(-400),
  },
  {
    id: 'c-saved',
    type: 'SAVED',
    title: null,
    topic: null,
    slug: null,
    isPublic: false,
    memberIds: [VIEWER_ID],
    isPinned: false,
    isArchived: false,
    muted: false,
    createdAt: at(-700),
  },
];

const MESSAGES: readonly (readonly [string, string, string])[] = [
  ['c-dilnoza', 'u-dilnoza', 'Salom! Qalaysiz?'],
  ['c-dilnoza', VIEWER_ID, 'Yaxshi, rahmat. O‘zingiz-chi?'],
  ['c-dilnoza', 'u-dilnoza', 'Kechqurun qo‘ng‘iroq qilaman.'],
  ['c-oila', 'u-jasur', 'Shanba kuni hammamiz uchrashamizmi?'],
  ['c-oila', 'u-malika', 'Ha, albatta!'],
  ['c-oila', 'u-dilnoza', 'Men palov olib kelaman.'],
  ['c-yangiliklar', 'u-tavlo', 'Tavlo desktop ilovasiga xush kelibsiz!'],
  ['c-saved', VIEWER_ID, 'Eslatma: hujjatlarni yuborish'],
];

// Rich text: people to mention (some without a username, who are never suggested) and
// formatted demo messages in "Oila" and the DM.
const RICH_TEXT_PEOPLE: readonly UserRecord[] = [
  ['u-vali', 'vali', 'Vali Alimov'],
  ['u-aliya', 'aliya', 'Aliya Qodirova'],
  ['u-alisher', null, 'Alisher Soliyev'],
  ['u-kamola', null, 'Kamola Aliyeva'],
  ['u-otabek', 'otabek', 'Otabek Ergashev'],
  ['u-nodira', 'nodira', 'Nodira Xolmatova'],
  ['u-sardor', 'sardor', 'Sardor Umarov'],
  ['u-shahlo', 'shahlo', 'Shahlo Rustamova'],
].map(([id, username, displayName], index): UserRecord => ({
  id: id ?? '',
  phone: `+99893555000${index}`,
  username: username ?? null,
  displayName: displayName ?? '',
  bio: null,
  avatarUrl: null,
  avatarBlurhash: null,
  locale: 'UZ',
  profileVisibility: 'PUBLIC',
  isVerified: false,
  isOfficial: false,
  isModerator: false,
  isSuperAdmin: false,
  lastSeenAt: at(-90),
}));

interface FormattedDemoMessage {
  readonly conversationId: string;
  readonly senderId: string;
  readonly body: string;
  readonly format: MessageFormatJson | null;
}

const range = (type: string, offset: number, length: number) => ({ type, offset, length });
const RICH_TEXT_MENU = 'Shanba rejasi\nMenyu\nPalov\nSomsa\nChoy\nNon\nMeva';
const RICH_TEXT_CODE =
  'Manzil:\nconst manzil = "https://tavlo.uz/oila";\nXarita (https://tavlo.uz/xarita).';

const RICH_TEXT_MESSAGES: readonly FormattedDemoMessage[] = [
  {
    conversationId: 'c-oila',
    senderId: 'u-jasur',
    body: RICH_TEXT_MENU,
    format: {
      blocks: [
        range('heading1', 0, 13),
        range('heading2', 14, 5),
        range('ordered', 20, 5),
        range('ordered', 26, 5),
        range('ordered', 32, 4),
        range('bullet', 37, 3),
        range('bullet', 41, 4),
      ],
      entities: [],
    },
  },
  {
    conversationId: 'c-oila',
    senderId: 'u-malika',
    body: 'Qalin, qiya, tagiga chizilgan, ustidan chizilgan, kod va sir: kalit 1234',
    format: {
      blocks: [],
      entities: [
        range('bold', 0, 5),
        range('italic', 7, 4),
        range('underline', 13, 16),
        range('strike', 31, 17),
        range('mono', 50, 3),
        range('spoiler', 62, 10),
      ],
    },
  },
  {
    conversationId: 'c-oila',
    senderId: 'u-dilnoza',
    body: 'Ilm olish — bu baxt kaliti.',
    format: { blocks: [range('quote', 0, 27)], entities: [] },
  },
  {
    conversationId: 'c-oila',
    senderId: 'u-jasur',
    body: RICH_TEXT_CODE,
    format: {
      blocks: [range('paragraph', 0, 7), range('code', 8, 39), range('paragraph', 48, 33)],
      entities: [],
    },
  },
  { conversationId: 'c-oila', senderId: 'u-malika', body: '🎉👍🏽🇺🇿', format: null },
  {
    conversationId: 'c-dilnoza',
    senderId: 'u-dilnoza',
    body: 'Havola: https://tavlo.uz/yordam). Bu esa havola emas: javascript:alert(1)',
    format: null,
  },
  { conversationId: 'c-dilnoza', senderId: 'u-dilnoza', body: '😀', format: null },
];

/**
 * What the other parts of the stand-in add to the world: the seeds around its own messages and
 * their say in the records it answers with (seeded-world.ts joins them).
 */
export interface WorldExtensions {
  /** Seeds laid down before the world's own messages. */
  readonly seedHistory: (world: World) => void;
  /** Seeds laid down over the world's messages. */
  readonly seedAfterMessages: (world: World) => void;
  /** A user the world does not hold, known elsewhere, if any. */
  readonly reader: (userId: string) => UserSummaryJson | undefined;
  readonly profile: (world: World, profile: UserProfileJson) => UserProfileJson;
  readonly profileLinks: (world: World, userId: string) => UserProfileJson['profileLinks'];
  readonly conversation: (world: World, json: ConversationJson) => ConversationJson;
  readonly role: (
    world: World,
    conversationId: string,
    userId: string,
  ) => ConversationJson['viewer']['role'];
}

export class World {
  readonly users = new Map<string, UserRecord>();
  readonly sessions: Session[] = [];
  readonly pairings: Pairing[] = [];
  readonly conversations = new Map<string, ConversationRecord>();
  readonly messages: MessageRecord[] = [];
  readonly notifications: NotificationJson[] = [];
  readonly calls: CallRecord[] = [];
  readonly uploads = new Map<string, StoredUpload>();
  readonly business = new BusinessBook(VIEWER_ID);
  readonly dispatch = new DispatchBook();
  readonly consoles = new ConsoleBook();
  readonly maps = new FakeMapsBook();
  readonly account = new AccountBook(VIEWER_ID);
  readonly rows = new MessageRows();
  readonly callRooms = new CallRoomBook();
  readonly admin: AdminBook;
  compatibility: Compatibility = {
    compatible: true,
    minimumVersion: '0.1.0',
    latestVersion: '0.3.1',
    updateMode: 'none',
    downloadUrl: null,
  };
  private nextId = 1;

  /** The stand-in's own origin, which the demo's media links name. */
  constructor(
    readonly origin: string,
    mediaQuery: string,
    private readonly extensions: WorldExtensions,
  ) {
    this.admin = new AdminBook(origin);
    for (const user of USERS) this.users.set(user.id, { ...user });
    for (const user of RICH_TEXT_PEOPLE) this.users.set(user.id, { ...user });
    // The demo viewer also dispatches deliveries and taxis.
    this.users.set(VIEWER_ID, {
      ...(this.users.get(VIEWER_ID) as UserRecord),
      operationsRole: 'BOTH',
    });
    for (const conversation of CONVERSATIONS) {
      this.conversations.set(conversation.id, {
        ...conversation,
        memberIds: [...conversation.memberIds],
        lastReadSeq: 0,
      });
    }
    extensions.seedHistory(this);
    // Media demo: older than the text messages, so each chat's last message stays the same.
    mediaDemoMessages(origin, mediaQuery).forEach((demo, index) => {
      const message = this.addMessage(
        demo.conversationId,
        demo.senderId,
        demo.body ?? '',
        null,
        at(-300 + index),
      );
      message.cards = demo.cards;
      message.readyLinkPreviews = demo.readyLinkPreviews;
    });
    MESSAGES.forEach(([conversationId, senderId, body], index) => {
      this.addMessage(conversationId, senderId, body, null, at(index * 7));
    });
    RICH_TEXT_MESSAGES.forEach(({ conversationId, senderId, body, format }, index) => {
      this.addMessage(
        conversationId,
        senderId,
        body,
        null,
        at(MESSAGES.length * 7 + index),
      ).format = format;
    });
    // The viewer has read everything but the last message of each group chat and the DM.
    for (const conversation of this.conversations.values()) {
      const seqs = this.messagesOf(conversation.id).map((message) => message.seq);
      const latest = Math.max(0, ...seqs);
      conversation.lastReadSeq =
        conversation.type === 'DM' || conversation.type === 'GROUP'
          ? Math.max(0, latest - 1)
          : latest;
    }
    extensions.seedAfterMessages(this);
  }

  newId(prefix: string): string {
    return `${prefix}-${this.nextId++}`;
  }

  // Users

  summary(userId: string, viewerId = VIEWER_ID): UserSummaryJson {
    const user = this.users.get(userId);
    if (!user) {
      const reader = this.extensions.reader(userId);
      if (reader) return reader;
      throw new Error(`unknown user ${userId}`);
    }
    return {
      id: user.id,
      username: user.username,
      displayName: user.displayName,
      avatarUrl: user.avatarUrl,
      isVerified: user.isVerified,
      isOfficial: user.isOfficial,
      isSelf: user.id === viewerId,
    };
  }

  profile(userId: string, viewerId: string): UserProfileJson | null {
    const user = this.users.get(userId);
    if (!user) return null;
    return this.extensions.profile(this, {
      ...this.summary(userId, viewerId),
      bio: user.bio,
      profileBackground: null,
      profileStyleShowcase: [],
      isPrivate: user.profileVisibility === 'PRIVATE',
      city: { nameUz: 'Toshkent' },
      profileLinks: this.extensions.profileLinks(this, userId),
    });
  }

  // Sessions and pairing

  issueSession(userId: string): Session {
    const session: Session = {
      userId,
      accessToken: token('access'),
      refreshToken: token('refresh'),
      accessValid: true,
      refreshValid: true,
    };
    this.sessions.push(session);
    return session;
  }

  tokensOf(session: Session): SessionTokens {
    return {
      accessToken: session.accessToken,
      refreshToken: session.refreshToken,
      expiresIn: ACCESS_TOKEN_SECONDS,
      refreshExpiresAt: new Date(Date.now() + 30 * 86_400_000).toISOString(),
    };
  }

  sessionByAccess(accessToken: string): Session | undefined {
    return this.sessions.find((session) => session.accessToken === accessToken);
  }

  /** Rotates: the old refresh token is spent, a new pair is issued. */
  refresh(refreshToken: string): Session | null {
    const session = this.sessions.find(
      (candidate) => candidate.refreshToken === refreshToken && candidate.refreshValid,
    );
    if (!session) return null;
    session.refreshValid = false;
    session.accessValid = false;
    return this.issueSession(session.userId);
  }

  expireTokens(kind: 'access' | 'refresh' | 'all'): void {
    for (const session of this.sessions) {
      if (kind !== 'refresh') session.accessValid = false;
      if (kind !== 'access') session.refreshValid = false;
    }
  }

  createPairing(deviceId: string): Pairing {
    const id = randomUUID();
    const pairing: Pairing = {
      ticket: {
        id,
        qrCode: `tavlo://desktop-pair/${id}`,
        pollToken: token('poll'),
        verificationCode: String(100000 + (randomBytes(4).readUInt32BE() % 900000)),
        expiresAt: new Date(Date.now() + PAIRING_SECONDS * 1000).toISOString(),
      },
      deviceId,
      status: 'pending',
      session: null,
      createdAt: Date.now(),
    };
    this.pairings.push(pairing);
    return pairing;
  }

  /** The given pairing, or the newest pending one. */
  pendingPairing(id?: string): Pairing | undefined {
    if (id !== undefined) return this.pairings.find((pairing) => pairing.ticket.id === id);
    return this.pairings.filter((pairing) => pairing.status === 'pending').at(-1);
  }

  approvePairing(pairing: Pairing, userId = VIEWER_ID): void {
    pairing.status = 'approved';
    pairing.session = this.issueSession(userId);
  }

  // Start-up

  bootstrap(userId: string): Bootstrap {
    const viewer = this.users.get(userId);
    if (!viewer) throw new Error(`unknown user ${userId}`);
    return {
      viewer: { ...viewer, operationsRole: viewer.operationsRole ?? 'NONE' },
      unread: this.unread(userId),
      compatibility: this.compatibility,
      runtime: {
        serverTime: now(),
        realtimePath: REALTIME_PATH,
        maxUploadBytes: 64 * 1024 * 1024,
        features: ['messaging', 'communities', 'calls', 'screen-sharing', 'native-notifications'],
      },
    };
  }

  // Conversations and messages

  conversationsOf(userId: string): ConversationRecord[] {
    return [...this.conversations.values()].filter((conversation) =>
      conversation.memberIds.includes(userId),
    );
  }

  messagesOf(conversationId: string): MessageRecord[] {
    return this.messages.filter((message) => message.conversationId === conversationId);
  }

  addMessage(
    conversationId: string,
    senderId: string,
    body: string,
    clientNonce: string | null,
    createdAt = now(),
  ): MessageRecord {
    const existing =
      clientNonce === null
        ? undefined
        : this.messages.find(
            (message) =>
              message.conversationId === conversationId &&
              message.senderId === senderId &&
              message.clientNonce === clientNonce,
          );
    if (existing) return existing;
    const seq = Math.max(0, ...this.messagesOf(conversationId).map((message) => message.seq)) + 1;
    const message: MessageRecord = {
      id: this.newId('m'),
      conversationId,
      seq,
      senderId,
      body,
      clientNonce,
      isPinned: false,
      createdAt,
    };
    this.messages.push(message);
    const conversation = this.conversations.get(conversationId);
    if (conversation && senderId === VIEWER_ID) conversation.lastReadSeq = seq;
    return message;
  }

  unreadIn(conversation: ConversationRecord): number {
    return this.messagesOf(conversation.id).filter(
      (message) => message.seq > conversation.lastReadSeq && message.senderId !== VIEWER_ID,
    ).length;
  }

  unread(userId: string): UnreadCounts {
    const counts = this.conversationsOf(userId).map((conversation) => this.unreadIn(conversation));
    return {
      conversations: counts.filter((count) => count > 0).length,
      messages: counts.reduce((sum, count) => sum + count, 0),
      mentions: 0,
      requests: 0,
    };
  }

  conversationJson(conversation: ConversationRecord, viewerId: string): ConversationJson {
    return this.extensions.conversation(this, this.storedConversationJson(conversation, viewerId));
  }

  private storedConversationJson(
    conversation: ConversationRecord,
    viewerId: string,
  ): ConversationJson {
    const last = this.messagesOf(conversation.id).at(-1);
    const others = conversation.memberIds.filter((id) => id !== viewerId);
    const counterpartId = conversation.type === 'DM' ? others[0] : undefined;
    return {
      id: conversation.id,
      type: conversation.type,
      title: conversation.title,
      topic: conversation.topic,
      slug: conversation.slug,
      isPublic: conversation.isPublic,
      avatarUrl: null,
      counterpart: counterpartId === undefined ? null : this.summary(counterpartId, viewerId),
      memberPreview: conversation.memberIds.slice(0, 3).map((id) => this.summary(id, viewerId)),
      memberCount: conversation.memberIds.length,
      business: null,
      status: null,
      assignedTo: null,
      lastMessage: last
        ? {
            id: last.id,
            seq: String(last.seq),
            senderId: last.senderId,
            preview: last.body,
            at: last.createdAt,
          }
        : null,
      viewer: {
        isMember: conversation.memberIds.includes(viewerId),
        isStaff: false,
        role: this.extensions.role(this, conversation.id, viewerId),
        notifyLevel: conversation.muted ? 'NONE' : 'ALL',
        lastReadSeq: String(conversation.lastReadSeq),
        unreadCount: this.unreadIn(conversation),
        unreadMentionCount: 0,
        isPinned: conversation.isPinned,
        isArchived: conversation.isArchived,
        mutedUntil: null,
        isRequest: false,
      },
      createdAt: conversation.createdAt,
      updatedAt: last?.createdAt ?? conversation.createdAt,
    };
  }

  messageJson(message: MessageRecord, viewerId: string): MessageJson {
    return {
      id: message.id,
      conversationId: message.conversationId,
      seq: String(message.seq),
      type: 'TEXT',
      body: message.body,
      format: message.format ?? null,
      sender: this.summary(message.senderId, viewerId),
      senderBusiness: null,
      attachments: [],
      replyTo: null,
      threadRootId: null,
      reactions: [],
      stats: { reactions: 0, replies: 0, attachments: 0 },
      isEdited: false,
      isDeleted: false,
      isPinned: message.isPinned,
      viewer: { isAuthor: message.senderId === viewerId, canDelete: message.senderId === viewerId },
      clientNonce: message.senderId === viewerId ? message.clientNonce : null,
      createdAt: message.createdAt,
      editedAt: null,
      // Media demo
      ...message.cards,
      ...this.rows.fields(message.id, viewerId),
    };
  }

  // Calls

  startCall(callerId: string, calleeId: string, kind: 'AUDIO' | 'VIDEO'): CallRecord {
    const conversation = this.conversationsOf(callerId).find(
      (candidate) => candidate.type === 'DM' && candidate.memberIds.includes(calleeId),
    );
    const call: CallRecord = {
      id: this.newId('k'),
      conversationId: conversation?.id ?? 'c-dilnoza',
      kind,
      status: 'RINGING',
      endReason: null,
      callerId,
      calleeId,
      createdAt: now(),
      answeredAt: null,
      endedAt: null,
      acceptedDeviceId: null,
    };
    this.calls.push(call);
    return call;
  }

  callJson(call: CallRecord, viewerId: string): CallJson {
    const role = call.callerId === viewerId ? 'CALLER' : 'CALLEE';
    const peerId = role === 'CALLER' ? call.calleeId : call.callerId;
    const actions =
      call.status === 'ENDED'
        ? []
        : call.status === 'ACTIVE'
          ? ['HANGUP']
          : role === 'CALLER'
            ? ['CANCEL']
            : ['ACCEPT', 'DECLINE'];
    const durationSec =
      call.answeredAt !== null && call.endedAt !== null
        ? Math.round((Date.parse(call.endedAt) - Date.parse(call.answeredAt)) / 1000)
        : null;
    return {
      id: call.id,
      conversationId: call.conversationId,
      kind: call.kind,
      status: call.status,
      endReason: call.endReason,
      peer: this.summary(peerId, viewerId),
      createdAt: call.createdAt,
      ringingAt: call.createdAt,
      answeredAt: call.answeredAt,
      endedAt: call.endedAt,
      durationSec,
      endedByViewer: call.status === 'ENDED' ? false : null,
      viewer: { role, actions: actions as ('ACCEPT' | 'DECLINE' | 'CANCEL' | 'HANGUP')[] },
    };
  }

  callsOf(userId: string): CallRecord[] {
    return this.calls
      .filter((call) => call.callerId === userId || call.calleeId === userId)
      .reverse();
  }
}
