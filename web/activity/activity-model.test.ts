// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Notification } from '../service/types';
import {
  activityDayGroups,
  activityKind,
  activityListRows,
  activityRelativeTime,
  chatLinkConversation,
  filterActivity,
} from './activity-model';
import { markedRead, unmarked } from './use-mark-activity-read';

function notification(id: string, overrides: Partial<Notification> = {}): Notification {
  return {
    id,
    type: 'MESSAGE',
    priority: 'NORMAL',
    title: 'Dilnoza Yusupova',
    body: 'Salom!',
    deepLink: null,
    target: null,
    actor: null,
    isRead: false,
    readAt: null,
    groupCount: 1,
    metadata: {},
    createdAt: '2026-12-13T08:00:00Z',
    ...overrides,
  };
}

describe('the kind of a notification', () => {
  it.each([
    ['MESSAGE', 'Xabar'],
    ['MENTION', 'Sizni tilga oldi'],
    ['FOLLOW', 'Yangi kuzatuvchi'],
    ['POST_LIKE', 'Reaksiya'],
    ['BUSINESS_REVIEW', 'Reaksiya'],
    ['MISSED_CALL', "O'tkazib yuborilgan"],
    ['MODERATION', 'Tavlo tizimi'],
    ['SYSTEM', 'Tavlo tizimi'],
    ['FOOD_ORDER_READY', 'Xizmat yangiligi'],
    ['BOOKING_CONFIRMED', 'Xizmat yangiligi'],
    ['WALLET_TOPUP', 'Xizmat yangiligi'],
    // A like on an order is a reaction: the first rule that applies wins.
    ['ORDER_LIKE', 'Reaksiya'],
    ['PROMO', 'Tavlo yangiligi'],
    ['message', 'Tavlo yangiligi'],
  ])('%s reads "%s"', (type, label) => {
    expect(activityKind(type).label).toBe(label);
  });
});

describe('links of notifications', () => {
  it.each([
    ['/chat/c-oila', 'c-oila'],
    ['/chat/c-oila/m-7', 'c-oila'],
    ['/chat/c-oila?message=m-7', 'c-oila'],
    ['/chat/c-oila#m-7', 'c-oila'],
    // Taken as written, not decoded.
    ['/chat/c%2Foila', 'c%2Foila'],
    ['/chat/', null],
    ['/posts/p-1', null],
    ['https://tavlo.uz/chat/c-oila', null],
    [null, null],
  ])('%s opens %s', (link, conversation) => {
    expect(chatLinkConversation(link)).toBe(conversation);
  });
});

describe('day groups', () => {
  const now = new Date(2026, 11, 13, 15, 0);
  const at = (day: number, hour: number) => new Date(2026, 11, day, hour).toISOString();

  it('cuts consecutive items of one day into a group, in the order sent', () => {
    const groups = activityDayGroups(
      [
        notification('a', { createdAt: at(13, 14) }),
        notification('b', { createdAt: at(13, 1) }),
        notification('c', { createdAt: at(12, 23) }),
        notification('d', { createdAt: at(9, 10) }),
        // Out of order from the service: a new group, not a join with the first.
        notification('e', { createdAt: at(13, 9) }),
      ],
      now,
    );
    expect(groups.map((group) => [group.label, group.items.map((item) => item.id)])).toEqual([
      ['Bugun', ['a', 'b']],
      ['Kecha', ['c']],
      ['9 Dekabr', ['d']],
      ['Bugun', ['e']],
    ]);
  });

  it('puts an item with a broken time in a group without a label, and gives it no time', () => {
    const broken = notification('x', { createdAt: 'kecha' });
    expect(activityDayGroups([broken], now)).toEqual([{ label: '', items: [broken] }]);
    expect(activityRelativeTime('kecha')).toBe('');
  });
});

