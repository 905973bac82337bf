// The two advertising screens: story and reels campaigns, and the promo banners of the shop pages.
import { createBannerOnce, createCampaignOnce } from './create-ad-once';
import { isVideoFile } from '../composer';
import { Button } from '../kit';
import {
  BANNER_PLACEMENTS,
  BANNER_THEMES,
  bannerFormOf,
  bannerInputOf,
  bannerSaveProblem,
  CAMPAIGN_SURFACE_LABELS,
  campaignFormOf,
  campaignInputOf,
  campaignSaveProblem,
  CREATIVE_STYLES,
  CTA_KINDS,
  DATING_IMAGE_ONLY_TEXT,
  isKnownTheme,
  newBannerForm,
  newCampaignForm,
  NO_CTA,
  themeGradient,
  uploadAdMedia,
  uploadBannerPicture,
  type BannerForm,
  type CampaignForm,
} from './ad-model';
import {
  ChoiceField,
  PositionField,
  selfLabelled,
  TextField,
  type Choices,
  type Flag,
} from './ad-form-fields';
import { AdListScreen, type AdFieldsProps } from './ad-list-screen';
import { adminApi } from './admin-api';
import { mediaPreviewUrl, safeMediaUrl } from './admin-format';
import { adminKeys } from './admin-query-keys';
import type { AdCampaign, PromoBanner } from './admin-types';

const CAMPAIGN_FILE_TYPES = 'image/*,video/mp4,video/quicktime,.mov,.m4v';
const BANNER_FILE_TYPES = 'image/*';
const DATING_MIN_POSITION = 15;
const STALE_THEME_SUFFIX = ' (eskirgan)';

const CTA_CHOICES = selfLabelled(CTA_KINDS);
const BANNER_CTA_CHOICES = selfLabelled([NO_CTA, ...CTA_KINDS]);
const THEME_CHOICES = selfLabelled(Object.keys(BANNER_THEMES));

function labelOf<K extends string>(table: Choices<K>, id: K): string {
  return table.find(([key]) => key === id)?.[1] ?? id;
}

function CampaignCreative({ campaign }: { readonly campaign: AdCampaign }) {
  const { media } = campaign;
  const videoUrl = media?.kind === 'VIDEO' ? safeMediaUrl(media.url) : null;
  if (videoUrl !== null) {
    return (
      <video
        className="admin-creative"
        src={videoUrl}
        controls
        preload="metadata"
        aria-label={`${campaign.headline} reklama videosi`}
      />
    );
  }
  const preview = mediaPreviewUrl(media);
  if (preview !== null) {
    return <img className="admin-creative" src={preview} alt="Reklama kreativi" />;
  }
  return <div className="admin-creative is-placeholder">Media</div>;
}

