// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { vehicleColours, vehicleDescription, type VehicleKind } from './vehicle-marks';

// A colour as [red, green, blue, alpha], from "#rgb", "#rrggbb" or "rgb(r g b / a)".
function rgba(colour: string): readonly [number, number, number, number] {
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(colour)?.[1];
  if (hex !== undefined) {
    const full = hex.length === 3 ? hex.replace(/./g, '$&$&') : hex;
    const channel = (index: number) => parseInt(full.slice(index * 2, index * 2 + 2), 16);
    return [channel(0), channel(1), channel(2), 1];
  }
  const parts = /^rgb\((\d+) (\d+) (\d+)(?: \/ ([\d.]+))?\)$/.exec(colour);
  if (parts === null) throw new Error(`not a colour: ${colour}`);
  return [Number(parts[1]), Number(parts[2]), Number(parts[3]), Number(parts[4] ?? 1)];
}

/** How far from grey a colour is: 0 for grey, up to 1 for a pure hue. */
function saturation(colour: string): number {
  const [r, g, b] = rgba(colour);
  const high = Math.max(r, g, b);
  return high === 0 ? 0 : (high - Math.min(r, g, b)) / high;
}

const KINDS: readonly VehicleKind[] = ['courier', 'driver'];
const DISTANCES: readonly (number | null)[] = [0, 1000, 1001, 3000, 3001, null];

describe('vehicle colours', () => {
  // Bands: near up to 1000 m, mid up to 3000 m, far beyond, unknown without a distance; near is
  // the kind's own green, mid cyan, far and unknown violet.
  it.each<[VehicleKind, number | null, string]>([
    ['courier', 0, '#0f766e'],
    ['courier', 1000, '#0f766e'],
    ['driver', 1000, '#047857'],
    ['courier', 1001, '#0891b2'],
    ['driver', 3000, '#0891b2'],
    ['courier', 3001, '#6d28d9'],
    ['driver', 50_000, '#6d28d9'],
    ['driver', null, '#6d28d9'],
    ['courier', null, '#6d28d9'],
  ])('an available %s %j m away is drawn in its band colour %s, solid', (kind, distanceM, disc) => {
    const colours = vehicleColours({ kind, distanceM, isAvailable: true });
    expect(colours.disc).toBe(disc);
    expect([colours.disc, colours.ring, colours.icon].map((colour) => rgba(colour)[3])).toEqual([
      1, 1, 1,
    ]);
  });

  it.each(KINDS.flatMap((kind) => DISTANCES.map((distanceM) => [kind, distanceM] as const)))(
    'a busy %s %j m away is faded to about 0.6 and greyer than an available one',
    (kind, distanceM) => {
      const busy = vehicleColours({ kind, distanceM, isAvailable: false });
      const available = vehicleColours({ kind, distanceM, isAvailable: true });
      for (const colour of [busy.disc, busy.ring, busy.icon]) {
        expect(rgba(colour)[3]).toBeCloseTo(0.6, 1);
      }
      expect(saturation(busy.disc)).toBeLessThan(saturation(available.disc));
    },
  );
});

describe('vehicle description', () => {
  it.each([
    [true, '850 m', "\u2068Ali\u2069 — bo'sh, 850 m"],
    [false, 'Band', '\u2068Ali\u2069 — band, Band'],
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
