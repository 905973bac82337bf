import { describe, expect, it } from 'vitest';
import { vehicleColours, vehicleDescription, type VehicleKind } from './vehicle-layer';

describe('vehicle colours', () => {
  it.each<[VehicleKind, number | null, boolean, string]>([
    ['courier', 400, true, '#0f766e'],
    ['driver', 1000, true, '#047857'],
    ['courier', 1001, true, '#0891b2'],
    ['driver', 3000, true, '#0891b2'],
    ['courier', 3001, true, '#6d28d9'],
    ['driver', null, true, '#6d28d9'],
    ['courier', 400, false, 'rgb(51 108 103 / 0.6)'],
    ['driver', 400, false, 'rgb(44 108 90 / 0.6)'],
    ['courier', 2000, false, 'rgb(58 133 151 / 0.6)'],
    ['driver', null, false, 'rgb(90 52 150 / 0.6)'],
  ])('a %s %j m away, available %j, has a %s disc', (kind, distanceM, isAvailable, disc) => {
    const colours = vehicleColours({ kind, distanceM, isAvailable });
    expect(colours.disc).toBe(disc);
    // Busy ones fade their ring and car with the disc; the caption stays readable.
    expect(colours.ring).toBe(isAvailable ? '#fff' : 'rgb(255 255 255 / 0.6)');
  });
});

describe('vehicle description', () => {
  it.each([
    [true, '850 m', "Ali — bo'sh, 850 m"],
    [false, 'Band', 'Ali — band, Band'],
  ])('available %j with caption %j reads %j', (isAvailable, captionText, text) => {
    expect(
      vehicleDescription({
        key: 'c',
        position: { lat: 41.3, lng: 69.2 },
        kind: 'courier',
        name: 'Ali',
        isAvailable,
        distanceM: 850,
        captionText,
        headingDeg: null,
      }),
    ).toBe(text);
  });
});
