// The advertising editors' forms, their checks and the media upload behind them.

import { toast } from 'sonner';
import { ownEntry } from '../kit';
import {
  fileTooLargeText,
  isVideoFile,
  prepareVideoUpload,
  VIDEO_UPLOAD_MAX_BYTES,
} from '../composer';
import {
  completeVideoUpload,
  createVideoUpload,
  deleteMedia,
  putVideoUpload,
  uploadMedia,
} from '../service/endpoints';
import type { MediaAsset } from '../service/types';
import { adminWallTimeIso, adminWallTimeText } from './admin-format';
import type {
  AdCampaign,
  BannerInput,
  BannerPlacement,
  CampaignChrome,
  CampaignInput,
  CampaignSurface,
  PromoBanner,
} from './admin-types';

export const CTA_KINDS = ['ROUTE', 'EXTERNAL', 'LISTING', 'BUSINESS', 'POST', 'PROFILE', 'PHONE'];
export const NO_CTA = 'NONE';
export const EXTERNAL_CTA = 'EXTERNAL';

export const BANNER_THEMES: Readonly<Record<string, readonly [string, string]>> = {
  violet: ['#5741a7', '#138994'],
  teal: ['#114e55', '#1b9b9b'],
  amber: ['#a64b0f', '#e4a132'],
  emerald: ['#176341', '#51b76c'],
  indigo: ['#343c85', '#626dce'],
  rose: ['#8c2859', '#db7896'],
  midnight: ['#0b1734', '#35456d'],
};
export const DEFAULT_THEME = 'violet';

export const BANNER_PLACEMENTS: readonly (readonly [BannerPlacement, string])[] = [
  ['MARKET_HOME', 'Bozor'],
  ['SERVICES_HOME', 'Xizmatlar'],
  ['FOOD_HOME', 'Ovqat'],
];

export const CAMPAIGN_SURFACE_LABELS: readonly (readonly [CampaignSurface, string])[] = [
  ['STORY', 'Hikoya'],
  ['REEL', 'Reels'],
  ['DATING', 'Tanishuv'],
];

export const CREATIVE_STYLES: readonly (readonly [CampaignChrome, string])[] = [
  ['STANDARD', 'Standart'],
  ['MINIMAL', 'Minimal'],
];

export const AD_VIDEO_MAX_MS = 15_000;
export const AD_VIDEO_TOO_LONG_TEXT = "Reklama videosi 15 soniyadan uzun bo'lmasligi kerak";
export const DATING_IMAGE_ONLY_TEXT = 'Tanishuv reklamasida faqat rasm ishlatiladi';
export const SCHEDULE_ORDER_TEXT = "Tugash vaqti boshlanishdan keyin bo'lishi kerak";
export const NO_PLACEMENT_TEXT = "Kamida bitta ko'rsatish joyini tanlang";
export const EXTERNAL_HTTPS_TEXT = 'Tashqi manzil https:// bilan boshlanishi kerak';
export const BANNER_CTA_TEXT = 'CTA matni va manzilini kiriting';

/** The theme's placeholder gradient; an unknown theme gets the default one. */
export function themeGradient(theme: string): string {
  const [from, to] = ownEntry(BANNER_THEMES, theme) ??
    BANNER_THEMES[DEFAULT_THEME] ?? ['#5741a7', '#138994'];
  return `linear-gradient(135deg, ${from}, ${to})`;
}

export function isKnownTheme(theme: string): boolean {
  return Object.hasOwn(BANNER_THEMES, theme);
}

/** The value of a date-time field for an ISO time, on the admin zone's clock; empty for none. */
export function toLocalInputValue(iso: string | null): string {
  return adminWallTimeText(iso);
}

/** The ISO time of a date-time field's value, read on the admin zone's clock; null when empty. */
export function toIsoOrNull(local: string): string | null {
  if (local === '') return null;
  return adminWallTimeIso(local);
}

