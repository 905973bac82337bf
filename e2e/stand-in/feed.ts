// Past 500 lines as a test fixture: the seeded posts and comments sit beside the feed routes.
// The feed of the stand-in: about sixty Uzbek posts of the demo's people in both scopes (text,
// photos, reels and polls), their likes, shares, views, comments and poll votes, publishing, and
// the control hook that adds many generated posts. Pictures are data: URLs (the shell refuses
// http images); reels play the media host's clip.

import { failure, ok, type Reply } from './reply';
import type { ApiContext, Route } from './route';
import type { ControlContext } from './control-context';
import { MEDIA_PATH } from './media-host';
import { VIEWER_ID, type MediaAssetJson, type World } from './world';

type Scope = 'following' | 'explore';
type PostType = 'TEXT' | 'PHOTO' | 'VIDEO' | 'POLL';

const NOT_FOUND = failure(404, 'Post topilmadi', 'NOT_FOUND');
const FORBIDDEN = failure(403, "Bu amal uchun huquqingiz yo'q", 'FORBIDDEN');
const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

interface PollOptionRecord {
  id: string;
  text: string;
  /** Votes of people outside the demo, so counts look lived-in. */
  extraVotes: number;
  voters: Map<string, string>;
}

interface PollRecord {
  options: PollOptionRecord[];
  allowsMultipleAnswers: boolean;
  isAnonymous: boolean;
  closesAt: string | null;
  isClosed: boolean;
  closedAt: string | null;
  extraVoters: number;
}

interface CommentRecord {
  id: string;
  authorId: string;
  body: string;
  createdAt: string;
}

interface PostRecord {
  id: string;
  type: PostType;
  body: string | null;
  authorId: string;
  media: MediaAssetJson[];
  hashtags: string[];
  visibility: 'PUBLIC' | 'FOLLOWERS';
  scopes: Scope[];
  poll: PollRecord | null;
  likes: number;
  likedBy: Set<string>;
  shares: number;
  views: number;
  comments: CommentRecord[];
  extraComments: number;
  publishedAt: string;
  deleted: boolean;
}

