// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { compareSeq, isSeqText, seqValue, subtractSeq } from './sequence';

const HUGE = '123456789012345678901234567890';

describe('sequence numbers', () => {
  it.each([
    ['9', '10', -1],
    ['10', '9', 1],
    ['007', '7', 0],
    ['9007199254740993', '9007199254740992', 1],
    [HUGE, `${HUGE}0`, -1],
    ['5', '', 1],
    ['abc', '0', 0],
    [null, '1', -1],
  ] as const)('compare %j with %j as whole numbers: %i', (a, b, expected) => {
    expect(compareSeq(a, b)).toBe(expected);
  });

  it.each([
    ['10', '9', 1n],
    ['9', '10', -1n],
    ['9007199254740993', '1', 9007199254740992n],
    [`${HUGE}0`, HUGE, BigInt(HUGE) * 9n],
    ['12', 'x', 12n],
  ] as const)('subtract %j minus %j exactly: %s', (a, b, expected) => {
    expect(subtractSeq(a, b)).toBe(expected);
  });

  // BigInt alone would accept some of these and throw on others.
  it.each(['', ' 12', '12 ', '-5', '+5', '1e3', '0x10', '1.5', '١٢', 'NaN', undefined, null])(
    'count malformed text %j as 0 without throwing',
    (text) => {
      expect(isSeqText(text)).toBe(false);
      expect(seqValue(text)).toBe(0n);
      expect(() => compareSeq(text, text)).not.toThrow();
    },
  );
});