function CampaignStats({ stats }: { readonly stats: AdCampaign['stats'] }) {
  const facts = [
    ["Ko'rish", stats.impressions],
    ['Bosish', stats.clicks],
    ['Yakun', stats.completions],
  ] as const;
  return (
    <dl className="admin-facts is-compact">
      {facts.map(([label, value]) => (
        <div key={label} className="admin-fact">
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

const CAMPAIGN_FLAGS: readonly Flag<CampaignForm>[] = [
  {
    label: 'Tasdiqlangan reklama beruvchi',
    of: (form) => form.advertiserIsVerified,
    set: (advertiserIsVerified) => ({ advertiserIsVerified }),
  },
  {
    label: "Hikoyalarda ko'rsatish",
    of: (form) => form.showInStories,
    set: (showInStories) => ({ showInStories }),
  },
  {
    label: "Reelsda ko'rsatish",
    of: (form) => form.showInReels,
    set: (showInReels) => ({ showInReels }),
  },
  { label: 'Faol', of: (form) => form.isActive, set: (isActive) => ({ isActive }) },
];

const BANNER_FLAGS: readonly Flag<BannerForm>[] = [
  { label: 'Faol', of: (form) => form.isActive, set: (isActive) => ({ isActive }) },
];

function CampaignFields({ form, change, media, isNew }: AdFieldsProps<CampaignForm>) {
  return (
    <>
      <TextField
        label="Reklama beruvchi"
        required
        maxLength={60}
        value={form.advertiserName}
        onChange={(advertiserName) => {
          change({ advertiserName });
        }}
      />
      <TextField
        label="Sarlavha"
        required
        maxLength={80}
        value={form.headline}
        onChange={(headline) => {
          change({ headline });
        }}
      />
      <TextField
        label="Matn"
        wide
        rows={2}
        maxLength={160}
        value={form.body}
        onChange={(body) => {
          change({ body });
        }}
      />
      <ChoiceField
        label="Asosiy joy"
        value={form.surface}
        disabled={!isNew}
        choices={CAMPAIGN_SURFACE_LABELS}
        onChange={(surface) => {
          change({ surface });
        }}
      />
      <PositionField
        min={form.surface === 'DATING' ? DATING_MIN_POSITION : 1}
        value={form.position}
        onChange={(position) => {
          change({ position });
        }}
      />
      <TextField
        label="CTA matni"
        required
        maxLength={24}
        value={form.ctaLabel}
        onChange={(ctaLabel) => {
          change({ ctaLabel });
        }}
      />
      <ChoiceField
        label="CTA turi"
        value={form.ctaKind}
        choices={CTA_CHOICES}
        onChange={(ctaKind) => {
          change({ ctaKind });
        }}
      />
      <TextField
        label="CTA manzili"
        wide
        required
        maxLength={300}
        value={form.ctaValue}
        onChange={(ctaValue) => {
          change({ ctaValue });
        }}
      />
      <ChoiceField
        label="Kreativ ko'rinishi"
        value={form.chrome}
        choices={CREATIVE_STYLES}
        onChange={(chrome) => {
          change({ chrome });
        }}
      />
      {media}
    </>
  );
}

function BannerFields({ form, change, media, isNew }: AdFieldsProps<BannerForm>) {
  const noCta = form.ctaKind === NO_CTA;
  return (
    <>
      <ChoiceField
        label="Joylashuv"
        value={form.placement}
        disabled={!isNew}
        choices={BANNER_PLACEMENTS}
        onChange={(placement) => {
          change({ placement });
        }}
      />
      <PositionField
        min={0}
        value={form.position}
        onChange={(position) => {
          change({ position });
        }}
      />
      <TextField
        label="Sarlavha"
        wide
        required
        maxLength={60}
        value={form.title}
        onChange={(title) => {
          change({ title });
        }}
      />
      <TextField
        label="Qisqa sarlavha"
        maxLength={20}
        value={form.eyebrow}
        onChange={(eyebrow) => {
          change({ eyebrow });
        }}
      />
      <TextField
        label="Tagmatn"
        maxLength={90}
        value={form.subtitle}
        onChange={(subtitle) => {
          change({ subtitle });
        }}
      />
      <ChoiceField
        label="Rang mavzusi"
        value={form.theme}
        choices={THEME_CHOICES}
        stale={
          isKnownTheme(form.theme) ? null : (
            <option value={form.theme}>
              {form.theme}
              {STALE_THEME_SUFFIX}
            </option>
          )
        }
        onChange={(theme) => {
          change({ theme });
        }}
      />
      {media}
      {form.mediaId === '' ? null : (
        <Button
          variant="secondary"
          onClick={() => {
            change({ mediaId: '' });
          }}
        >
          Mediani olib tashlash
        </Button>
      )}
      <ChoiceField
        label="CTA turi"
        value={form.ctaKind}
        choices={BANNER_CTA_CHOICES}
        onChange={(ctaKind) => {
          change({ ctaKind });
        }}
      />
      <TextField
        label="CTA matni"
        maxLength={24}
        disabled={noCta}
        value={form.ctaLabel}
        onChange={(ctaLabel) => {
          change({ ctaLabel });
        }}
      />
      <TextField
        label="CTA manzili"
        wide
        maxLength={300}
        disabled={noCta}
        value={form.ctaValue}
        onChange={(ctaValue) => {
          change({ ctaValue });
        }}
      />
    </>
  );
}

function BannerPicture({ banner }: { readonly banner: PromoBanner }) {
  const preview = mediaPreviewUrl(banner.media);
  if (preview !== null)
    return <img className="admin-creative" src={preview} alt="Banner tasviri" />;
  return (
    <div
      className="admin-creative is-placeholder is-themed"
      style={{ backgroundImage: themeGradient(banner.theme) }}
    >
      {banner.eyebrow ?? 'TAVLO'}
    </div>
  );
}

export function CampaignsScreen() {
  return (
    <AdListScreen<AdCampaign, CampaignForm>
      head={{
        title: 'Hikoya va reels reklamasi',
        text: "Kreativ, joylashuv, chaqiriq va ko'rsatkichlarni boshqaring.",
        newLabel: 'Yangi reklama',
      }}
      list={{ queryKey: adminKeys.campaigns, fetch: adminApi.campaigns }}
      card={(campaign) => ({
        picture: <CampaignCreative campaign={campaign} />,
        tag: campaign.surface,
        name: campaign.headline,
        detail: (
          <span>
            {campaign.advertiserName} · {campaign.ctaLabel}
          </span>
        ),
        facts: <CampaignStats stats={campaign.stats} />,
        deleteLabel: `${campaign.headline} reklamasini o'chirish`,
      })}
      editor={{
        blank: newCampaignForm,
        formOf: campaignFormOf,
        queryKey: adminKeys.campaigns,
        savedText: 'Reklama saqlandi',
        eyebrow: 'Reklama',
        newTitle: 'Yangi reklama',
        editTitle: 'Reklamani tahrirlash',
      }}
      media={{
        accept: CAMPAIGN_FILE_TYPES,
        emptyText: 'Media tanlang',
        refusal: (file, form) =>
          form.surface === 'DATING' && isVideoFile(file) ? DATING_IMAGE_ONLY_TEXT : null,
        send: uploadAdMedia,
        apply: (asset) => ({ mediaId: asset.id, mediaKind: asset.kind }),
      }}
      Fields={CampaignFields}
      flags={CAMPAIGN_FLAGS}
      saveProblem={campaignSaveProblem}
      send={(form, campaign) => {
        const input = campaignInputOf(form);
        return campaign === null
          ? createCampaignOnce({ ...input, surface: form.surface })
          : adminApi.updateCampaign(campaign.id, input);
      }}
      ready={(form) => form.mediaId !== ''}
      removal={{
        title: "Reklamani o'chirish",
        description: (campaign) => `${campaign.headline} reklamasi butunlay o'chiriladi.`,
        remove: adminApi.deleteCampaign,
        success: "Reklama o'chirildi",
      }}
    />
  );
}

export function BannersScreen() {
  return (
    <AdListScreen<PromoBanner, BannerForm>
      head={{
        title: 'Promo bannerlar',
        text: 'Bozor, xizmatlar va ovqat sahifalaridagi banner javonlari.',
        newLabel: 'Yangi banner',
      }}
      list={{ queryKey: adminKeys.banners, fetch: adminApi.banners }}
      card={(banner) => ({
        picture: <BannerPicture banner={banner} />,
        tag: labelOf(BANNER_PLACEMENTS, banner.placement),
        name: banner.title,
        detail: banner.subtitle === null ? null : <span>{banner.subtitle}</span>,
        deleteLabel: `${banner.title} bannerini o'chirish`,
      })}
      editor={{
        blank: newBannerForm,
        formOf: bannerFormOf,
        queryKey: adminKeys.banners,
        savedText: 'Banner saqlandi',
        eyebrow: 'Banner',
        newTitle: 'Yangi banner',
        editTitle: 'Bannerni tahrirlash',
      }}
      media={{
        accept: BANNER_FILE_TYPES,
        emptyText: 'Mavzu rasmi ishlatiladi',
        send: uploadBannerPicture,
        apply: (asset) => ({ mediaId: asset.id }),
      }}
      Fields={BannerFields}
      flags={BANNER_FLAGS}
      saveProblem={bannerSaveProblem}
      send={(form, banner) => {
        const input = bannerInputOf(form);
        return banner === null
          ? createBannerOnce({ ...input, placement: form.placement })
          : adminApi.updateBanner(banner.id, input);
      }}
      removal={{
        title: "Bannerni o'chirish",
        description: (banner) => (
          <>
            <bdi>{banner.title}</bdi> banneri butunlay o&apos;chiriladi.
          </>
        ),
        remove: adminApi.deleteBanner,
        success: "Banner o'chirildi",
      }}
    />
  );
}
