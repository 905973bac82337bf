// The viewer's activity: about sixty notifications of every kind over the last ten days (chat,
// post and no links, grouped ones, read and unread), newest first as the service sends them,
// with the newest always on the local day the seed is made (also just after midnight), and a
// control that adds more.
import { ok, type Reply } from './reply';
import type { ControlContext } from './control-context';
import { VIEWER_ID, type NotificationJson, type World } from './world';

const MINUTE_MS = 60_000;

interface Seed {
  readonly type: string;
  readonly actorId: string | null;
  readonly title: string;
  readonly body: string;
  readonly deepLink: string | null;
  readonly groupCount?: number;
}

// One round of kinds; the seed walks it back in time, older rounds read.
const ROUND: readonly Seed[] = [
  {
    type: 'MESSAGE',
    actorId: 'u-dilnoza',
    title: 'Dilnoza Yusupova',
    body: 'Kechqurun qo‘ng‘iroq qilaman.',
    deepLink: '/chat/c-dilnoza',
  },
  {
    type: 'MENTION',
    actorId: 'u-jasur',
    title: 'Jasur Rahimov sizni tilga oldi',
    body: '@aziz, shanba kuni kelasanmi?',
    deepLink: '/chat/c-oila?message=m-oila-3',
  },
  {
    type: 'POST_LIKE',
    actorId: 'u-malika',
    title: 'Malika Tursunova postingizni yoqtirdi',
    body: 'Chorvoq sayohatidan suratlar',
    deepLink: '/posts/p-chorvoq',
    groupCount: 5,
  },
  {
    type: 'FOLLOW',
    actorId: 'u-vali',
    title: 'Vali Alimov sizni kuzatmoqda',
    body: 'Profilingizga obuna bo‘ldi',
    deepLink: '/users/u-vali',
  },
  {
    type: 'MISSED_CALL',
    actorId: 'u-dilnoza',
    title: 'O‘tkazib yuborilgan qo‘ng‘iroq',
    body: 'Dilnoza Yusupova sizga qo‘ng‘iroq qildi',
    deepLink: '/chat/c-dilnoza',
  },
  {
    type: 'FOOD_ORDER_READY',
    actorId: null,
    title: 'Buyurtmangiz tayyor',
    body: '“Lavash Markaz”: 2 ta lavash, 1 ta ayron',
    deepLink: null,
  },
  {
    type: 'BOOKING_CONFIRMED',
    actorId: null,
    title: 'Yozilish tasdiqlandi',
    body: 'Bek sartaroshxonasi, ertaga 10:30',
    deepLink: '/bookings/bk-7',
  },
  {
    type: 'BUSINESS_REVIEW',
    actorId: 'u-aliya',
    title: 'Aliya Qodirova sharh qoldirdi',
    body: '“Xizmat a’lo, yana kelaman!” ★★★★★',
    deepLink: null,
    groupCount: 2,
  },
  {
    type: 'SYSTEM',
    actorId: 'u-tavlo',
    title: 'Tavlo yangiliklari',
    body: 'Yangi versiya chiqdi: qo‘ng‘iroqlar tarixi va tezroq katalog',
    deepLink: null,
  },
  {
    type: 'PROMO',
    actorId: 'u-tavlo',
    title: 'Tavlo Bizness uchun',
    body: 'Biznesingizni bir necha daqiqada qo‘shing',
    deepLink: null,
  },
];

const SEEDED = 60;
// The newest this many are unread; the rest were seen.
const UNREAD = 7;
// Spread over ten days.
const STEP_MINUTES = 240;

/**
 * When the `index`th seed was made: every STEP_MINUTES back from 12 minutes ago, but the newest
 * no earlier than halfway into the local day, so "today" always has one.
 */
function seedTime(index: number, now = Date.now()): number {
  const time = now - (12 + index * STEP_MINUTES) * MINUTE_MS;
  if (index > 0) return time;
  const midnight = new Date(now).setHours(0, 0, 0, 0);
  return Math.max(time, midnight + (now - midnight) / 2);
}

