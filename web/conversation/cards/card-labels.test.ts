// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatListingPrice, listingStatusLabel, messageTypeLabel } from './card-labels';

const som = (amount: number) => `${new Intl.NumberFormat('uz-UZ').format(amount)} so'm`;

describe('formatListingPrice', () => {
  it.each([
    ['1234550 tiyin as text', '1234550', som(12346)],
    ['1234550 tiyin as a number', 1234550, som(12346)],
    ['a half som rounds up', 150, som(2)],
    ['less than half a som', 49, som(0)],
    ['zero', '0', som(0)],
    ['a small negative amount', -40, som(0)],
    ['a large amount', '99999999999900', som(999999999999)],
    ['text that is not a number', 'kelishiladi', "Narx ko'rsatilmagan"],
    ['empty text', '', "Narx ko'rsatilmagan"],
    ['blank text', '   ', "Narx ko'rsatilmagan"],
    ['not finite', Number.POSITIVE_INFINITY, "Narx ko'rsatilmagan"],
    ['none', null, "Narx ko'rsatilmagan"],
  ])('%s reads as the whole som', (_case, price, text) => {
    expect(formatListingPrice(price)).toBe(text);
  });

  it('groups the thousands', () => {
    expect(formatListingPrice('1234550')).toMatch(/^12\D346 so'm$/u);
  });
});

it.each([
  ['ACTIVE', 'Sotuvda'],
  ['RESERVED', 'Band'],
  ['SOLD', 'Sotilgan'],
  ['EXPIRED', 'Tugagan'],
  ['REMOVED', 'Olib tashlangan'],
  ['ARCHIVED', 'ARCHIVED'],
])('the listing state %s reads %s', (status, label) => {
  expect(listingStatusLabel(status)).toBe(label);
});

it.each([
  ['FILE', 'Biriktirilgan fayl'],
  ['VOICE', 'Ovozli xabar'],
  ['VIDEO', 'Video xabar'],
  ['IMAGE', 'Rasm'],
  ['STICKER', 'Stiker'],
  ['LOCATION', 'Joylashuv'],
  ['CALL', "Qo'ng'iroq"],
  ['AI_CALL', "AI qo'ng'irog'i"],
  ['POLL', 'Ushbu turdagi xabar'],
])('the message type %s reads %s', (type, label) => {
  expect(messageTypeLabel(type)).toBe(label);
});
