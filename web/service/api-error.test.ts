// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ApiError, errorMessage } from './api-error';

describe('ApiError', () => {
  it.each([
    ['SESSION_EXPIRED', true],
    ['REFRESH_TOKEN_INVALID', true],
    ['ACCOUNT_DISABLED', true],
    ['UNAUTHORIZED', false],
    ['session_expired', false],
    ['NETWORK_UNAVAILABLE', false],
    [null, false],
  ])('sessionEnded for the code %s is %s', (code, ended) => {
    expect(new ApiError('x', 401, code).sessionEnded).toBe(ended);
  });

  it('is an ordinary error named ApiError', () => {
    const failure = new ApiError('Topilmadi', 404, 'NOT_FOUND', ['id']);
    expect(failure).toBeInstanceOf(Error);
    expect(failure.name).toBe('ApiError');
    expect(failure.details).toEqual(['id']);
    expect(new ApiError('x', 500).details).toEqual([]);
  });
});

describe('errorMessage', () => {
  it.each([
    ['an ApiError', new ApiError('Suhbat topilmadi', 404), 'Suhbat topilmadi'],
    [
      'another error',
      new TypeError('session payload is too large'),
      'session payload is too large',
    ],
    ['an error without a message', new Error(''), 'Kutilmagan xatolik yuz berdi'],
    ['a thrown text', 'boom', 'Kutilmagan xatolik yuz berdi'],
    ['an object with a message', { message: 'x' }, 'Kutilmagan xatolik yuz berdi'],
    ['nothing', undefined, 'Kutilmagan xatolik yuz berdi'],
  ])('shows %s as %j', (_, failure, text) => {
    expect(errorMessage(failure)).toBe(text);
  });
});