describe('the rows of the windowed list', () => {
  it('puts each day heading before its items, with keys unique when a day comes back', () => {
    const rows = activityListRows([
      { label: 'Bugun', items: [notification('a'), notification('b')] },
      { label: 'Kecha', items: [notification('c')] },
      { label: 'Bugun', items: [notification('d')] },
    ]);
    expect(rows.map((row) => (row.kind === 'day' ? row.label : row.item.id))).toEqual([
      'Bugun',
      'a',
      'b',
      'Kecha',
      'c',
      'Bugun',
      'd',
    ]);
    expect(new Set(rows.map((row) => row.key)).size).toBe(rows.length);
  });

  it('has no rows for no items', () => {
    expect(activityListRows([])).toEqual([]);
  });
});

describe('filters and marking read', () => {
  const items = [
    notification('a'),
    notification('b', { isRead: true }),
    notification('c', { type: 'MENTION' }),
  ];

  it.each([
    ['all', ['a', 'b', 'c']],
    ['unread', ['a', 'c']],
    ['mentions', ['c']],
  ] as const)('"%s" keeps %s', (filter, ids) => {
    expect(filterActivity(items, filter).map((item) => item.id)).toEqual(ids);
  });

  const pages = {
    pageParams: [null, 'next'],
    pages: [
      { items: items.slice(0, 2), nextCursor: 'next', hasMore: true, unreadCount: 3 },
      { items: items.slice(2), nextCursor: null, hasMore: false, unreadCount: 3 },
    ],
  };

  // Every page carries the viewer's whole total; the header shows the first page's.
  it.each([
    ['on the first page', ['a', 'b'], [2, 2]],
    ['on the second page', ['c'], [2, 2]],
    ['on both pages', ['a', 'c'], [1, 1]],
  ])('marks chosen unread items %s and lowers the total on every page', (_where, ids, totals) => {
    const { pages: marked, marking } = markedRead(pages, ids, '2026-12-13T09:00:00Z');
    expect(marked.pages.map((page) => page.unreadCount)).toEqual(totals);
    expect([...marking.before.keys()]).toEqual(ids.filter((id) => id !== 'b'));
  });

  it('sets the time only on the items it marks', () => {
    const { pages: marked } = markedRead(pages, ['a', 'b'], '2026-12-13T09:00:00Z');
    expect(marked.pages[0]?.items.map((item) => [item.id, item.isRead, item.readAt])).toEqual([
      ['a', true, '2026-12-13T09:00:00Z'],
      ['b', true, null],
    ]);
  });

  it('marks every loaded item for all, and every count becomes 0', () => {
    const { pages: marked } = markedRead(pages, undefined, '2026-12-13T09:00:00Z');
    expect(marked.pages.flatMap((page) => page.items).every((item) => item.isRead)).toBe(true);
    expect(marked.pages.map((page) => page.unreadCount)).toEqual([0, 0]);
  });

  it('takes back one marking and leaves another made meanwhile', () => {
    const first = markedRead(pages, ['a'], '2026-12-13T09:00:00Z');
    const second = markedRead(first.pages, ['c'], '2026-12-13T09:01:00Z');
    const back = unmarked(second.pages, first.marking);
    const unread = back.pages.flatMap((page) => page.items).filter((item) => !item.isRead);
    expect(unread.map((item) => item.id)).toEqual(['a']);
    expect(back.pages.map((page) => page.unreadCount)).toEqual([2, 2]);
  });

  it('gives back the whole total when marking all is refused', () => {
    const many = {
      ...pages,
      pages: pages.pages.map((page) => ({ ...page, unreadCount: 57 })),
    };
    const all = markedRead(many, undefined, '2026-12-13T09:00:00Z');
    const back = unmarked(all.pages, all.marking);
    expect(back.pages.map((page) => page.unreadCount)).toEqual([57, 57]);
    expect(back.pages.flatMap((page) => page.items).filter((item) => !item.isRead)).toHaveLength(2);
  });
});
