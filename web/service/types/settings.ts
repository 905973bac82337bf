// The account as the settings pages read and change it, and the answers of their endpoints.
import { z } from 'zod';
import { closedObject, positiveInteger } from '../schema/notation';
import { ViewerSchema } from './users';

export const CallPrivacySchema = z.enum([
  'EVERYONE',
  'FOLLOWING',
  'MUTUAL',
  'FOLLOWERS',
  'SELECTED',
  'NOBODY',
]);
export type CallPrivacy = z.infer<typeof CallPrivacySchema>;

export const LastSeenPrivacySchema = z.enum(['EVERYONE', 'CONTACTS', 'SELECTED']);
export type LastSeenPrivacy = z.infer<typeof LastSeenPrivacySchema>;

export const DistancePrecisionSchema = z.enum([
  'EXACT',
  'APPROX_1KM',
  'APPROX_5KM',
  'APPROX_10KM',
  'SEALED',
]);
export type DistancePrecision = z.infer<typeof DistancePrecisionSchema>;

/** Every field of the viewer and the account's own; open, so it can be handed on as the viewer. */
export const AccountProfileSchema = ViewerSchema.extend({
  distancePrecision: DistancePrecisionSchema,
  avatarMediaId: z.string().nullable().optional(),
  lat: z.number().nullable().optional(),
  lng: z.number().nullable().optional(),
});
export type AccountProfile = z.infer<typeof AccountProfileSchema>;

export const DeviceSessionSchema = closedObject({
  id: z.string(),
  /** A desktop's device id begins "desktop_". */
  deviceId: z.string().nullable(),
  displayName: z.string(),
  ip: z.string().nullable(),
  userAgent: z.string().nullable(),
  createdAt: z.string(),
  lastUsedAt: z.string().nullable(),
  expiresAt: z.string(),
  /** "DESKTOP" for a desktop. */
  surface: z.string(),
  /** The session of this client. */
  isCurrent: z.boolean(),
});
export type DeviceSession = z.infer<typeof DeviceSessionSchema>;

/** The listed fields and one switch per kind of activity, each a boolean or a text. */
export const NotificationPreferencesSchema = closedObject({
  pushEnabled: z.boolean(),
  silentHoursEnabled: z.boolean(),
  silentHoursStart: z.string(),
  silentHoursEnd: z.string(),
}).catchall(z.union([z.boolean(), z.string()]));
export type NotificationPreferences = z.infer<typeof NotificationPreferencesSchema>;

export const AudienceUserSchema = closedObject({
  id: z.string(),
  displayName: z.string(),
  username: z.string().nullable(),
  avatarUrl: z.string().nullable(),
});
export type AudienceUser = z.infer<typeof AudienceUserSchema>;

export const ProfileLinkKindSchema = z.enum(['BUSINESS', 'CHANNEL']);
export type ProfileLinkKind = z.infer<typeof ProfileLinkKindSchema>;

/** A business (with its name) or a channel (with its title) that may stand on the profile. */
export const ProfileLinkTargetSchema = closedObject({
  id: z.string(),
  name: z.string().optional(),
  title: z.string().optional(),
});
export type ProfileLinkTarget = z.infer<typeof ProfileLinkTargetSchema>;

export const ProfileLinkSchema = closedObject({
  id: z.string(),
  kind: ProfileLinkKindSchema,
  position: z.number(),
  target: ProfileLinkTargetSchema,
});
export type ProfileLink = z.infer<typeof ProfileLinkSchema>;

/** One entry of the list the viewer saves; the list's order is the order on the profile. */
export interface ProfileLinkChoice {
  readonly kind: ProfileLinkKind;
  readonly targetId: string;
}

export const CallPrivacySettingsSchema = closedObject({
  callPrivacy: CallPrivacySchema,
  allowlist: z.array(AudienceUserSchema),
});
export type CallPrivacySettings = z.infer<typeof CallPrivacySettingsSchema>;

export const CallPrivacySetSchema = closedObject({ callPrivacy: CallPrivacySchema });

export const LastSeenPrivacySettingsSchema = closedObject({
  lastSeenPrivacy: LastSeenPrivacySchema,
  allowlist: z.array(AudienceUserSchema),
});
export type LastSeenPrivacySettings = z.infer<typeof LastSeenPrivacySettingsSchema>;

export const LastSeenPrivacySetSchema = closedObject({ lastSeenPrivacy: LastSeenPrivacySchema });

export const RevokedSchema = closedObject({ revoked: z.number() });

export const ProfileLinkOptionsSchema = closedObject({
  businesses: z.array(ProfileLinkTargetSchema),
  channels: z.array(ProfileLinkTargetSchema),
  /** The most links a profile may show. */
  limit: positiveInteger,
});
export type ProfileLinkOptions = z.infer<typeof ProfileLinkOptionsSchema>;

/** A user's profile read for its links only; every other field is dropped. */
export const UserProfileLinksSchema = closedObject({ profileLinks: z.array(ProfileLinkSchema) });
