// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  dispatcherStatusLabel,
  formatOperationsTime,
  formatUzPhone,
  statusLabel,
} from './dispatcher-format';
import { formatDistance } from '../maps/maps-bootstrap';

describe('formatUzPhone', () => {
  it.each([
    ['998901234567', '+998 90 123 45 67'],
    ['+998 90 123 45 67', '+998 90 123 45 67'],
    ['+998 (90) 123-45-67', '+998 90 123 45 67'],
    ['  998-90-123-45-67 ', '+998 90 123 45 67'],
    // Eleven digits, thirteen digits, or twelve not starting with 998: left as typed.
    ['99890123456', '99890123456'],
    ['9989012345678', '9989012345678'],
    ['997901234567', '997901234567'],
    ['+7 (901) 234-56-78', '+7 (901) 234-56-78'],
    ['', ''],
  ])('%j reads %j', (text, shown) => {
    expect(formatUzPhone(text)).toBe(shown);
  });
});

describe('formatDistance', () => {
  it.each([
    [null, '—'],
    [0, '0 m'],
    [999, '999 m'],
    [999.4, '999 m'],
    // Rounds to a whole kilometre rather than to "1000 m".
    [999.6, '1,0 km'],
    [1000, '1,0 km'],
    [1500, '1,5 km'],
    [12_345, '12,3 km'],
  ])('%j metres read %j', (metres, text) => {
    expect(formatDistance(metres)).toBe(text);
  });
});

describe('dispatcherStatusLabel', () => {
  it.each([
    ['IN_PROGRESS', "Yo'lda"],
    ['NO_SHOW', 'Kelmagan'],
    ['REFUNDED', 'REFUNDED'],
  ])('%s shows %j', (status, label) => {
    expect(dispatcherStatusLabel(status)).toBe(label);
  });

  // Named like a built-in of every object: shown as received, like any unknown status.
  it.each(['constructor', 'toString', '__proto__'])('%s shows as received', (status) => {
    expect(dispatcherStatusLabel(status)).toBe(status);
    expect(statusLabel({ SEARCHING: 'Izlanmoqda' }, status)).toBe(status);
  });
});

describe('formatOperationsTime', () => {
  it('shows a time that is not one as nothing instead of throwing out of the render', () => {
    expect(formatOperationsTime('not-a-time')).toBe('');
  });
});
