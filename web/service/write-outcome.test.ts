// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { ApiError, networkUnavailable } from './api-error';
import { AttemptKeys, alreadyGone, refusedByService, settleDelete } from './write-outcome';

describe('a failed write', () => {
  it.each([
    ['no answer', networkUnavailable(), false, false],
    [
      'a time-out',
      new ApiError("Internetga ulanib bo'lmadi", 0, 'NETWORK_UNAVAILABLE'),
      false,
      false,
    ],
    ['an unreadable success', new ApiError('x', 200, 'INVALID_RESPONSE'), false, false],
    ['a 500', new ApiError('x', 500), false, false],
    ['a 502', new ApiError('x', 502), false, false],
    ['a 504', new ApiError('x', 504), false, false],
    ['a 400', new ApiError('x', 400), true, false],
    ['a 403', new ApiError('x', 403), true, false],
    ['a 404', new ApiError('x', 404), true, true],
    ['a 410', new ApiError('x', 410), true, true],
    ['a 409', new ApiError('x', 409), true, false],
    ['a thrown non-error', 'boom', false, false],
  ])('after %s: refused %s, already gone %s', (_name, failure, refused, gone) => {
    expect(refusedByService(failure)).toBe(refused);
    expect(alreadyGone(failure)).toBe(gone);
  });
});

describe('settleDelete', () => {
  it.each([
    ['answered', () => Promise.resolve(), 'done'],
    ['answered 404', () => Promise.reject(new ApiError('x', 404)), 'done'],
    ['answered 403', () => Promise.reject(new ApiError('x', 403)), 'failed'],
    ['answered 503', () => Promise.reject(new ApiError('x', 503)), 'failed'],
    ['unanswered', () => Promise.reject(networkUnavailable()), 'failed'],
  ])('a delete %s is %s', async (_name, remove, expected) => {
    const outcome = await settleDelete(remove).then(
      () => 'done',
      () => 'failed',
    );
    expect(outcome).toBe(expected);
  });
});

describe('settleDelete with the answer read', () => {
  it.each([
    ['answered', () => Promise.resolve({ id: 'p1', left: 2 }), { id: 'p1', left: 2 }],
    ['answered 410', () => Promise.reject(new ApiError('x', 410)), { id: 'p1', left: 0 }],
  ])('a delete %s gives its answer, or the one of a thing already gone', async (_n, remove, to) => {
    expect(await settleDelete(remove, { id: 'p1', left: 0 })).toEqual(to);
  });

  it('passes any other failure on', async () => {
    const failure = new ApiError('x', 504);
    await expect(settleDelete(() => Promise.reject(failure), null)).rejects.toBe(failure);
  });
});

describe('AttemptKeys', () => {
  it('keeps each content its own key until something is made', () => {
    let next = 0;
    const keys = new AttemptKeys(() => String.fromCharCode(65 + next++));
    const sent = [{ to: 'a' }, { to: 'b' }, { to: 'a' }].map((content) => keys.for(content));
    expect(sent.join('')).toBe('ABA');
    keys.renew();
    expect(keys.for({ to: 'a' })).toBe('C');
  });
});
