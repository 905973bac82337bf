// The administration endpoints, one method each. Kept in the admin part so that only the
// super administrators' lazily loaded workspace carries these paths.

import { z } from 'zod';
import { apiPath, presentText } from '../service/endpoints/path';
import { apiRequest } from '../service/http';
import { settleDelete } from '../service/write-outcome';
import {
  AccountPageSchema,
  AdCampaignSchema,
  AdminAccountDetailSchema,
  AdminAccountSchema,
  DriverApplicationSchema,
  DriverCountsSchema,
  DriverPageSchema,
  FeatureFlagSchema,
  ModerationReportSchema,
  ModerationStaffMemberSchema,
  OperationsStaffMemberSchema,
  PromoBannerSchema,
  ReportCountsSchema,
  ReportPageSchema,
  UserCountsSchema,
  type BannerInput,
  type BannerPlacement,
  type CampaignInput,
  type CampaignSurface,
  type OperationsRole,
} from './admin-types';

export const ADMIN_PAGE_SIZE = 30;
export const FLAG_CATALOG_VERSION = 4;

export type StaffRole = 'MODERATOR' | 'MEMBER';

const RemovedSchema = z.object({ removed: z.literal(true) });
const DeletedIdSchema = z.object({ id: z.string() });

function itemsOf<T extends z.ZodType>(item: T) {
  return z.object({ items: z.array(item) });
}

/** An empty search is sent as no search at all. */
function searchOf(search: string): string | null {
  return search === '' ? null : search;
}

export const adminApi = {
  reportCounts: async () =>
    apiRequest('/moderation/reports/counts', { schema: ReportCountsSchema }),

  reports: async (status: string, cursor: string | null) =>
    apiRequest('/moderation/reports', {
      query: { status, cursor, limit: ADMIN_PAGE_SIZE },
      schema: ReportPageSchema,
    }),

  report: async (reportId: string) =>
    apiRequest(apiPath`/moderation/reports/${reportId}`, { schema: ModerationReportSchema }),

  decideReport: async (reportId: string, action: string, reason?: string, notes?: string) =>
    apiRequest(apiPath`/moderation/reports/${reportId}/decision`, {
      method: 'POST',
      body: { action, reason: presentText(reason), notes: presentText(notes) },
      schema: ModerationReportSchema,
    }),

  // A delete answered "not found" is done: an attempt whose answer was lost carried it out.
  removePost: async (postId: string, reason: string) =>
    settleDelete(
      () =>
        apiRequest(apiPath`/moderation/posts/${postId}`, {
          method: 'DELETE',
          body: { reason },
          schema: RemovedSchema,
        }),
      { removed: true } as const,
    ),

  userCounts: async () => apiRequest('/moderation/users/counts', { schema: UserCountsSchema }),

  users: async (search: string, cursor: string | null) =>
    apiRequest('/moderation/users', {
      query: { search: searchOf(search), cursor, limit: ADMIN_PAGE_SIZE },
      schema: AccountPageSchema,
    }),

  account: async (userId: string) =>
    apiRequest(apiPath`/moderation/users/${userId}`, { schema: AdminAccountDetailSchema }),

  spam: async (userId: string, on: boolean, reason?: string) =>
    apiRequest(apiPath`/moderation/users/${userId}/spam`, {
      method: on ? 'POST' : 'DELETE',
      ...(on ? { body: { reason } } : {}),
      schema: AdminAccountSchema,
    }),

  ban: async (userId: string, on: boolean, reason?: string) =>
    apiRequest(apiPath`/moderation/users/${userId}/ban`, {
      method: on ? 'POST' : 'DELETE',
      ...(on ? { body: { reason } } : {}),
      schema: AdminAccountSchema,
    }),

  driverCounts: async () =>
    apiRequest('/taxi/admin/drivers/counts', { schema: DriverCountsSchema }),

  drivers: async (status: string, search: string, cursor: string | null) =>
    apiRequest('/taxi/admin/drivers', {
      query: { status, search: searchOf(search), cursor, limit: ADMIN_PAGE_SIZE },
      schema: DriverPageSchema,
    }),

  driver: async (driverId: string) =>
    apiRequest(apiPath`/taxi/admin/drivers/${driverId}`, { schema: DriverApplicationSchema }),

  decideDriver: async (driverId: string, approve: boolean, note?: string) =>
    apiRequest(apiPath`/taxi/admin/drivers/${driverId}/decision`, {
      method: 'POST',
      body: { approve, note: presentText(note) },
      schema: DriverApplicationSchema,
    }),

  staff: async (search: string) =>
    apiRequest('/moderation/staff', {
      query: { search: searchOf(search) },
      schema: itemsOf(ModerationStaffMemberSchema),
    }),

  setStaff: async (userId: string, role: StaffRole) =>
    apiRequest(apiPath`/moderation/staff/${userId}`, {
      method: 'PUT',
      body: { role },
      schema: ModerationStaffMemberSchema,
    }),

  operationsStaff: async (search: string) =>
    apiRequest('/operations/staff', {
      query: { search: searchOf(search) },
      schema: z.array(OperationsStaffMemberSchema),
    }),

  setOperationsRole: async (userId: string, role: OperationsRole) =>
    apiRequest(apiPath`/operations/staff/${userId}`, {
      method: 'PUT',
      body: { role },
      schema: OperationsStaffMemberSchema,
    }),

  flags: async () =>
    apiRequest('/feature-flags/admin', {
      query: { catalogVersion: FLAG_CATALOG_VERSION },
      schema: itemsOf(FeatureFlagSchema),
    }),

  setFlag: async (key: string, enabled: boolean) =>
    apiRequest(apiPath`/feature-flags/admin/${key}`, {
      method: 'PUT',
      body: { enabled },
      schema: FeatureFlagSchema,
    }),

  campaigns: async () => apiRequest('/ads/admin/campaigns', { schema: itemsOf(AdCampaignSchema) }),

  createCampaign: async (input: CampaignInput & { readonly surface: CampaignSurface }) =>
    apiRequest('/ads/admin/campaigns', { method: 'POST', body: input, schema: AdCampaignSchema }),

  updateCampaign: async (campaignId: string, input: CampaignInput) =>
    apiRequest(apiPath`/ads/admin/campaigns/${campaignId}`, {
      method: 'PATCH',
      body: input,
      schema: AdCampaignSchema,
    }),

  deleteCampaign: async (campaignId: string) =>
    settleDelete(
      () =>
        apiRequest(apiPath`/ads/admin/campaigns/${campaignId}`, {
          method: 'DELETE',
          schema: DeletedIdSchema,
        }),
      { id: campaignId },
    ),

  banners: async () => apiRequest('/ads/admin/banners', { schema: itemsOf(PromoBannerSchema) }),

  createBanner: async (input: BannerInput & { readonly placement: BannerPlacement }) =>
    apiRequest('/ads/admin/banners', { method: 'POST', body: input, schema: PromoBannerSchema }),

  updateBanner: async (bannerId: string, input: BannerInput) =>
    apiRequest(apiPath`/ads/admin/banners/${bannerId}`, {
      method: 'PATCH',
      body: input,
      schema: PromoBannerSchema,
    }),

  deleteBanner: async (bannerId: string) =>
    settleDelete(
      () =>
        apiRequest(apiPath`/ads/admin/banners/${bannerId}`, {
          method: 'DELETE',
          schema: DeletedIdSchema,
        }),
      { id: bannerId },
    ),
};