/** False, with the error toast, when both ends are set and the end is not after the start. */
export function checkScheduleOrder(start: string, end: string): boolean {
  if (start === '' || end === '') return true;
  if (new Date(toIsoOrNull(start) ?? '').getTime() < new Date(toIsoOrNull(end) ?? '').getTime()) {
    return true;
  }
  toast.error(SCHEDULE_ORDER_TEXT);
  return false;
}

function isHttpsAddress(value: string): boolean {
  return value.trim().toLowerCase().startsWith('https://');
}

export interface CampaignForm {
  advertiserName: string;
  advertiserIsVerified: boolean;
  headline: string;
  body: string;
  surface: CampaignSurface;
  mediaId: string;
  /** The kind of the chosen media, to keep videos out of dating campaigns; never sent. */
  mediaKind: string | null;
  ctaLabel: string;
  ctaKind: string;
  ctaValue: string;
  chrome: CampaignChrome;
  position: number;
  isActive: boolean;
  showInStories: boolean;
  showInReels: boolean;
  startsAt: string;
  endsAt: string;
}

export function newCampaignForm(): CampaignForm {
  return {
    advertiserName: '',
    advertiserIsVerified: false,
    headline: '',
    body: '',
    surface: 'STORY',
    mediaId: '',
    mediaKind: null,
    ctaLabel: '',
    ctaKind: 'ROUTE',
    ctaValue: '',
    chrome: 'STANDARD',
    position: 1,
    isActive: false,
    showInStories: true,
    showInReels: false,
    startsAt: '',
    endsAt: '',
  };
}

export function campaignFormOf(campaign: AdCampaign): CampaignForm {
  return {
    advertiserName: campaign.advertiserName,
    advertiserIsVerified: campaign.advertiserIsVerified,
    headline: campaign.headline,
    body: campaign.body ?? '',
    surface: campaign.surface,
    mediaId: campaign.mediaId ?? '',
    mediaKind: campaign.media?.kind ?? null,
    ctaLabel: campaign.ctaLabel,
    ctaKind: campaign.ctaKind,
    ctaValue: campaign.ctaValue,
    chrome: campaign.chrome === 'minimal' ? 'MINIMAL' : 'STANDARD',
    position: campaign.position,
    isActive: campaign.isActive,
    showInStories: campaign.showInStories,
    showInReels: campaign.showInReels,
    startsAt: toLocalInputValue(campaign.startsAt),
    endsAt: toLocalInputValue(campaign.endsAt),
  };
}

/** The text refusing the save, or null when the campaign may be sent. */
export function campaignSaveProblem(form: CampaignForm): string | null {
  if (!form.showInStories && !form.showInReels) return NO_PLACEMENT_TEXT;
  if (form.ctaKind === EXTERNAL_CTA && !isHttpsAddress(form.ctaValue)) return EXTERNAL_HTTPS_TEXT;
  if (form.surface === 'DATING' && form.mediaKind === 'VIDEO') return DATING_IMAGE_ONLY_TEXT;
  return null;
}

function trimmedOrNull(value: string): string | null {
  const trimmed = value.trim();
  return trimmed === '' ? null : trimmed;
}

export function campaignInputOf(form: CampaignForm): CampaignInput {
  return {
    advertiserName: form.advertiserName.trim(),
    advertiserIsVerified: form.advertiserIsVerified,
    headline: form.headline.trim(),
    body: trimmedOrNull(form.body),
    mediaId: form.mediaId,
    ctaLabel: form.ctaLabel.trim(),
    ctaKind: form.ctaKind,
    ctaValue: form.ctaValue.trim(),
    chrome: form.chrome,
    position: form.position,
    isActive: form.isActive,
    showInStories: form.showInStories,
    showInReels: form.showInReels,
    startsAt: toIsoOrNull(form.startsAt),
    endsAt: toIsoOrNull(form.endsAt),
  };
}

export interface BannerForm {
  placement: BannerPlacement;
  title: string;
  subtitle: string;
  eyebrow: string;
  theme: string;
  mediaId: string;
  ctaLabel: string;
  ctaKind: string;
  ctaValue: string;
  position: number;
  isActive: boolean;
  startsAt: string;
  endsAt: string;
}

