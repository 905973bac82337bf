// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { viewerJson } from './fixtures.test-support';
import {
  AccountProfileSchema,
  NotificationPreferencesSchema,
  ProfileLinkOptionsSchema,
  UserProfileLinksSchema,
} from './settings';
import { ViewerSchema } from './users';

const preferences = {
  pushEnabled: true,
  silentHoursEnabled: false,
  silentHoursStart: '22:00',
  silentHoursEnd: '07:00',
};

describe('AccountProfile', () => {
  it('is a viewer with the account fields, and keeps fields it does not list', () => {
    const profile = AccountProfileSchema.parse({
      ...viewerJson(),
      distancePrecision: 'APPROX_1KM',
      avatarMediaId: null,
      profileStyle: 'aurora',
    });
    expect(profile).toMatchObject({ distancePrecision: 'APPROX_1KM', profileStyle: 'aurora' });
    expect(ViewerSchema.safeParse(profile).success).toBe(true);
  });

  it.each([
    ['no distance precision', {}],
    ['an unknown distance precision', { distancePrecision: 'CITY' }],
    ['a text latitude', { distancePrecision: 'EXACT', lat: '41.3' }],
  ])('refuses %s', (_case, fields) => {
    expect(AccountProfileSchema.safeParse({ ...viewerJson(), ...fields }).success).toBe(false);
  });
});

describe('NotificationPreferences', () => {
  it.each([
    ['an extra boolean switch', { listing_sold: false }, true],
    ['an extra text field', { digest: 'weekly' }, true],
    ['an extra number', { badgeLimit: 5 }, false],
    ['an extra null', { mention: null }, false],
    ['a text where a listed boolean belongs', { pushEnabled: 'yes' }, false],
  ])('with %s: valid %s', (_case, extra, valid) => {
    const result = NotificationPreferencesSchema.safeParse({ ...preferences, ...extra });
    expect(result.success).toBe(valid);
    if (valid) expect(result.data).toEqual({ ...preferences, ...extra });
  });
});

describe('profile links', () => {
  it("keeps only a user's profile links", () => {
    const parsed = UserProfileLinksSchema.parse({
      ...viewerJson(),
      profileLinks: [
        { id: 'l1', kind: 'BUSINESS', position: 0, target: { id: 'b1', name: 'Non uyi' } },
      ],
    });
    expect(Object.keys(parsed)).toEqual(['profileLinks']);
  });

  it.each([0, 1.5, -3])('refuses an options limit of %s', (limit) => {
    expect(
      ProfileLinkOptionsSchema.safeParse({ businesses: [], channels: [], limit }).success,
    ).toBe(false);
  });
});
