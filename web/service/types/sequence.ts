// Message sequence numbers are decimal texts of any size; they are compared and subtracted as
// arbitrary-precision integers. These run inside socket handlers, so they never throw: text
// that is not plain decimal digits counts as 0.

const DECIMAL_DIGITS = /^[0-9]+$/;

/** True when the text is one or more decimal digits and nothing else. */
export function isSeqText(text: string | null | undefined): text is string {
  return typeof text === 'string' && DECIMAL_DIGITS.test(text);
}

/** The value of a sequence text; malformed or missing text is 0. */
export function seqValue(text: string | null | undefined): bigint {
  // BigInt itself would also take signs, white space and "0x" prefixes, hence the check first.
  return isSeqText(text) ? BigInt(text) : 0n;
}

/** -1, 0 or 1 as a is below, equal to or above b. */
export function compareSeq(a: string | null | undefined, b: string | null | undefined): -1 | 0 | 1 {
  const left = seqValue(a);
  const right = seqValue(b);
  if (left < right) return -1;
  return left > right ? 1 : 0;
}

/** a minus b, exact at any size (negative when b is the larger). */
export function subtractSeq(a: string | null | undefined, b: string | null | undefined): bigint {
  return seqValue(a) - seqValue(b);
}
