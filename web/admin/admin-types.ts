// The answers of the service's administration endpoints. Free-text enumerations (statuses,
// ranks, kinds, themes) are kept as text: the screens show values they do not know as they come.

import { z } from 'zod';
import { closedObject, openObject } from '../service/schema/notation';
import { pageOf } from '../service/types';

export const AdminUserSummarySchema = closedObject({
  id: z.string(),
  displayName: z.string(),
  username: z.string().nullable(),
  avatarUrl: z.string().nullable().optional(),
  isVerified: z.boolean().optional(),
  isSpam: z.boolean().optional(),
});
export type AdminUserSummary = z.infer<typeof AdminUserSummarySchema>;

export const AdminAccountSchema = AdminUserSummarySchema.extend({
  phone: z.string().nullable(),
  joinedAt: z.string(),
  isActive: z.boolean(),
  isSuspended: z.boolean(),
  isBanned: z.boolean(),
  banReason: z.string().nullable(),
  spamReason: z.string().nullable(),
  staffRank: z.string(),
  reportCount: z.number(),
  actionCount: z.number(),
  postCount: z.number(),
  followerCount: z.number(),
});
export type AdminAccount = z.infer<typeof AdminAccountSchema>;

export const AdminAccountDetailSchema = closedObject({
  account: AdminAccountSchema,
  history: z.array(
    closedObject({
      id: z.string(),
      action: z.string(),
      reason: z.string().nullable(),
      createdAt: z.string(),
      actor: AdminUserSummarySchema.nullable(),
    }),
  ),
});
export type AdminAccountDetail = z.infer<typeof AdminAccountDetailSchema>;

export const UserCountsSchema = closedObject({
  total: z.number(),
  active: z.number(),
  banned: z.number(),
  spam: z.number(),
});
export type UserCounts = z.infer<typeof UserCountsSchema>;

export const AdminMediaSchema = openObject({
  id: z.string(),
  kind: z.string().optional(),
  url: z.string().nullable(),
  thumbUrl: z.string().nullable().optional(),
});
export type AdminMedia = z.infer<typeof AdminMediaSchema>;

export const ModerationReportSchema = closedObject({
  id: z.string(),
  reason: z.string(),
  status: z.string(),
  targetType: z.string(),
  targetId: z.string(),
  createdAt: z.string(),
  description: z.string().nullable(),
  reviewedAt: z.string().nullable(),
  reviewerNotes: z.string().nullable(),
  reporter: AdminUserSummarySchema,
  reportCount: z.number(),
  target: openObject({
    kind: z.string(),
    id: z.string(),
    body: z.string().nullable().optional(),
    entityType: z.string().optional(),
    isRemoved: z.boolean().optional(),
    media: z.array(AdminMediaSchema).optional(),
  }).nullable(),
  account: AdminAccountSchema.nullable(),
});
export type ModerationReport = z.infer<typeof ModerationReportSchema>;

const countMap = z.record(z.string(), z.number());

export const ReportCountsSchema = closedObject({
  byStatus: countMap,
  byTargetType: countMap,
  pending: z.number(),
});
export type ReportCounts = z.infer<typeof ReportCountsSchema>;

export const DriverApplicationSchema = closedObject({
  id: z.string(),
  applicant: closedObject({
    id: z.string(),
    displayName: z.string(),
    username: z.string().nullable(),
    phone: z.string(),
    joinedAt: z.string(),
    isSuspended: z.boolean(),
  }),
  vehicle: closedObject({
    class: z.string(),
    make: z.string().nullable(),
    model: z.string().nullable(),
    color: z.string().nullable(),
    year: z.number().nullable(),
    plateNumber: z.string().nullable(),
  }),
  capabilities: z.array(z.string()),
  licenceNumber: z.string().nullable(),
  verification: closedObject({
    status: z.string(),
    note: z.string().nullable(),
    submittedAt: z.string().nullable(),
    missing: z.array(z.string()),
  }),
  documents: z.array(openObject({ id: z.string(), url: z.string().nullable() })),
  stats: closedObject({
    tripCount: z.number(),
    rating: z.number().nullable(),
    ratingCount: z.number(),
  }),
});
export type DriverApplication = z.infer<typeof DriverApplicationSchema>;

export const DriverCountsSchema = countMap;
export type DriverCounts = z.infer<typeof DriverCountsSchema>;

export const ModerationStaffMemberSchema = AdminUserSummarySchema.extend({
  phone: z.string(),
  staffRank: z.string(),
});
export type ModerationStaffMember = z.infer<typeof ModerationStaffMemberSchema>;

