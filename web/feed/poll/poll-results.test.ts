// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { leadingOptions, pollMetaText, pollPercents, pollStatusText } from './poll-results';

describe('pollPercents', () => {
  it.each([
    ['one vote each takes the extra point on the first', [1, 1, 1], false, 3, [34, 33, 33]],
    ['no votes at all', [0, 0, 0], false, 0, [0, 0, 0]],
    ['hidden counts read as none', [null, null], false, 0, [0, 0]],
    ['largest remainder wins the spare point', [2, 1, 4], false, 7, [29, 14, 57]],
    ['tie in remainders goes to the earlier option', [1, 1], false, 2, [50, 50]],
    ['broken negative counts read as 0', [-3, 5], false, 5, [0, 100]],
    ['multiple answers: against the voters', [7, 6], true, 10, [70, 60]],
    ['multiple answers: never above 100', [12, 1], true, 10, [100, 10]],
    ['multiple answers: no voters', [0, 0], true, 0, [0, 0]],
  ])('%s', (_name, counts, multiple, voters, expected) => {
    expect(pollPercents(counts, multiple, voters)).toEqual(expected);
  });

  it('single-answer shares always add up to 100', () => {
    for (const counts of [
      [1, 1, 1],
      [1, 2, 3, 4, 5, 6],
      [7, 7, 7, 7, 7, 7, 7],
    ]) {
      expect(pollPercents(counts, false, 0).reduce((a, b) => a + b, 0)).toBe(100);
    }
  });
});

describe('leadingOptions', () => {
  it.each([
    [
      [3, 5, 5],
      [false, true, true],
    ],
    [
      [0, 0],
      [false, false],
    ],
    [
      [null, 2],
      [false, true],
    ],
  ])('%j leads %j', (counts, expected) => {
    expect(leadingOptions(counts)).toEqual(expected);
  });
});

describe('pollStatusText', () => {
  const now = new Date('2026-06-15T12:00:00Z');
  const inHours = (hours: number) => new Date(now.getTime() + hours * 3_600_000).toISOString();

  it.each([
    ['closed', { isClosed: true, closesAt: inHours(5) }, 'Yakunlangan'],
    ['no closing time', { isClosed: false, closesAt: null }, 'Muddatsiz'],
    ['closing time passed', { isClosed: false, closesAt: inHours(-1) }, 'Yakunlanmoqda'],
    ['closing right now', { isClosed: false, closesAt: inHours(0) }, 'Yakunlanmoqda'],
    ['ten minutes left rounds up', { isClosed: false, closesAt: inHours(0.17) }, '1 soat qoldi'],
    ['23 hours left', { isClosed: false, closesAt: inHours(23) }, '23 soat qoldi'],
    ['24 hours left', { isClosed: false, closesAt: inHours(24) }, '1 kun qoldi'],
    ['25 hours left', { isClosed: false, closesAt: inHours(25) }, '2 kun qoldi'],
  ])('%s', (_name, poll, expected) => {
    expect(pollStatusText(poll, now)).toBe(expected);
  });

  it('puts "Bir nechta javob · " before the status of a multiple-answer poll', () => {
    const poll = { isClosed: false, closesAt: null };
    expect(pollMetaText({ ...poll, allowsMultipleAnswers: true }, now)).toBe(
      'Bir nechta javob · Muddatsiz',
    );
    expect(pollMetaText({ ...poll, allowsMultipleAnswers: false }, now)).toBe('Muddatsiz');
  });
});
