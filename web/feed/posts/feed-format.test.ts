// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatClipDuration, formatCompactCount, formatPostTime } from './feed-format';

// The platform's number and date formats may use no-break spaces; compare with plain ones.
const plain = (text: string) => text.replace(/[\u00a0\u202f]/g, ' ');

describe('formatCompactCount', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [9_999, '9 999'],
    [10_000, '10 ming'],
    [12_345, '12,3 ming'],
    [1_234_567, '1,2 mln'],
  ])('%d reads %s', (count, expected) => {
    expect(plain(formatCompactCount(count))).toBe(expected);
  });
});

describe('formatPostTime', () => {
  const now = new Date('2026-06-15T12:00:00Z');
  const before = (seconds: number) => new Date(now.getTime() - seconds * 1000).toISOString();

  it.each([
    ['30 seconds ago', before(30), 'Hozirgina'],
    ['30 seconds ahead', before(-30), 'Hozirgina'],
    ['59.4 seconds ago (rounded)', before(59.4), 'Hozirgina'],
  ])('%s reads "Hozirgina"', (_name, time, expected) => {
    expect(formatPostTime(time, now)).toBe(expected);
  });

  it.each([
    ['five minutes ago', before(300), /5 minut oldin/],
    ['two hours ahead', before(-7200), /2 soat.*keyin/],
    ['six days ago', before(6 * 86_400), /6 kun.*oldin/],
  ])('%s reads as a distance with the suffix', (_name, time, expected) => {
    expect(formatPostTime(time, now)).toMatch(expected);
  });

  // A local time: the date shown is the viewer's day, which a UTC instant may not be.
  it('shows a date of this year without the year', () => {
    const text = plain(formatPostTime('2026-03-05T10:00:00', now));
    expect(text).toMatch(/^5/);
    expect(text).not.toContain('2026');
  });

  it('shows the year of a post from last year', () => {
    expect(plain(formatPostTime('2025-03-05T10:00:00Z', now))).toContain('2025');
  });

  it('reads an unreadable time as nothing', () => {
    expect(formatPostTime('not a time', now)).toBe('');
  });
});

describe('formatClipDuration', () => {
  it.each([
    [0, '0:00'],
    [-5_000, '0:00'],
    [1_499, '0:01'],
    [59_500, '1:00'],
    [92_000, '1:32'],
    [605_000, '10:05'],
  ])('%d ms reads %s', (ms, expected) => {
    expect(formatClipDuration(ms)).toBe(expected);
  });
});
