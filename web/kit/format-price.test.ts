// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatPrice } from './format-price';

// The Uzbek number format groups thousands with a no-break space.
const NBSP = '\u00a0';

describe('formatPrice', () => {
  it.each([
    [150, "2 so'm"],
    [149, "1 so'm"],
    [0, "0 so'm"],
    [100, "1 so'm"],
    [1_234_500, `12${NBSP}345 so'm`],
    [1_234_550, `12${NBSP}346 so'm`],
    [123_456_789_00, `123${NBSP}456${NBSP}789 so'm`],
  ])('shows %d tiyin as whole som rounded half up: %s', (tiyin, text) => {
    expect(formatPrice(tiyin)).toBe(text);
  });

  it("puts another currency code after one blank instead of so'm", () => {
    expect(formatPrice(1_234_500, 'USD')).toBe(`12${NBSP}345 USD`);
    expect(formatPrice(150, 'UZS')).toBe("2 so'm");
  });

  it.each([null, undefined])('reads %s as a negotiable price', (amount) => {
    expect(formatPrice(amount)).toBe('Narx kelishiladi');
    expect(formatPrice(amount, 'USD')).toBe('Narx kelishiladi');
  });

  it('does not show a small negative amount as minus zero', () => {
    expect(formatPrice(-40)).toBe("0 so'm");
  });
});