export const OPERATIONS_ROLES = ['NONE', 'TAXI', 'DELIVERY', 'BOTH'] as const;
export const OperationsRoleSchema = z.enum(OPERATIONS_ROLES);
export type OperationsRole = z.infer<typeof OperationsRoleSchema>;

export const OperationsStaffMemberSchema = closedObject({
  id: z.string(),
  displayName: z.string(),
  username: z.string().nullable(),
  phone: z.string(),
  operationsRole: OperationsRoleSchema,
});
export type OperationsStaffMember = z.infer<typeof OperationsStaffMemberSchema>;

export const FeatureFlagSchema = closedObject({
  key: z.string(),
  title: z.string(),
  description: z.string(),
  enabled: z.boolean(),
  updatedAt: z.string().nullable(),
});
export type FeatureFlag = z.infer<typeof FeatureFlagSchema>;

export const CampaignStatsSchema = closedObject({
  impressions: z.number(),
  clicks: z.number(),
  completions: z.number(),
  dismissals: z.number(),
  averageDwellMs: z.number().nullable(),
});

export const CAMPAIGN_SURFACES = ['STORY', 'REEL', 'DATING'] as const;
export const CampaignSurfaceSchema = z.enum(CAMPAIGN_SURFACES);
export type CampaignSurface = z.infer<typeof CampaignSurfaceSchema>;

export const AdCampaignSchema = closedObject({
  id: z.string(),
  surface: CampaignSurfaceSchema,
  position: z.number(),
  advertiserName: z.string(),
  headline: z.string(),
  ctaLabel: z.string(),
  ctaKind: z.string(),
  ctaValue: z.string(),
  advertiserIsVerified: z.boolean(),
  showInStories: z.boolean(),
  showInReels: z.boolean(),
  isActive: z.boolean(),
  body: z.string().nullable(),
  mediaId: z.string().nullable(),
  startsAt: z.string().nullable(),
  endsAt: z.string().nullable(),
  media: AdminMediaSchema.nullable(),
  // Answers carry the style in lower case; requests send it in upper case.
  chrome: z.enum(['standard', 'minimal']),
  stats: CampaignStatsSchema,
});
export type AdCampaign = z.infer<typeof AdCampaignSchema>;

export const BANNER_PLACEMENT_IDS = ['MARKET_HOME', 'SERVICES_HOME', 'FOOD_HOME'] as const;
export const BannerPlacementSchema = z.enum(BANNER_PLACEMENT_IDS);
export type BannerPlacement = z.infer<typeof BannerPlacementSchema>;

export const PromoBannerSchema = closedObject({
  id: z.string(),
  title: z.string(),
  theme: z.string(),
  ctaKind: z.string(),
  placement: BannerPlacementSchema,
  eyebrow: z.string().nullable(),
  subtitle: z.string().nullable(),
  mediaId: z.string().nullable(),
  ctaLabel: z.string().nullable(),
  ctaValue: z.string().nullable(),
  startsAt: z.string().nullable(),
  endsAt: z.string().nullable(),
  media: AdminMediaSchema.nullable(),
  position: z.number(),
  isActive: z.boolean(),
});
export type PromoBanner = z.infer<typeof PromoBannerSchema>;

export type CampaignChrome = 'STANDARD' | 'MINIMAL';

export interface CampaignInput {
  readonly advertiserName: string;
  readonly advertiserIsVerified: boolean;
  readonly headline: string;
  readonly body: string | null;
  readonly mediaId: string;
  readonly ctaLabel: string;
  readonly ctaKind: string;
  readonly ctaValue: string;
  readonly chrome: CampaignChrome;
  readonly position: number;
  readonly isActive: boolean;
  readonly showInStories: boolean;
  readonly showInReels: boolean;
  readonly startsAt: string | null;
  readonly endsAt: string | null;
}

export interface BannerInput {
  readonly title: string;
  readonly subtitle: string | null;
  readonly eyebrow: string | null;
  readonly theme: string;
  readonly mediaId: string | null;
  readonly ctaLabel: string | null;
  readonly ctaKind: string;
  readonly ctaValue: string | null;
  readonly position: number;
  readonly isActive: boolean;
  readonly startsAt: string | null;
  readonly endsAt: string | null;
}

export const ReportPageSchema = pageOf(ModerationReportSchema);
export const AccountPageSchema = pageOf(AdminAccountSchema);
export const DriverPageSchema = pageOf(DriverApplicationSchema);
