// Starting conversations in the stand-in: direct chats, new groups and channels (a link name
// already in use is refused), and the public groups and channels the viewer may discover, open
// or join. The discovery catalogue joins the world the first time anything here needs it.

import { failure, ok, type Reply } from './reply';
import type { ApiContext, Route } from './route';
import { chatBook } from './chats';
import { VIEWER_ID, now, type World } from './world';

type ConversationRecord = Parameters<World['conversations']['set']>[1];

const TITLE_MAX_LENGTH = 80;
const TOPIC_MAX_LENGTH = 500;
const SLUG_PATTERN = /^[a-z][a-z0-9_-]{2,29}$/;
const DISCOVER_PAGE_SIZE = 12;

const NOT_FOUND = failure(404, 'Topilmadi', 'NOT_FOUND');

/** [id, type, title, topic, slug, member count, the viewer is a member]. */
type CatalogueEntry = readonly [
  id: string,
  type: 'GROUP' | 'CHANNEL',
  title: string | null,
  topic: string | null,
  slug: string,
  members: number,
  viewerIsMember: boolean,
];

const CATALOGUE: readonly CatalogueEntry[] = [
  [
    'c-pub-toshkent-it',
    'GROUP',
    'Toshkent IT hamjamiyati',
    'Dasturchilar, dizaynerlar va mahsulot jamoalari uchrashuvlari',
    'toshkent-it',
    18_420,
    false,
  ],
  [
    'c-pub-kitobxonlar',
    'GROUP',
    'Kitobxonlar klubi',
    'Har oy bitta kitob, shanba kungi muhokamalar',
    'kitobxonlar',
    6_310,
    true,
  ],
  [
    'c-pub-ovqat',
    'CHANNEL',
    'Milliy taomlar',
    'Palov, manti, somsa: retseptlar va oshxona sirlari',
    'milliy-taomlar',
    42_875,
    false,
  ],
  [
    'c-pub-futbol',
    'CHANNEL',
    'Futbol yangiliklari',
    'Superliga va terma jamoa haqida tezkor xabarlar',
    'futbol-uz',
    128_940,
    false,
  ],
  [
    'c-pub-samarqand',
    'GROUP',
    'Samarqand sayyohlari',
    "Registon, Shohi Zinda va yo'l maslahatlari",
    'samarqand-sayohat',
    3_215,
    false,
  ],
  [
    'c-pub-ingliz',
    'GROUP',
    'Ingliz tili amaliyoti',
    "Har kuni yangi so'zlar va suhbat mashqlari",
    'english-practice',
    9_870,
    false,
  ],
  [
    'c-pub-startap',
    'CHANNEL',
    'Startap Oʻzbekiston',
    'Investitsiyalar, grantlar va akseleratorlar',
    'startap-uz',
    15_602,
    false,
  ],
  [
    'c-pub-ota-ona',
    'GROUP',
    'Ota-onalar maslahati',
    'Bolalar tarbiyasi va maktab masalalari',
    'ota-onalar',
    7_448,
    false,
  ],
  [
    'c-pub-avto',
    'GROUP',
    'Avtomobil ixlosmandlari',
    "Ta'mirlash, ehtiyot qismlar va yo'l holati",
    'avto-club',
    21_090,
    false,
  ],
  [
    'c-pub-ob-havo',
    'CHANNEL',
    'Ob-havo Toshkent',
    'Har tong ertalabki ob-havo ma’lumoti',
    'obhavo-toshkent',
    56_300,
    true,
  ],
  [
    'c-pub-dizayn',
    'GROUP',
    'Dizayn jamoasi',
    'UI/UX, tipografika va portfoliolar',
    'dizayn-jamoasi',
    2_187,
    false,
  ],
  [
    'c-pub-fotograf',
    'GROUP',
    'Fotograflar davrasi',
    'Suratlar, obyektivlar va tanlovlar',
    'fotograflar',
    4_560,
    false,
  ],
  [
    'c-pub-bozor',
    'CHANNEL',
    'Chorsu bozori narxlari',
    'Meva, sabzavot va go‘sht narxlari har kuni',
    'chorsu-narxlar',
    33_210,
    false,
  ],
  [
    'c-pub-sport',
    'GROUP',
    'Ertalabki yugurish',
    'Anhor bo‘yida har shanba soat 7:00 da',
    'yugurish',
    1_245,
    false,
  ],
  [
    'c-pub-musiqa',
    'CHANNEL',
    'Maqom va musiqa',
    'Shashmaqom ijrolari va yangi qo‘shiqlar',
    'maqom',
    11_980,
    false,
  ],
  [
    'c-pub-talaba',
    'GROUP',
    'Talabalar shaharchasi',
    'Yotoqxona, stipendiya va imtihonlar',
    'talabalar',
    8_731,
    false,
  ],
  ['c-pub-kino', 'CHANNEL', 'Kino kechalari', null, 'kino-kechalari', 19_045, false],
  [
    'c-pub-bog',
    'GROUP',
    "Bog'bonlar",
    'Ko‘chat, payvand va hosil haqida',
    'bogbonlar',
    2_934,
    false,
  ],
  [
    'c-pub-ish',
    'CHANNEL',
    "Ish o'rinlari Toshkent",
    'Yangi vakansiyalar har kuni',
    'ish-toshkent',
    74_512,
    false,
  ],
  [
    'c-pub-tarix',
    'GROUP',
    'Tarix ixlosmandlari',
    'Temuriylar davri va qadimiy shaharlar',
    'tarix',
    5_102,
    false,
  ],
  [
    'c-pub-buxoro',
    'CHANNEL',
    'Buxoro yangiliklari',
    'Viloyat hayotidan xabarlar',
    'buxoro-news',
    27_660,
    false,
  ],
  ['c-pub-shaxmat', 'GROUP', null, 'Onlayn turnirlar va masalalar', 'shaxmat', 1_876, false],
  [
    'c-pub-hunarmand',
    'GROUP',
    'Hunarmandlar',
    'Kulolchilik, zardo‘zlik va do‘ppi tikish',
    'hunarmandlar',
    3_388,
    false,
  ],
  [
    'c-pub-tibbiyot',
    'CHANNEL',
    'Sog‘lom turmush',
    'Shifokorlardan foydali maslahatlar',
    'soglom-turmush',
    48_120,
    false,
  ],
  [
    'c-pub-dasturlash',
    'GROUP',
    'Python Oʻzbekiston',
    'Savol-javob, kod tahlili va meetup’lar',
    'python-uz',
    12_654,
    false,
  ],
  [
    'c-pub-ayollar',
    'GROUP',
    'Tadbirkor ayollar',
    'Biznes g‘oyalar va tajriba almashish',
    'tadbirkor-ayollar',
    6_015,
    false,
  ],
];

