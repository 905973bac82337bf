// Ad campaigns and banners take no key: after an unknown outcome the admin's list is read again,
// and one it did not hold before the first attempt, of the same content, is the one that landed.
import { CreationAttempts } from '../service/create-once';
import { adminApi } from './admin-api';
import type {
  AdCampaign,
  BannerInput,
  BannerPlacement,
  CampaignInput,
  CampaignSurface,
  PromoBanner,
} from './admin-types';

const campaignAttempts = new CreationAttempts<AdCampaign>({
  readAll: async () => (await adminApi.campaigns()).items,
  idOf: (campaign) => campaign.id,
});

const bannerAttempts = new CreationAttempts<PromoBanner>({
  readAll: async () => (await adminApi.banners()).items,
  idOf: (banner) => banner.id,
});

/** Creates the campaign once, however often it is asked for. */
export function createCampaignOnce(
  input: CampaignInput & { readonly surface: CampaignSurface },
): Promise<AdCampaign> {
  return campaignAttempts.create({
    content: input,
    matches: (made) =>
      made.surface === input.surface &&
      made.headline === input.headline &&
      made.mediaId === input.mediaId,
    send: () => adminApi.createCampaign(input),
  });
}

/** Creates the banner once, however often it is asked for. */
export function createBannerOnce(
  input: BannerInput & { readonly placement: BannerPlacement },
): Promise<PromoBanner> {
  return bannerAttempts.create({
    content: input,
    matches: (made) =>
      made.placement === input.placement &&
      made.title === input.title &&
      made.mediaId === input.mediaId,
    send: () => adminApi.createBanner(input),
  });
}