/** A flat picture with a sun and hills in `colour`, as a data: URL. */
export function feedPictureUrl(colour: string, label = ''): string {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="640" height="480" viewBox="0 0 640 480"><rect width="640" height="480" fill="${colour}"/><circle cx="500" cy="120" r="60" fill="#fff3" /><path d="M0 380 L180 250 L330 360 L470 260 L640 380 V480 H0Z" fill="#0003"/><text x="32" y="448" font-family="sans-serif" font-size="32" fill="#fff">${label}</text></svg>`;
  return `data:image/svg+xml,${encodeURIComponent(svg)}`;
}

function photo(id: string, colour: string, label: string): MediaAssetJson {
  const url = feedPictureUrl(colour, label);
  return {
    id,
    kind: 'IMAGE',
    status: 'READY',
    url,
    thumbUrl: url,
    mimeType: 'image/svg+xml',
    width: 640,
    height: 480,
    durationMs: null,
  };
}

function reel(origin: string, id: string, colour: string, label: string): MediaAssetJson {
  return {
    id,
    kind: 'VIDEO',
    status: 'READY',
    url: `${origin}${MEDIA_PATH}clip.mp4?reel=${id}`,
    thumbUrl: feedPictureUrl(colour, label),
    mimeType: 'video/mp4',
    width: 320,
    height: 180,
    durationMs: 2000,
  };
}

const PEOPLE = ['u-dilnoza', 'u-jasur', 'u-malika', 'u-tavlo', VIEWER_ID] as const;
const EXPLORERS = ['u-otabek', 'u-nodira', 'u-sardor', 'u-shahlo', 'u-vali', 'u-aliya'] as const;

const TEXTS: readonly string[] = [
  "Bugun Chorvoqda tong ajoyib bo'ldi. Suv tiniq, havo salqin — dam olish uchun eng yaxshi joy!",
  "Yangi kitob o'qishni boshladim: «O'tkan kunlar». Har safar qayta o'qiganda yangi narsa topaman.",
  "Toshkentda kuz boshlandi, chinorlar sarg'aymoqda. Kechqurun Anhor bo'yida sayr qilish zavqli.",
  'Ertaga ertalab soat 9 da jamoamiz bilan yangi loyiha taqdimoti. Hammaga omad!',
  'Onamning palovi — dunyodagi eng mazali taom. Bugun yakshanba, uyda oilaviy osh.',
  "Samarqandga poyezdda borib keldim. Afrosiyob tez va qulay, Registon esa kechasi yanada go'zal.",
  "Kim Yunusobodda yaxshi sport zal biladi? Tavsiya qilsangiz, xursand bo'lardim.",
  "Farg'ona vodiysidan yangi uzum keldi. Bozorda kilosi 12 ming so'm.",
  "Bugun birinchi marta 10 km yugurdim. Sekin bo'lsa ham, to'xtamadim!",
  "Do'stlar, Navro'z bayramiga tayyorgarlik boshlandi. Sumalak kim pishiradi?",
  "Tavlo'da yangi imkoniyat: endi postlarda so'rovnoma ham qo'shish mumkin.",
  "Buxoroning eski shahrida ustalar hali ham mis o'ymakorligi bilan shug'ullanishadi.",
];
const HASHTAGS: readonly string[][] = [
  ['chorvoq', 'tabiat'],
  ['kitob'],
  ['toshkent', 'kuz'],
  [],
  ['osh', 'oila'],
  ['samarqand', 'sayohat'],
  [],
  ['bozor'],
  ['yugurish', 'sport'],
  ['navruz'],
  ['tavlo'],
  ['buxoro', 'hunarmandchilik'],
];
const COLOURS = ['#2f7a6b', '#c0843b', '#5b5fc7', '#b04e8c', '#3b7ac0', '#7a9a3a', '#b5542d'];
const PLACES = ['Chorvoq', 'Registon', 'Chimyon', 'Xiva', 'Anhor', 'Buxoro', 'Zomin'];
const COMMENTS: readonly string[] = [
  'Juda chiroyli! Qachon borgansiz?',
  "Zo'r, davom eting!",
  'Rahmat, foydali maslahat.',
  'Men ham shu fikrdaman.',
  'Keyingi safar bizni ham olib keting 😊',
];

export class FeedBook {
  readonly posts: PostRecord[] = [];
  /** Posts created by publishing, keyed by author and nonce: a replay answers the first. */
  readonly byNonce = new Map<string, PostRecord>();
  /** Armed faults of the next publishes, met after the post is stored. */
  publishFaults: 'drop'[] = [];
  /** Armed faults of the next comments, met after the comment is stored. */
  commentFaults: 'drop'[] = [];
  private next = 1;

  constructor(
    private readonly world: World,
    origin: string,
  ) {
    this.seed(origin);
  }

  newId(prefix: string): string {
    return `${prefix}-${String(this.next++)}`;
  }

  add(change: Partial<PostRecord> & Pick<PostRecord, 'authorId' | 'type'>): PostRecord {
    const post: PostRecord = {
      id: this.newId('post'),
      body: null,
      media: [],
      hashtags: [],
      visibility: 'PUBLIC',
      scopes: ['following', 'explore'],
      poll: null,
      likes: 0,
      likedBy: new Set(),
      shares: 0,
      views: 0,
      comments: [],
      extraComments: 0,
      publishedAt: new Date().toISOString(),
      deleted: false,
      ...change,
    };
    this.posts.push(post);
    return post;
  }

  private seed(origin: string): void {
    const now = Date.now();
    const ago = (ms: number) => new Date(now - ms).toISOString();
    // Named posts the suites and the demo point at.
    this.add({
      id: 'post-chorvoq',
      type: 'PHOTO',
      authorId: 'u-dilnoza',
      body: "Chorvoqdagi dam olish kunlarimizdan bir nechta surat. Tog' havosi — eng yaxshi dori!",
      media: ['#2f7a6b', '#3b7ac0', '#7a9a3a', '#c0843b', '#5b5fc7'].map((colour, index) =>
        photo(`md-chorvoq-${String(index + 1)}`, colour, `Chorvoq ${String(index + 1)}`),
      ),
      hashtags: ['chorvoq', 'tabiat'],
      likes: 12_345,
      shares: 87,
      views: 154_200,
      extraComments: 40,
      comments: [
        {
          id: 'cm-1',
          authorId: 'u-jasur',
          body: 'Juda chiroyli! Qachon borgansiz?',
          createdAt: ago(40 * MINUTE),
        },
        {
          id: 'cm-2',
          authorId: 'u-malika',
          body: 'Keyingi safar bizni ham olib keting 😊',
          createdAt: ago(25 * MINUTE),
        },
      ],
      publishedAt: ago(2 * HOUR),
    });
    this.add({
      id: 'post-reel-registon',
      type: 'VIDEO',
      authorId: 'u-jasur',
      body: "Registon kechasi. Chiroqlar yonganda maydon butunlay boshqacha ko'rinadi — albatta borib ko'ring! Samarqandga har kuni Afrosiyob poyezdi qatnaydi, yo'l ikki soatdan sal ko'proq. Kechki payt sovuq bo'ladi, issiq kiyim oling.",
      media: [reel(origin, 'md-reel-registon', '#5b5fc7', 'Registon')],
      hashtags: ['samarqand'],
      likes: 9_999,
      shares: 312,
      views: 48_000,
      publishedAt: ago(3 * HOUR),
    });
    this.add({
      id: 'post-poll-taom',
      type: 'POLL',
      authorId: 'u-malika',
      body: 'Yakshanba kuni qaysi taomni pishiray?',
      poll: {
        options: [
          {
            id: 'opt-osh',
            text: 'Osh',
            extraVotes: 14,
            voters: new Map([['u-dilnoza', ago(HOUR)]]),
          },
          {
            id: 'opt-manti',
            text: 'Manti',
            extraVotes: 9,
            voters: new Map([['u-jasur', ago(2 * HOUR)]]),
          },
          { id: 'opt-shurva', text: "Sho'rva", extraVotes: 4, voters: new Map() },
        ],
        allowsMultipleAnswers: false,
        isAnonymous: false,
        closesAt: ago(-2 * DAY - HOUR),
        isClosed: false,
        closedAt: null,
        extraVoters: 27,
      },
      likes: 34,
      views: 1_250,
      publishedAt: ago(5 * HOUR),
    });
    this.add({
      id: 'post-poll-sayohat',
      type: 'POLL',
      authorId: VIEWER_ID,
      body: "Yozgi ta'tilda qayerga borish kerak? Bir nechtasini tanlang.",
      poll: {
        options: [
          { id: 'opt-xiva', text: 'Xiva', extraVotes: 7, voters: new Map() },
          { id: 'opt-zomin', text: 'Zomin', extraVotes: 6, voters: new Map() },
          { id: 'opt-chimyon', text: 'Chimyon', extraVotes: 3, voters: new Map() },
        ],
        allowsMultipleAnswers: true,
        isAnonymous: true,
        closesAt: null,
        isClosed: false,
        closedAt: null,
        extraVoters: 10,
      },
      likes: 5,
      views: 420,
      visibility: 'FOLLOWERS',
      scopes: ['following'],
      publishedAt: ago(7 * HOUR),
    });
    this.add({
      id: 'post-aziz-matn',
      type: 'TEXT',
      authorId: VIEWER_ID,
      body: "Bugun Tavlo'ning yangi lentasini sinab ko'ryapman. Fikrlaringizni yozing!",
      hashtags: ['tavlo'],
      likes: 0,
      views: 96,
      publishedAt: ago(30 * MINUTE),
    });
    this.add({
      id: 'post-reel-chimyon',
      type: 'VIDEO',
      authorId: 'u-tavlo',
      body: null,
      media: [reel(origin, 'md-reel-chimyon', '#2f7a6b', 'Chimyon')],
      likes: 2_140,
      shares: 45,
      views: 19_800,
      scopes: ['explore'],
      publishedAt: ago(9 * HOUR),
    });
    this.add({
      id: 'post-otgan-yil',
      type: 'TEXT',
      authorId: 'u-tavlo',
      body: 'Tavlo ishga tushdi! Birinchi foydalanuvchilarimizga katta rahmat.',
      likes: 5_210,
      shares: 900,
      views: 240_000,
      publishedAt: new Date(new Date(now).getFullYear() - 1, 2, 21, 10).toISOString(),
    });
    // The rest: every kind, spread over the last weeks, half of them in explore only.
    for (let n = 0; n < 53; n += 1) {
      const people = n % 2 === 0 ? PEOPLE : EXPLORERS;
      const authorId = people[n % people.length] ?? VIEWER_ID;
      const kind: PostType =
        n % 9 === 4 ? 'VIDEO' : n % 4 === 1 ? 'PHOTO' : n % 11 === 7 ? 'POLL' : 'TEXT';
      const text = TEXTS[n % TEXTS.length] ?? '';
      const colour = COLOURS[n % COLOURS.length] ?? '#5b5fc7';
      const place = PLACES[n % PLACES.length] ?? 'Toshkent';
      const photos = 1 + (n % 4);
      this.add({
        type: kind,
        authorId,
        body: text,
        hashtags: [...(HASHTAGS[n % HASHTAGS.length] ?? [])],
        media:
          kind === 'PHOTO'
            ? Array.from({ length: photos }, (_, index) =>
                photo(
                  `md-seed-${String(n)}-${String(index)}`,
                  COLOURS[(n + index) % COLOURS.length] ?? colour,
                  place,
                ),
              )
            : kind === 'VIDEO'
              ? [reel(origin, `md-seed-reel-${String(n)}`, colour, place)]
              : [],
        poll:
          kind === 'POLL'
            ? {
                options: [
                  { id: `opt-${String(n)}-ha`, text: 'Ha', extraVotes: n, voters: new Map() },
                  { id: `opt-${String(n)}-yoq`, text: "Yo'q", extraVotes: 3, voters: new Map() },
                ],
                allowsMultipleAnswers: false,
                isAnonymous: true,
                closesAt: new Date(now + (n % 3) * DAY + 5 * HOUR).toISOString(),
                isClosed: n % 3 === 2,
                closedAt: null,
                extraVoters: n + 3,
              }
            : null,
        scopes: people === PEOPLE ? ['following', 'explore'] : ['explore'],
        likes: (n * 37) % 400,
        shares: n % 13,
        views: 200 + n * 113,
        extraComments: n % 5,
        comments:
          n % 6 === 0
            ? [
                {
                  id: `cm-seed-${String(n)}`,
                  authorId: 'u-malika',
                  body: COMMENTS[n % COMMENTS.length] ?? '',
                  createdAt: ago(n * 3 * HOUR),
                },
              ]
            : [],
        publishedAt: ago(10 * HOUR + n * 7 * HOUR),
      });
    }
  }

  /** Posts of a scope, newest first, optionally of some types. */
  list(scope: string, types: readonly string[] | null): PostRecord[] {
    return this.posts
      .filter((post) => !post.deleted && post.scopes.includes(scope as Scope))
      .filter((post) => types === null || types.includes(post.type))
      .sort((a, b) => b.publishedAt.localeCompare(a.publishedAt));
  }

  find(id: string | undefined): PostRecord | undefined {
    return this.posts.find((post) => post.id === id && !post.deleted);
  }

  /** `count` text (or video) posts in both scopes, older than every seeded one. */
  addGenerated(count: number, type: 'TEXT' | 'VIDEO' = 'TEXT'): number {
    const oldest = Math.min(...this.posts.map((post) => Date.parse(post.publishedAt)), Date.now());
    for (let n = 0; n < count; n += 1) {
      const place = PLACES[n % PLACES.length] ?? 'Toshkent';
      this.add({
        type,
        authorId: PEOPLE[n % PEOPLE.length] ?? VIEWER_ID,
        body: `${TEXTS[n % TEXTS.length] ?? ''} (#${String(n + 1)})`,
        media:
          type === 'VIDEO'
            ? [
                reel(
                  this.world.origin,
                  this.newId('md-gen-reel'),
                  COLOURS[n % COLOURS.length] ?? '#5b5fc7',
                  place,
                ),
              ]
            : [],
        likes: n % 50,
        views: n,
        publishedAt: new Date(oldest - (n + 1) * MINUTE).toISOString(),
      });
    }
    return this.posts.length;
  }

  pollJson(poll: PollRecord, post: PostRecord, viewerId: string) {
    const voted = poll.options
      .filter((option) => option.voters.has(viewerId))
      .map((option) => option.id);
    const canSeeResults = voted.length > 0 || poll.isClosed || post.authorId === viewerId;
    const people = new Set(poll.options.flatMap((option) => [...option.voters.keys()]));
    return {
      options: poll.options.map((option) => ({
        id: option.id,
        text: option.text,
        voteCount: canSeeResults ? option.extraVotes + option.voters.size : null,
      })),
      voterCount: poll.extraVoters + people.size,
      allowsMultipleAnswers: poll.allowsMultipleAnswers,
      isAnonymous: poll.isAnonymous,
      closesAt: poll.closesAt,
      closedAt: poll.closedAt,
      isClosed: poll.isClosed,
      viewer: {
        votedOptionIds: voted,
        canSeeResults,
        canVote: !poll.isClosed && voted.length === 0,
        canRetract: !poll.isClosed && voted.length > 0,
        canClose: !poll.isClosed && post.authorId === viewerId,
        canViewVoters: !poll.isAnonymous && canSeeResults,
      },
    };
  }

  postJson(post: PostRecord, viewerId: string) {
    return {
      id: post.id,
      type: post.type,
      body: post.body,
      linkPreview: null,
      author: { ...this.world.summary(post.authorId, viewerId), avatarThumbUrl: null },
      media: post.media,
      hashtags: post.hashtags,
      quotedPost: null,
      parentPostId: null,
      location: null,
      visibility: post.visibility,
      language: 'uz',
      status: 'PUBLISHED',
      isPinned: false,
      isLahza: false,
      poll: post.poll === null ? null : this.pollJson(post.poll, post, viewerId),
      stats: {
        likes: post.likes,
        comments: post.comments.length + post.extraComments,
        replies: 0,
        shares: post.shares,
        views: post.views,
      },
      viewer: {
        isLiked: post.likedBy.has(viewerId),
        isAuthor: post.authorId === viewerId,
        isReposted: false,
      },
      publishedAt: post.publishedAt,
      createdAt: post.publishedAt,
      updatedAt: post.publishedAt,
    };
  }

  commentJson(post: PostRecord, comment: CommentRecord, viewerId: string) {
    return {
      id: comment.id,
      postId: post.id,
      body: comment.body,
      parentCommentId: null,
      author: { ...this.world.summary(comment.authorId, viewerId), avatarThumbUrl: null },
      stats: { likes: 0, replies: 0 },
      viewer: { isLiked: false, isAuthor: comment.authorId === viewerId },
      replies: [],
      createdAt: comment.createdAt,
      updatedAt: comment.createdAt,
    };
  }
}

