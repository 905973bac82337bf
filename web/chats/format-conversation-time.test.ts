// @vitest-environment node
import { parseISO } from 'date-fns';
import { describe, expect, it } from 'vitest';
import { formatConversationTime } from './format-conversation-time';

// Local times, so the cases hold in any zone the tests run in.
const NOW = new Date(2025, 2, 1, 9, 30);
const local = (...parts: [number, number, number, number, number]) =>
  new Date(...parts).toISOString();

describe('formatConversationTime', () => {
  it.each([
    ['earlier today', local(2025, 2, 1, 0, 5), '00:05'],
    ['later today', local(2025, 2, 1, 23, 59), '23:59'],
    ['yesterday evening', local(2025, 1, 28, 23, 59), 'Kecha'],
    ['yesterday at midnight', local(2025, 1, 28, 0, 0), 'Kecha'],
    ['two days ago', local(2025, 1, 27, 23, 59), '27.02.25'],
    ['last year', local(2024, 11, 31, 12, 0), '31.12.24'],
    ['a malformed time', 'not-a-time', ''],
    ['an empty time', '', ''],
    ['an impossible date in the service shape', '2025-02-30T10:00:00.000Z', ''],
    ['a year before 2000', local(1999, 11, 31, 12, 0), '31.12.99'],
    ['a year ending in a single digit', local(2005, 0, 2, 12, 0), '02.01.05'],
  ])('%s', (_case, iso, expected) => {
    expect(formatConversationTime(iso, NOW)).toBe(expected);
  });

  it.each([
    ['whole seconds', '2025-03-01T04:30:00Z'],
    ['no seconds', '2025-03-01T04:30Z'],
    ['an offset', '2025-03-01T09:30:00.000+05:00'],
    ['no zone (local)', '2025-03-01T09:30:00'],
  ])('reads %s like the general ISO parser', (_case, iso) => {
    const expected = parseISO(iso);
    const shown = formatConversationTime(iso, expected);
    expect(shown).toBe(
      `${String(expected.getHours()).padStart(2, '0')}:${String(expected.getMinutes()).padStart(2, '0')}`,
    );
  });

  it('formats a time again once the day has moved on', () => {
    const iso = local(2025, 2, 1, 8, 0);
    const days: [Date, string][] = [
      [NOW, '08:00'],
      [new Date(2025, 2, 2, 9, 0), 'Kecha'],
      [new Date(2025, 2, 3, 9, 0), '01.03.25'],
      [NOW, '08:00'],
    ];
    for (const [now, expected] of days) expect(formatConversationTime(iso, now)).toBe(expected);
  });

  it('counts yesterday across the start of a month', () => {
    expect(formatConversationTime(local(2025, 1, 28, 12, 0), new Date(2025, 2, 1, 0, 1))).toBe(
      'Kecha',
    );
  });
});