export function newBannerForm(): BannerForm {
  return {
    placement: 'MARKET_HOME',
    title: '',
    subtitle: '',
    eyebrow: '',
    theme: DEFAULT_THEME,
    mediaId: '',
    ctaLabel: '',
    ctaKind: NO_CTA,
    ctaValue: '',
    position: 0,
    isActive: false,
    startsAt: '',
    endsAt: '',
  };
}

export function bannerFormOf(banner: PromoBanner): BannerForm {
  return {
    placement: banner.placement,
    title: banner.title,
    subtitle: banner.subtitle ?? '',
    eyebrow: banner.eyebrow ?? '',
    theme: banner.theme,
    mediaId: banner.mediaId ?? '',
    ctaLabel: banner.ctaLabel ?? '',
    ctaKind: banner.ctaKind,
    ctaValue: banner.ctaValue ?? '',
    position: banner.position,
    isActive: banner.isActive,
    startsAt: toLocalInputValue(banner.startsAt),
    endsAt: toLocalInputValue(banner.endsAt),
  };
}

export function bannerSaveProblem(form: BannerForm): string | null {
  if (form.ctaKind === NO_CTA) return null;
  if (form.ctaLabel.trim() === '' || form.ctaValue.trim() === '') return BANNER_CTA_TEXT;
  if (form.ctaKind === EXTERNAL_CTA && !isHttpsAddress(form.ctaValue)) return EXTERNAL_HTTPS_TEXT;
  return null;
}

export function bannerInputOf(form: BannerForm): BannerInput {
  const noCta = form.ctaKind === NO_CTA;
  return {
    title: form.title.trim(),
    subtitle: trimmedOrNull(form.subtitle),
    eyebrow: trimmedOrNull(form.eyebrow),
    theme: form.theme,
    mediaId: form.mediaId === '' ? null : form.mediaId,
    ctaLabel: noCta ? null : form.ctaLabel.trim(),
    ctaKind: form.ctaKind,
    ctaValue: noCta ? null : form.ctaValue.trim(),
    position: form.position,
    isActive: form.isActive,
    startsAt: toIsoOrNull(form.startsAt),
    endsAt: toIsoOrNull(form.endsAt),
  };
}

/** The largest advertising medium, the limit the other uploads keep for a video. */
export const AD_MEDIA_MAX_BYTES = VIDEO_UPLOAD_MAX_BYTES;

function refuseOversized(file: File): void {
  if (file.size > AD_MEDIA_MAX_BYTES) throw new Error(fileTooLargeText(AD_MEDIA_MAX_BYTES));
}

/** Uploads a banner's picture, refused before sending when it is too large. */
export async function uploadBannerPicture(file: File): Promise<MediaAsset> {
  refuseOversized(file);
  return uploadMedia(file);
}

/**
 * Uploads a campaign's picture or video, refused before sending when it is too large. A video
 * may last 15 s at most; its bytes go to the ticket's storage, and a ticket whose upload fails
 * is given back so no orphan stays behind.
 */
export async function uploadAdMedia(file: File): Promise<MediaAsset> {
  refuseOversized(file);
  if (!isVideoFile(file)) return uploadMedia(file);
  const prepared = await prepareVideoUpload(file);
  if (prepared.durationMs > AD_VIDEO_MAX_MS) throw new Error(AD_VIDEO_TOO_LONG_TEXT);
  const ticket = await createVideoUpload({
    clientNonce: crypto.randomUUID(),
    byteSize: file.size,
    durationMs: prepared.durationMs,
    width: prepared.width,
    height: prepared.height,
  });
  try {
    // With options, a lost connection reads as the Uzbek network text, not the browser's own.
    await putVideoUpload(ticket, file, {});
    return await completeVideoUpload(ticket.assetId, prepared.poster, prepared);
  } catch (error) {
    await deleteMedia(ticket.assetId).catch(() => undefined);
    throw error;
  }
}