function seedNotification(
  world: World,
  seed: Seed,
  id: string,
  time: number,
  isRead: boolean,
): NotificationJson {
  const actor = seed.actorId === null ? null : world.summary(seed.actorId);
  const createdAt = new Date(time).toISOString();
  return {
    id,
    type: seed.type,
    priority: seed.type === 'MISSED_CALL' ? 'HIGH' : 'NORMAL',
    title: seed.title,
    body: seed.body,
    deepLink: seed.deepLink,
    target: null,
    actor:
      actor === null
        ? null
        : {
            id: actor.id,
            username: actor.username,
            displayName: actor.displayName,
            avatarUrl: null,
            avatarBlurhash: null,
          },
    isRead,
    readAt: isRead ? createdAt : null,
    groupCount: seed.groupCount ?? 1,
    metadata: {},
    createdAt,
  };
}

const FIRST_SEED: Seed = ROUND[0] ?? {
  type: 'SYSTEM',
  actorId: null,
  title: 'Tavlo',
  body: '',
  deepLink: null,
};

function round(index: number): Seed {
  return ROUND[index % ROUND.length] ?? FIRST_SEED;
}

/** The seeded notifications, newest first. */
export function seedActivity(world: World): void {
  for (let index = 0; index < SEEDED; index += 1) {
    world.notifications.push(
      seedNotification(world, round(index), `n-${index + 1}`, seedTime(index), index >= UNREAD),
    );
  }
}

/** The number of unread notifications `seedActivity` leaves. */
export const SEEDED_UNREAD = UNREAD;

export const ACTIVITY_CONTROL_ROUTES = [
  {
    method: 'GET',
    path: '/activity',
    /** The viewer's notifications as the service holds them, newest first. */
    handle: ({ stand }: ControlContext): Reply => ok(stand.world.notifications),
  },
  {
    method: 'POST',
    path: '/activity',
    /** {count, unread?}: that many older notifications below the seeded ones. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const count = typeof input.count === 'number' ? Math.max(0, Math.floor(input.count)) : 40;
      const unread = input.unread === true;
      const first = stand.world.notifications.length;
      for (let index = 0; index < count; index += 1) {
        const number = first + index;
        stand.world.notifications.push(
          seedNotification(
            stand.world,
            round(number),
            `n-${number + 1}`,
            seedTime(number),
            !unread,
          ),
        );
      }
      return ok({ ok: true });
    },
  },
  {
    method: 'POST',
    path: '/activity/new',
    /** {title?, deepLink?}: a new unread notification on top, told to the viewer in real time. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const seed: Seed = {
        ...round(0),
        title: typeof input.title === 'string' ? input.title : round(0).title,
        deepLink: typeof input.deepLink === 'string' ? input.deepLink : round(0).deepLink,
      };
      const notification = seedNotification(
        stand.world,
        seed,
        stand.world.newId('n'),
        Date.now(),
        false,
      );
      stand.world.notifications.unshift(notification);
      stand.emit('notification.new', { notification }, VIEWER_ID);
      return ok(notification);
    },
  },
];

const DEMO_ACTIVITY_EVERY_MS = 3 * 60_000;

/** In the demo a new notification arrives now and then, as the real service's would. */
export function startDemoActivity(
  world: () => World,
  emit: (event: string, payload: unknown, userId?: string) => void,
) {
  let next = 0;
  const timer = setInterval(() => {
    const current = world();
    const notification = seedNotification(
      current,
      round(next),
      current.newId('n'),
      Date.now(),
      false,
    );
    next += 1;
    current.notifications.unshift(notification);
    emit('notification.new', { notification }, VIEWER_ID);
  }, DEMO_ACTIVITY_EVERY_MS);
  timer.unref();
  return timer;
}