const books = new WeakMap<World, FeedBook>();

export function feedBook(world: World): FeedBook {
  const existing = books.get(world);
  if (existing) return existing;
  const book = new FeedBook(world, world.origin);
  books.set(world, book);
  return book;
}

/** Offset cursors: the index of the first item, as text. */
function offsetPage<T>(items: readonly T[], query: URLSearchParams, defaultLimit: number) {
  const offset = Number(query.get('cursor') ?? '0') || 0;
  const limit = Number(query.get('limit') ?? String(defaultLimit)) || defaultLimit;
  const hasMore = offset + limit < items.length;
  return {
    items: items.slice(offset, offset + limit),
    nextCursor: hasMore ? String(offset + limit) : null,
    hasMore,
  };
}

function field(body: unknown, name: string): unknown {
  return typeof body === 'object' && body !== null
    ? (body as Record<string, unknown>)[name]
    : undefined;
}

function postOf(context: ApiContext): PostRecord | undefined {
  return feedBook(context.world).find(context.params.postId);
}

function pollReply(
  context: ApiContext,
  change: (poll: PollRecord, post: PostRecord) => Reply | null,
): Reply {
  const post = postOf(context);
  if (post?.poll === undefined || post.poll === null) return NOT_FOUND;
  const refused = change(post.poll, post);
  if (refused !== null) return refused;
  return ok({
    postId: post.id,
    poll: feedBook(context.world).pollJson(post.poll, post, context.viewerId),
  });
}

