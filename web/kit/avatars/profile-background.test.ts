// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { PROFILE_BACKGROUND_PALETTES, profileBackgroundStyle } from './profile-background';

describe('profileBackgroundStyle', () => {
  it('lays a light spot over the diagonal gradient of the palette', () => {
    expect(profileBackgroundStyle('suzani')).toEqual({
      background:
        'radial-gradient(circle at 72% 15%, #B24234bb, transparent 46%), ' +
        'linear-gradient(135deg, #3A0E2C, #7A1436 58%, #B24234)',
    });
  });

  it.each([['volcano'], [''], [null], [undefined], ['constructor']])(
    'uses the aurora colours for %j',
    (name) => {
      expect(profileBackgroundStyle(name)).toEqual(profileBackgroundStyle('aurora'));
    },
  );

  it('knows all 42 palettes', () => {
    expect(PROFILE_BACKGROUND_PALETTES.size).toBe(42);
  });
});