/** People the catalogue's groups begin with; the world's own where they exist. */
const FOUNDERS = ['u-dilnoza', 'u-jasur', 'u-malika', 'u-vali', 'u-aliya', 'u-otabek', 'u-nodira'];

const seeded = new WeakSet<World>();

/** Adds the public catalogue to the world once. */
export function seedDiscovery(world: World): void {
  if (seeded.has(world)) return;
  seeded.add(world);
  const book = chatBook(world);
  CATALOGUE.forEach(([id, type, title, topic, slug, members, viewerIsMember], index) => {
    if (world.conversations.has(id)) return;
    const founder = FOUNDERS[index % FOUNDERS.length] ?? 'u-dilnoza';
    world.conversations.set(id, {
      id,
      type,
      title,
      topic,
      slug,
      isPublic: true,
      memberIds: viewerIsMember ? [founder, VIEWER_ID] : [founder],
      lastReadSeq: 0,
      isPinned: false,
      isArchived: false,
      muted: false,
      createdAt: new Date(Date.now() - (40 + index) * 86_400_000).toISOString(),
    });
    book.of(id).memberCount = members;
  });
}

function field(body: unknown, name: string): unknown {
  return typeof body === 'object' && body !== null
    ? (body as Record<string, unknown>)[name]
    : undefined;
}

function textField(body: unknown, name: string): string | undefined {
  const value = field(body, name);
  return typeof value === 'string' ? value : undefined;
}

function memberCount(world: World, conversation: ConversationRecord): number {
  return chatBook(world).extras.get(conversation.id)?.memberCount ?? conversation.memberIds.length;
}

function discoverable(conversation: ConversationRecord): boolean {
  return (
    conversation.isPublic && (conversation.type === 'GROUP' || conversation.type === 'CHANNEL')
  );
}

function discoverJson(world: World, conversation: ConversationRecord, viewerId: string) {
  const last = world.messagesOf(conversation.id).at(-1);
  return {
    id: conversation.id,
    type: conversation.type,
    title: conversation.title,
    topic: conversation.topic,
    slug: conversation.slug,
    avatarUrl: null,
    memberCount: memberCount(world, conversation),
    nearbyMembers: null,
    lastMessageAt: last?.createdAt ?? null,
    viewer: { isMember: conversation.memberIds.includes(viewerId) },
  };
}

function slugTaken(world: World, slug: string): boolean {
  seedDiscovery(world);
  return [...world.conversations.values()].some((conversation) => conversation.slug === slug);
}

function newConversation(
  world: World,
  fields: Pick<ConversationRecord, 'type' | 'title' | 'topic' | 'slug' | 'isPublic' | 'memberIds'>,
): ConversationRecord {
  const record: ConversationRecord = {
    id: world.newId('c-new'),
    ...fields,
    lastReadSeq: 0,
    isPinned: false,
    isArchived: false,
    muted: false,
    createdAt: now(),
  };
  world.conversations.set(record.id, record);
  return record;
}