const CLOSED = failure(409, "So'rovnoma yakunlangan", 'POLL_CLOSED');

export const FEED_ROUTES: readonly Route[] = [
  {
    method: 'GET',
    pattern: '/posts/feed/:scope',
    handle: (context) => {
      const { scope = '' } = context.params;
      if (scope !== 'following' && scope !== 'explore') return NOT_FOUND;
      const types = context.query.get('types');
      const book = feedBook(context.world);
      const posts = book.list(scope, types === null ? null : types.split(','));
      const page = offsetPage(posts, context.query, 24);
      return ok({
        ...page,
        items: page.items.map((post) => book.postJson(post, context.viewerId)),
      });
    },
  },
  {
    method: 'POST',
    pattern: '/posts/views',
    handle: (context) => {
      const ids = field(context.body, 'postIds');
      if (!Array.isArray(ids)) return failure(422, "postIds noto'g'ri", 'VALIDATION_FAILED');
      let recorded = 0;
      for (const id of ids) {
        const post = feedBook(context.world).find(typeof id === 'string' ? id : undefined);
        if (post === undefined) continue;
        post.views += 1;
        recorded += 1;
      }
      return ok({ recorded });
    },
  },
  ...(['POST', 'DELETE'] as const).map((method): Route => ({
    method,
    pattern: '/posts/:postId/like',
    handle: (context) => {
      const post = postOf(context);
      if (post === undefined) return NOT_FOUND;
      const had = post.likedBy.has(context.viewerId);
      if (method === 'POST' && !had) {
        post.likedBy.add(context.viewerId);
        post.likes += 1;
      }
      if (method === 'DELETE' && had) {
        post.likedBy.delete(context.viewerId);
        post.likes = Math.max(0, post.likes - 1);
      }
      return ok({ liked: post.likedBy.has(context.viewerId), likeCount: post.likes });
    },
  })),
  {
    method: 'POST',
    pattern: '/posts/:postId/share',
    handle: (context) => {
      const post = postOf(context);
      if (post === undefined) return NOT_FOUND;
      post.shares += 1;
      return ok({ shareCount: post.shares });
    },
  },
  {
    method: 'DELETE',
    pattern: '/posts/:postId',
    handle: (context) => {
      const post = postOf(context);
      if (post === undefined) return NOT_FOUND;
      if (post.authorId !== context.viewerId) return FORBIDDEN;
      post.deleted = true;
      return ok({ deleted: true });
    },
  },
  {
    method: 'POST',
    pattern: '/posts',
    handle: (context) => {
      const { body, world, viewerId } = context;
      const book = feedBook(world);
      const type = field(body, 'type');
      const text = field(body, 'body');
      const visibility = field(body, 'visibility') === 'FOLLOWERS' ? 'FOLLOWERS' : 'PUBLIC';
      const nonce = field(body, 'clientNonce');
      if (typeof nonce !== 'string') {
        return failure(422, 'clientNonce kerak', 'VALIDATION_FAILED');
      }
      const nonceKey = `${viewerId}\u0000${nonce}`;
      const replayed = book.byNonce.get(nonceKey);
      if (replayed !== undefined) return ok(book.postJson(replayed, viewerId));
      const stored = (post: PostRecord): Reply => {
        book.byNonce.set(nonceKey, post);
        if (book.publishFaults.shift() === 'drop') return { status: 201, drop: true };
        return ok(book.postJson(post, viewerId), 201);
      };
      if (type === 'POLL') {
        const poll = field(body, 'poll');
        const options = field(poll, 'options');
        if (typeof text !== 'string' || !Array.isArray(options) || options.length < 2) {
          return failure(422, "So'rovnoma noto'g'ri", 'VALIDATION_FAILED');
        }
        const seconds = field(poll, 'durationSeconds');
        const post = book.add({
          type: 'POLL',
          authorId: viewerId,
          body: text,
          visibility,
          poll: {
            options: options.map((option, index) => ({
              id: book.newId(`opt-${String(index)}`),
              text: String(option),
              extraVotes: 0,
              voters: new Map(),
            })),
            allowsMultipleAnswers: field(poll, 'allowsMultipleAnswers') === true,
            isAnonymous: field(poll, 'isAnonymous') !== false,
            closesAt:
              typeof seconds === 'number'
                ? new Date(Date.now() + seconds * 1000).toISOString()
                : null,
            isClosed: false,
            closedAt: null,
            extraVoters: 0,
          },
        });
        return stored(post);
      }
      const mediaIds = field(body, 'mediaIds');
      const media: MediaAssetJson[] = [];
      for (const id of Array.isArray(mediaIds) ? mediaIds : []) {
        const upload = world.uploads.get(String(id));
        if (!upload) return failure(422, 'Media topilmadi', 'MEDIA_NOT_FOUND');
        media.push(upload.asset);
      }
      if (typeof text !== 'string' && media.length === 0) {
        return failure(422, "Post bo'sh", 'VALIDATION_FAILED');
      }
      const post = book.add({
        type: type === 'VIDEO' || type === 'PHOTO' ? type : 'TEXT',
        authorId: viewerId,
        body: typeof text === 'string' ? text : null,
        media,
        visibility,
      });
      return stored(post);
    },
  },
  {
    method: 'POST',
    pattern: '/posts/:postId/poll/vote',
    handle: (context) =>
      pollReply(context, (poll) => {
        if (poll.isClosed) return CLOSED;
        const ids = field(context.body, 'optionIds');
        const chosen = Array.isArray(ids) ? ids.map(String) : [];
        const valid = chosen.filter((id) => poll.options.some((option) => option.id === id));
        if (valid.length === 0 || (!poll.allowsMultipleAnswers && valid.length > 1)) {
          return failure(422, 'Javob tanlang', 'VALIDATION_FAILED');
        }
        const at = new Date().toISOString();
        for (const option of poll.options) {
          option.voters.delete(context.viewerId);
          if (valid.includes(option.id)) option.voters.set(context.viewerId, at);
        }
        return null;
      }),
  },
  {
    method: 'DELETE',
    pattern: '/posts/:postId/poll/vote',
    handle: (context) =>
      pollReply(context, (poll) => {
        if (poll.isClosed) return CLOSED;
        for (const option of poll.options) option.voters.delete(context.viewerId);
        return null;
      }),
  },
  {
    method: 'POST',
    pattern: '/posts/:postId/poll/close',
    handle: (context) =>
      pollReply(context, (poll, post) => {
        if (post.authorId !== context.viewerId) return FORBIDDEN;
        poll.isClosed = true;
        poll.closedAt = new Date().toISOString();
        return null;
      }),
  },
  {
    method: 'GET',
    pattern: '/posts/:postId/poll/voters',
    handle: (context) => {
      const post = postOf(context);
      const option = post?.poll?.options.find(
        (entry) => entry.id === context.query.get('optionId'),
      );
      if (post === undefined || option === undefined) return NOT_FOUND;
      if (post.poll?.isAnonymous === true) return FORBIDDEN;
      const voters = [...option.voters.entries()]
        .sort((a, b) => b[1].localeCompare(a[1]))
        .map(([userId, votedAt]) => ({
          ...context.world.summary(userId, context.viewerId),
          avatarThumbUrl: null,
          votedAt,
        }));
      return ok(offsetPage(voters, context.query, 30));
    },
  },
  {
    method: 'GET',
    pattern: '/posts/:postId/comments',
    handle: (context) => {
      const post = postOf(context);
      if (post === undefined) return NOT_FOUND;
      const book = feedBook(context.world);
      const newest = [...post.comments].sort((a, b) => b.createdAt.localeCompare(a.createdAt));
      const page = offsetPage(newest, context.query, 30);
      return ok({
        ...page,
        items: page.items.map((comment) => book.commentJson(post, comment, context.viewerId)),
      });
    },
  },
  {
    method: 'POST',
    pattern: '/posts/:postId/comments',
    handle: (context) => {
      const post = postOf(context);
      if (post === undefined) return NOT_FOUND;
      const text = field(context.body, 'body');
      if (typeof text !== 'string' || text.trim() === '') {
        return failure(422, "Izoh bo'sh", 'VALIDATION_FAILED');
      }
      const book = feedBook(context.world);
      const comment = {
        id: book.newId('cm'),
        authorId: context.viewerId,
        body: text,
        createdAt: new Date().toISOString(),
      };
      post.comments.push(comment);
      if (book.commentFaults.shift() === 'drop') return { status: 201, drop: true };
      return ok(book.commentJson(post, comment, context.viewerId), 201);
    },
  },
];

