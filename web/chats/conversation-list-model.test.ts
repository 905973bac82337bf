// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ConversationFilter } from '../service/types';
import {
  altCandidates,
  altTarget,
  conversationSections,
  filterLabel,
  listRows,
  secondLine,
  showsFilterChip,
  unreadBadgeText,
  type SectionId,
} from './conversation-list-model';
import { chat } from './fixtures.test-support';

const a = chat({ id: 'a' });
const pinned = chat({ id: 'p', viewer: { isPinned: true } });
const b = chat({ id: 'b', viewer: { unreadCount: 0 } });

const ids = (items: readonly { id: string }[]) => items.map((item) => item.id);

describe('conversationSections', () => {
  it.each<[string, ConversationFilter, string, [SectionId, string[]][]]>([
    [
      'all with a pinned one',
      'all',
      '',
      [
        ['favorites', ['p']],
        ['chats', ['a', 'b']],
      ],
    ],
    ['a search keeps service order', 'all', 'ali', [['results', ['a', 'p', 'b']]]],
    ['another filter keeps service order', 'unread', '', [['results', ['a', 'p', 'b']]]],
    [
      'blanks are no search',
      'all',
      '   ',
      [
        ['favorites', ['p']],
        ['chats', ['a', 'b']],
      ],
    ],
  ])('%s', (_case, filter, search, expected) => {
    const sections = conversationSections([a, pinned, b], filter, search);
    expect(sections.map((section) => [section.id, ids(section.items)])).toEqual(expected);
  });

  it('begins with "So\'nggi" when nothing is pinned', () => {
    const rows = listRows(conversationSections([a, b], 'all', ''), new Set());
    expect(rows.map((row) => row.key)).toEqual([
      'heading-chats',
      'conversation-a',
      'conversation-b',
    ]);
  });

  it("keeps a collapsed section's heading and drops its rows", () => {
    const rows = listRows(conversationSections([a, pinned, b], 'all', ''), new Set(['chats']));
    expect(rows.map((row) => row.key)).toEqual([
      'heading-favorites',
      'conversation-p',
      'heading-chats',
    ]);
  });

  it('shows no heading for an empty list', () => {
    expect(listRows(conversationSections([], 'unread', ''), new Set())).toEqual([]);
  });
});

describe('secondLine', () => {
  const withLast = chat({ topic: 'Mavzu' });
  const bare = chat({ lastMessage: null, topic: null });
  it.each([
    [
      'typing wins over draft and message',
      withLast,
      ['Ali', 'Vali'],
      'Eslatma',
      false,
      { kind: 'typing', names: ['Ali', 'Vali'] },
    ],
    ['a draft on another row', withLast, [], 'Eslatma', false, { kind: 'draft', text: 'Eslatma' }],
    [
      'the selected row shows its message, not its draft',
      withLast,
      [],
      'Eslatma',
      true,
      { kind: 'preview', text: 'Salom' },
    ],
    [
      'the topic without a message',
      chat({ lastMessage: null, topic: 'Mavzu' }),
      [],
      null,
      false,
      { kind: 'preview', text: 'Mavzu' },
    ],
    ['a new conversation', bare, [], null, false, { kind: 'preview', text: 'Yangi suhbat' }],
  ])('%s', (_case, conversation, typing, draft, selected, expected) => {
    expect(secondLine(conversation, typing, draft, selected)).toEqual(expected);
  });
});

describe('unreadBadgeText', () => {
  it.each([
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [1234, '99+'],
  ])('%i reads %s', (count, text) => {
    expect(unreadBadgeText(count)).toBe(text);
  });
});

describe('filters', () => {
  it.each<[ConversationFilter, string, boolean]>([
    ['all', 'Barchasi', false],
    ['unread', "O'qilmagan", false],
    ['dm', 'Shaxsiy', false],
    ['groups', 'Guruhlar', true],
    ['channels', 'Kanallar', true],
    ['business', 'Biznes', true],
    ['requests', "So'rovlar", true],
    ['archived', 'Arxiv', true],
    ['listings', "E'lonlar", true],
  ])('%s is labelled %s', (filter, label, chip) => {
    expect(filterLabel(filter)).toBe(label);
    expect(showsFilterChip(filter)).toBe(chip);
  });
});

describe('Alt+arrow candidates', () => {
  const read1 = chat({ id: 'r1', viewer: { unreadCount: 0 } });
  const unread = chat({ id: 'u', viewer: { unreadCount: 2 } });
  const read2 = chat({ id: 'r2', viewer: { unreadCount: 0 } });
  const rows = listRows(conversationSections([read1, unread, read2], 'all', ''), new Set());

  it.each<[string, string | null, boolean, 1 | -1, string | null]>([
    ['down from nothing takes the first', null, false, 1, 'r1'],
    ['down moves on', 'r1', false, 1, 'u'],
    ['down on the last wraps to the first', 'r2', false, 1, 'r1'],
    ['up on the first wraps to the last', 'r1', false, -1, 'r2'],
    ['shift: only the unread one', null, true, 1, 'u'],
    ['shift from a read selected row', 'r1', true, 1, 'u'],
    ['shift from the only unread stays', 'u', true, 1, 'u'],
  ])('%s', (_case, selected, shift, direction, expected) => {
    const target = altTarget(altCandidates(rows, selected, shift), selected, direction);
    expect(target?.id ?? null).toBe(expected);
  });

  it('does nothing with Shift when nothing is unread and nothing selected', () => {
    const allRead = listRows(conversationSections([read1, read2], 'all', ''), new Set());
    expect(altTarget(altCandidates(allRead, null, true), null, 1)).toBeNull();
  });

  it('skips the rows of a collapsed section', () => {
    const pin = chat({ id: 'pin', viewer: { isPinned: true, unreadCount: 0 } });
    const collapsed = listRows(
      conversationSections([pin, read1, read2], 'all', ''),
      new Set<SectionId>(['chats']),
    );
    expect(ids(altCandidates(collapsed, null, false))).toEqual(['pin']);
    expect(altTarget(altCandidates(collapsed, 'pin', false), 'pin', 1)?.id).toBe('pin');
  });
});
