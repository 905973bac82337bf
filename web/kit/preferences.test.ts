import { afterEach, describe, expect, it, vi } from 'vitest';
import { PREFERENCE_KEYS, readPreference, writePreference } from './preferences';

const key = PREFERENCE_KEYS.density;

function refuse(): never {
  throw new DOMException('The operation is insecure.', 'SecurityError');
}

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('local-storage preferences', () => {
  it('round-trips a stored text and reads a missing key as null', () => {
    expect(readPreference(key)).toBeNull();
    writePreference(key, 'compact');
    expect(readPreference(key)).toBe('compact');
    expect(localStorage.getItem(key)).toBe('compact');
  });

  it.each([
    [
      'the storage property throws',
      () => vi.spyOn(window, 'localStorage', 'get').mockImplementation(refuse),
    ],
    ['reading throws', () => vi.spyOn(Storage.prototype, 'getItem').mockImplementation(refuse)],
  ])('reads as nothing stored when %s', (_case, breakStorage) => {
    localStorage.setItem(key, 'compact');
    breakStorage();
    expect(readPreference(key)).toBeNull();
  });

  it.each([
    [
      'the storage property throws',
      () => vi.spyOn(window, 'localStorage', 'get').mockImplementation(refuse),
    ],
    [
      'the quota is exceeded',
      () =>
        vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
          throw new DOMException('full', 'QuotaExceededError');
        }),
    ],
  ])('drops a write when %s instead of throwing', (_case, breakStorage) => {
    breakStorage();
    expect(() => {
      writePreference(key, 'compact');
    }).not.toThrow();
  });
});
