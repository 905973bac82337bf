// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { conversation, VIEWER_ID } from '../../service/cache-sync/fixtures.test-support';
import type { Conversation } from '../../service/types';
import {
  continuesGroup,
  findLastOwnMessageId,
  findUnreadAnchor,
  isNewerSeq,
  MESSAGE_GROUP_WINDOW_MS,
  startsNewDay,
} from './timeline-model';
import { from } from './timeline-messages.test-support';

function withViewer(unreadCount: number, lastReadSeq: string): Conversation {
  const base = conversation({ unreadCount });
  return { ...base, viewer: { ...base.viewer, lastReadSeq } };
}

describe('isNewerSeq', () => {
  it.each([
    ['5', null, true],
    ['5', '4', true],
    ['5', '5', false],
    ['4', '5', false],
    ['9007199254740993', '9007199254740992', true],
    ['9007199254740992', '9007199254740993', false],
    ['abc', null, false],
  ] as const)('%s newer than %s: %s', (seq, other, expected) => {
    expect(isNewerSeq(seq, other)).toBe(expected);
  });
});

describe('findUnreadAnchor', () => {
  const others = [from('u2', '8'), from('u3', '9'), from('u2', '10')];

  it.each([
    {
      name: 'nothing unread: no anchor and no count',
      conversation: withViewer(0, '7'),
      messages: others,
      hasOlder: false,
      expected: { messageId: null, count: 0 },
    },
    {
      name: 'the first unread message of another member',
      conversation: withViewer(3, '7'),
      messages: [from('u2', '7'), ...others],
      hasOlder: true,
      expected: { messageId: 'm8', count: 3 },
    },
    {
      name: 'the first unread is the oldest loaded while older pages exist: count only',
      conversation: withViewer(3, '7'),
      messages: others,
      hasOlder: true,
      expected: { messageId: null, count: 3 },
    },
    {
      name: 'only own and system messages after the read position: count only',
      conversation: withViewer(2, '7'),
      messages: [from('u2', '7'), from(VIEWER_ID, '8'), from('u2', '9', { type: 'SYSTEM' })],
      hasOlder: false,
      expected: { messageId: null, count: 2 },
    },
    {
      name: 'sequences beyond the safe integers compare exactly',
      conversation: withViewer(1, '9007199254740992'),
      messages: [from('u2', '9007199254740992'), from('u2', '9007199254740993')],
      hasOlder: false,
      expected: { messageId: 'm9007199254740993', count: 1 },
    },
  ])('$name', ({ conversation: opened, messages, hasOlder, expected }) => {
    expect(findUnreadAnchor(opened, messages, VIEWER_ID, hasOlder)).toEqual(expected);
  });
});

describe('continuesGroup', () => {
  const at = (time: string, change: Record<string, unknown> = {}) =>
    from('u2', '1', { createdAt: time, ...change });
  const start = '2025-01-15T10:00:00.000Z';
  const plus = (ms: number) => new Date(Date.parse(start) + ms).toISOString();

  it.each([
    ['the same sender 5 minutes apart', at(start), at(plus(MESSAGE_GROUP_WINDOW_MS)), true],
    ['5 minutes and 1 ms apart', at(start), at(plus(MESSAGE_GROUP_WINDOW_MS + 1)), false],
    ['another sender', at(start), from('u3', '2', { createdAt: plus(1000) }), false],
    ['a system message after', at(start), at(plus(1000), { type: 'SYSTEM' }), false],
    ['a system message before', at(start, { type: 'SYSTEM' }), at(plus(1000)), false],
  ] as const)('%s: %s', (_name, previous, next, expected) => {
    expect(continuesGroup(previous, next)).toBe(expected);
  });

  it('never groups across midnight, however close', () => {
    const late = new Date(2025, 0, 15, 23, 59, 0).toISOString();
    const early = new Date(2025, 0, 16, 0, 1, 0).toISOString();
    expect(continuesGroup(at(late), at(early))).toBe(false);
  });

  it('needs both messages', () => {
    expect(continuesGroup(undefined, at(start))).toBe(false);
    expect(continuesGroup(at(start), null)).toBe(false);
  });
});

describe('findLastOwnMessageId', () => {
  it.each([
    {
      name: 'the newest own message of the newest page',
      pages: [
        { items: [from(VIEWER_ID, '9'), from('u2', '10')] },
        { items: [from(VIEWER_ID, '1')] },
      ],
      expected: 'm9',
    },
    {
      name: 'skips deleted and system messages, and walks into older pages',
      pages: [
        {
          items: [
            from(VIEWER_ID, '9', { isDeleted: true }),
            from(VIEWER_ID, '10', { type: 'SYSTEM' }),
          ],
        },
        { items: [from(VIEWER_ID, '3'), from('u2', '4')] },
      ],
      expected: 'm3',
    },
    {
      name: 'the viewer as sender counts even without the author flag',
      pages: [{ items: [from(VIEWER_ID, '5', { viewer: { isAuthor: false, canDelete: false } })] }],
      expected: 'm5',
    },
    { name: 'none of the viewer', pages: [{ items: [from('u2', '1')] }], expected: null },
  ])('$name', ({ pages, expected }) => {
    expect(findLastOwnMessageId(pages, VIEWER_ID)).toBe(expected);
  });
});

describe('startsNewDay', () => {
  // Half an hour apart is one day in every zone; a day apart is two.
  const MORNING = '2026-03-02T12:00:00.000Z';
  const LATER = '2026-03-02T12:30:00.000Z';
  const NEXT_DAY = '2026-03-03T12:30:00.000Z';
  const BROKEN = 'kecha';
  it.each<[string, string[], boolean[]]>([
    ['one day', [MORNING, LATER], [true, false]],
    ['two days', [MORNING, NEXT_DAY], [true, true]],
    // A malformed time neither starts a day nor makes the next message start the same day again.
    ['a malformed time inside a day', [MORNING, BROKEN, LATER], [true, false, false]],
    [
      'two malformed times before the next day',
      [MORNING, BROKEN, '', NEXT_DAY],
      [true, false, false, true],
    ],
    ['a malformed time first', [BROKEN, MORNING, LATER], [true, true, false]],
  ])('%s', (_case, times, expected) => {
    const items = times.map((createdAt) => ({ createdAt }));
    expect(times.map((_time, position) => startsNewDay(items, position))).toEqual(expected);
  });
});
