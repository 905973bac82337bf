// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatCallHistoryDuration, formatCallHistoryTime } from './call-history-format';

describe('call history texts', () => {
  it.each([
    [null, null],
    [0, null],
    [9, '0:09'],
    [75, '1:15'],
    [3700, '61:40'],
  ])('a duration of %s seconds reads %s', (seconds, text) => {
    expect(formatCallHistoryDuration(seconds)).toBe(text);
  });

  it('writes the time as "dd MMM, HH:mm" with English month names in 24-hour time', () => {
    const local = new Date(2026, 2, 5, 21, 7);
    expect(formatCallHistoryTime(local.toISOString())).toBe('05 Mar, 21:07');
  });

  it('writes nothing for a time that is not one', () => {
    expect(formatCallHistoryTime('not-a-time')).toBe('');
  });
});
