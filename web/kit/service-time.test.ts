// @vitest-environment node
import { parseISO } from 'date-fns';
import { uz } from 'date-fns/locale';
import { describe, expect, it } from 'vitest';
import { formatServiceTime, formatServiceTimeBy, parseServiceTime } from './service-time';

describe('service times', () => {
  it.each([
    ['the service shape', '2025-03-01T04:30:00.000Z'],
    ['whole seconds', '2025-03-01T04:30:00Z'],
    ['no seconds', '2025-03-01T04:30Z'],
    ['an offset', '2025-03-01T09:30:00.000+05:00'],
    ['no zone (local)', '2025-03-01T09:30:00'],
  ])('reads %s as the ISO parser does', (_case, text) => {
    expect(parseServiceTime(text)?.getTime()).toBe(parseISO(text).getTime());
  });

  it.each([
    ['a word', 'not-a-time'],
    ['an empty text', ''],
    ['an impossible date in the service shape', '2025-02-30T10:00:00.000Z'],
    ['an hour past the day', '2025-03-01T25:00:00.000Z'],
  ])('reads %s as no time, and formats it as nothing', (_case, text) => {
    expect(parseServiceTime(text)).toBeNull();
    expect(formatServiceTime(text, 'd MMMM, EEEE', { locale: uz })).toBe('');
    expect(formatServiceTimeBy(text, new Intl.DateTimeFormat('uz-UZ', { hour: '2-digit' }))).toBe(
      '',
    );
  });

  it('formats a time in local time with the pattern and locale asked for', () => {
    const local = new Date(2026, 11, 13, 8, 5).toISOString();
    expect(formatServiceTime(local, 'd MMMM, HH:mm', { locale: uz })).toBe('13 Dekabr, 08:05');
  });

  it('formats a time by an Intl formatter in local time', () => {
    const local = new Date(2026, 11, 13, 8, 5).toISOString();
    const clock = new Intl.DateTimeFormat('uz-UZ', {
      hour: '2-digit',
      minute: '2-digit',
      hourCycle: 'h23',
    });
    expect(formatServiceTimeBy(local, clock)).toBe('08:05');
  });
});
