// @vitest-environment node
import { describe, expect, it, onTestFinished, vi } from 'vitest';
import { formatRelativeTime, homeGreeting, homeToday } from './home-texts';

describe('home texts', () => {
  it.each([
    ['Aziz Karimov', 'Salom, Aziz.'],
    ['  Dilnoza  Yusupova ', 'Salom, Dilnoza.'],
    ['Malika', 'Salom, Malika.'],
    ['   ', "Salom, do'stim."],
    [null, "Salom, do'stim."],
  ])('greets %j as "%s"', (name, greeting) => {
    expect(homeGreeting(name)).toBe(greeting);
  });

  it('writes today in Uzbek with its machine-readable date', () => {
    const today = homeToday(new Date(2026, 11, 13, 9, 0));
    expect(today.dateTime).toBe('2026-12-13');
    expect(today.text).toMatch(/^13 /);
  });

  it('gives no time for a time the service got wrong', () => {
    vi.setSystemTime(new Date('2026-12-15T12:00:00Z'));
    onTestFinished(() => {
      vi.useRealTimers();
    });
    expect(formatRelativeTime('not a time')).toBe('');
    expect(formatRelativeTime('2026-12-15T11:55:00Z')).toBe('5 minut oldin');
  });
});
