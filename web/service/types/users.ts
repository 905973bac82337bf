import { z } from 'zod';
import { closedObject, emptyByDefault, nonEmptyText, openObject, url } from '../schema/notation';

export const OperationsRoleSchema = z.enum(['NONE', 'DELIVERY', 'TAXI', 'BOTH']);
export type OperationsRole = z.infer<typeof OperationsRoleSchema>;

export const ProfileVisibilitySchema = z.enum(['PUBLIC', 'PRIVATE']);
export type ProfileVisibility = z.infer<typeof ProfileVisibilitySchema>;

/** Serves both the viewer and the account language. */
export const AccountLocaleSchema = z.enum(['UZ', 'RU', 'EN']);
export type AccountLocale = z.infer<typeof AccountLocaleSchema>;

/** The signed-in user. */
export const ViewerSchema = openObject({
  id: nonEmptyText,
  phone: z.string().min(10),
  username: z.string().nullable(),
  displayName: nonEmptyText,
  bio: z.string().nullable(),
  avatarUrl: url().nullable(),
  avatarBlurhash: z.string().nullable(),
  locale: AccountLocaleSchema,
  profileVisibility: ProfileVisibilitySchema,
  isVerified: z.boolean(),
  isOfficial: z.boolean(),
  isModerator: z.boolean(),
  isSuperAdmin: z.boolean(),
  // Absent means "NONE"; a null is a broken answer, not "no role".
  operationsRole: OperationsRoleSchema.default('NONE'),
  lastSeenAt: z.string().nullable(),
});
export type Viewer = z.infer<typeof ViewerSchema>;

/** A user as lists, members, messages and calls show them. */
export const UserSummarySchema = openObject({
  id: nonEmptyText,
  username: z.string().nullable(),
  displayName: nonEmptyText,
  avatarUrl: url().nullable(),
  avatarThumbUrl: url().nullable().optional(),
  avatarFallbackUrl: url().nullable().optional(),
  avatarBlurhash: z.string().nullable().optional(),
  profileStyle: z.string().nullable().optional(),
  profileBadge: z.string().nullable().optional(),
  isSpam: z.boolean().optional(),
  isVerified: z.boolean().default(false),
  isOfficial: z.boolean().optional(),
  isSelf: z.boolean().default(false),
});
export type UserSummary = z.infer<typeof UserSummarySchema>;

export const UserProfileSchema = UserSummarySchema.extend({
  bio: z.string().nullable(),
  profileBackground: z.string().nullable(),
  profileStyleShowcase: emptyByDefault(z.string()),
  isPrivate: z.boolean(),
  city: closedObject({ nameUz: z.string() }).nullable(),
});
export type UserProfile = z.infer<typeof UserProfileSchema>;

/**
 * A person as feed posts, comments, poll voters, bookings and listings show them. The avatar
 * fields are plain text here, not checked as URLs.
 */
export const AuthorSummarySchema = openObject({
  id: z.string(),
  username: z.string().nullable(),
  displayName: z.string(),
  avatarUrl: z.string().nullable(),
  avatarThumbUrl: z.string().nullable().optional(),
  avatarBlurhash: z.string().nullable().optional(),
  avatarColor: z.string().nullable().optional(),
  isVerified: z.boolean().default(false),
  isOfficial: z.boolean().default(false),
  isBot: z.boolean().default(false),
  isSpam: z.boolean().default(false),
  isFollowed: z.boolean().default(false),
  isSelf: z.boolean().default(false),
});
export type AuthorSummary = z.infer<typeof AuthorSummarySchema>;