export const FEED_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/feed/posts',
    handle: ({ stand, input }: ControlContext): Reply => {
      const count = typeof input.count === 'number' ? input.count : 0;
      const type = input.type === 'VIDEO' ? 'VIDEO' : 'TEXT';
      return ok({ posts: feedBook(stand.world).addGenerated(count, type) });
    },
  },
  {
    method: 'POST',
    path: '/feed/faults',
    /** {faults: ["drop", ...]}: the next publishes store their post, then drop the connection. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const faults = Array.isArray(input.faults) ? input.faults : [];
      const book = feedBook(stand.world);
      book.publishFaults = faults.filter((fault): fault is 'drop' => fault === 'drop');
      return ok({ faults: book.publishFaults });
    },
  },
  {
    method: 'POST',
    path: '/feed/comment-faults',
    /** {faults: ["drop", ...]}: the next comments are stored, then the connection is dropped. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const faults = Array.isArray(input.faults) ? input.faults : [];
      const book = feedBook(stand.world);
      book.commentFaults = faults.filter((fault): fault is 'drop' => fault === 'drop');
      return ok({ faults: book.commentFaults });
    },
  },
  {
    method: 'GET',
    path: '/feed/comments',
    /** ?postId=: the post's comments, oldest first, with their authors and bodies. */
    handle: ({ stand, query }: ControlContext): Reply => {
      const post = feedBook(stand.world).posts.find((item) => item.id === query.get('postId'));
      return ok(
        (post?.comments ?? []).map((comment) => ({
          id: comment.id,
          authorId: comment.authorId,
          body: comment.body,
        })),
      );
    },
  },
  {
    method: 'GET',
    path: '/feed/published',
    /** The posts publishing created, oldest first, with their bodies. */
    handle: ({ stand }: ControlContext): Reply =>
      ok(
        [...feedBook(stand.world).byNonce.values()].map((post) => ({
          id: post.id,
          body: post.body,
          mediaIds: post.media.map((asset) => asset.id),
        })),
      ),
  },
];