function openDm({ world, body, viewerId }: ApiContext): Reply {
  const userId = textField(body, 'userId');
  if (userId === undefined || userId === '') {
    return failure(400, "Foydalanuvchi ko'rsatilmagan", 'VALIDATION_FAILED', ['userId']);
  }
  if (userId === viewerId || !world.users.has(userId)) {
    return failure(404, 'Foydalanuvchi topilmadi', 'USER_NOT_FOUND');
  }
  const existing = [...world.conversations.values()].find(
    (conversation) =>
      conversation.type === 'DM' &&
      conversation.memberIds.length === 2 &&
      conversation.memberIds.includes(viewerId) &&
      conversation.memberIds.includes(userId),
  );
  const conversation =
    existing ??
    newConversation(world, {
      type: 'DM',
      title: null,
      topic: null,
      slug: null,
      isPublic: false,
      memberIds: [viewerId, userId],
    });
  return ok(world.conversationJson(conversation, viewerId));
}

function create({ world, body, viewerId }: ApiContext): Reply {
  const type = field(body, 'type');
  const title = textField(body, 'title') ?? '';
  const topicValue = field(body, 'topic');
  if (type !== 'GROUP' && type !== 'CHANNEL') {
    return failure(400, "Suhbat turi noto'g'ri", 'VALIDATION_FAILED', ['type']);
  }
  if (title.trim() === '' || title.length > TITLE_MAX_LENGTH) {
    return failure(400, "Nom bo'sh yoki juda uzun", 'VALIDATION_FAILED', ['title']);
  }
  if (
    topicValue !== undefined &&
    (typeof topicValue !== 'string' || topicValue.length > TOPIC_MAX_LENGTH)
  ) {
    return failure(400, "Mavzu noto'g'ri", 'VALIDATION_FAILED', ['topic']);
  }
  const topic = typeof topicValue === 'string' && topicValue !== '' ? topicValue : null;
  if (type === 'GROUP') {
    const memberIds = field(body, 'memberIds');
    if (!Array.isArray(memberIds) || !memberIds.every((id) => typeof id === 'string')) {
      return failure(400, "A'zolar ro'yxati noto'g'ri", 'VALIDATION_FAILED', ['memberIds']);
    }
    const others = memberIds.filter((id) => id !== viewerId && world.users.has(id));
    const record = newConversation(world, {
      type,
      title,
      topic,
      slug: null,
      isPublic: false,
      memberIds: [viewerId, ...new Set(others)],
    });
    return ok(world.conversationJson(record, viewerId));
  }
  const isPublic = field(body, 'isPublic');
  if (typeof isPublic !== 'boolean') {
    return failure(400, "Kanal turi ko'rsatilmagan", 'VALIDATION_FAILED', ['isPublic']);
  }
  const slugValue = field(body, 'slug');
  if (!isPublic && slugValue !== undefined) {
    return failure(400, 'Yopiq kanalda havola bo‘lmaydi', 'VALIDATION_FAILED', ['slug']);
  }
  let slug: string | null = null;
  if (isPublic) {
    if (typeof slugValue !== 'string' || !SLUG_PATTERN.test(slugValue)) {
      return failure(400, "Kanal havolasi noto'g'ri", 'VALIDATION_FAILED', ['slug']);
    }
    if (slugTaken(world, slugValue)) {
      return failure(409, 'Bu havola band. Boshqasini tanlang.', 'SLUG_TAKEN');
    }
    slug = slugValue;
  }
  const record = newConversation(world, {
    type,
    title,
    topic,
    slug,
    isPublic,
    memberIds: [viewerId],
  });
  return ok(world.conversationJson(record, viewerId));
}

function discover({ world, query, viewerId }: ApiContext): Reply {
  seedDiscovery(world);
  const all = [...world.conversations.values()]
    .filter(discoverable)
    .sort((a, b) => memberCount(world, b) - memberCount(world, a));
  const offset = Number(query.get('cursor') ?? '0') || 0;
  const limit = Number(query.get('limit') ?? String(DISCOVER_PAGE_SIZE)) || DISCOVER_PAGE_SIZE;
  const items = all.slice(offset, offset + limit);
  const hasMore = offset + limit < all.length;
  return ok({
    items: items.map((conversation) => discoverJson(world, conversation, viewerId)),
    nextCursor: hasMore ? String(offset + limit) : null,
    hasMore,
  });
}

function join({ world, body, viewerId }: ApiContext): Reply {
  seedDiscovery(world);
  const conversation = world.conversations.get(textField(body, 'conversationId') ?? '');
  if (conversation === undefined || !discoverable(conversation)) return NOT_FOUND;
  if (!conversation.memberIds.includes(viewerId)) {
    conversation.memberIds.push(viewerId);
    const extras = chatBook(world).of(conversation.id);
    if (extras.memberCount !== undefined) extras.memberCount += 1;
  }
  return ok({ joined: true });
}

export const NEW_CONVERSATION_ROUTES: readonly Route[] = [
  { method: 'POST', pattern: '/chat/conversations/dm', handle: openDm },
  { method: 'POST', pattern: '/chat/conversations', handle: create },
  { method: 'GET', pattern: '/chat/conversations/discover', handle: discover },
  { method: 'POST', pattern: '/chat/conversations/join', handle: join },
];
