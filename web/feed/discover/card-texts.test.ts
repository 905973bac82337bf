// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  businessAddress,
  businessBadge,
  coverUrl,
  marketBadge,
  marketPrice,
  ratingText,
  rentalPrice,
} from './card-texts';

const NBSP = '\u00a0';

describe('discover card texts', () => {
  it.each([
    [4.3, '4,3'],
    [4, '4,0'],
    [4.96, '5,0'],
    [null, 'Yangi'],
    [undefined, 'Yangi'],
  ])('reads rating %s as %s', (rating, text) => {
    expect(ratingText(rating)).toBe(text);
  });

  it.each([
    [true, 'Ochiq'],
    [false, 'Yopiq'],
  ])('badges a business open now=%s as %s', (isOpenNow, text) => {
    expect(businessBadge({ isOpenNow })).toBe(text);
  });

  it.each([
    [
      { address: 'Toshkent, Chorsu', lat: 0, lng: 0, cityId: null, distanceM: null },
      'Toshkent, Chorsu',
    ],
    [
      { address: null, lat: 0, lng: 0, cityId: null, distanceM: null },
      "Manzilni bog'lanib aniqlang",
    ],
    [
      { address: '   ', lat: 0, lng: 0, cityId: null, distanceM: null },
      "Manzilni bog'lanib aniqlang",
    ],
    [null, "Manzilni bog'lanib aniqlang"],
  ])('shows the address of %o as %s', (location, text) => {
    expect(businessAddress({ location })).toBe(text);
  });

  it.each([
    ['NEW', 'Yangi'],
    ['USED', 'Ishlatilgan'],
    ['LIKE_NEW', 'Ishlatilgan'],
  ])('badges condition %s as %s', (condition, text) => {
    expect(marketBadge({ condition })).toBe(text);
  });

  it('prices goods in som', () => {
    const price = { tiyin: 45_000_000, previousTiyin: null, currency: 'UZS', isNegotiable: false };
    expect(marketPrice({ price })).toBe(`450${NBSP}000 so'm`);
  });

  it.each([
    ['MONTH', `4${NBSP}500${NBSP}000 so'm / month`],
    ['day', `4${NBSP}500${NBSP}000 so'm / day`],
    ['Hour', `4${NBSP}500${NBSP}000 so'm / hour`],
  ])('writes rental unit %s in lower case after "/ "', (unit, text) => {
    expect(rentalPrice({ price: { tiyin: 450_000_000, currency: 'UZS', unit } })).toBe(text);
  });

  it.each([
    ['goods without a price', marketPrice({ price: null })],
    [
      'goods without an amount',
      marketPrice({
        price: { tiyin: null, previousTiyin: null, currency: 'UZS', isNegotiable: true },
      }),
    ],
    ['a rental without a price', rentalPrice({ price: null })],
    [
      'a rental without an amount',
      rentalPrice({ price: { tiyin: null, currency: 'UZS', unit: 'DAY' } }),
    ],
  ])('reads "Narx kelishiladi" for %s', (_case, text) => {
    expect(text).toBe('Narx kelishiladi');
  });

  it.each([
    [[{ thumbUrl: 'data:thumb', url: 'data:full' }], 'data:thumb'],
    [[{ thumbUrl: null, url: 'data:full' }], 'data:full'],
    [[{ thumbUrl: null, url: null }], null],
    [[], null],
  ])('takes the cover of %o', (media, url) => {
    expect(coverUrl({ media })).toBe(url);
  });
});
