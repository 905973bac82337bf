import { useQuery } from '@tanstack/react-query';
import { Plus, Trash2 } from 'lucide-react';
import { useState, type ChangeEvent, type SubmitEvent, type ReactNode } from 'react';
import { toast } from 'sonner';
import { isVideoFile } from '../composer';
import { Button, IconButton } from '../kit';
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
} from './ad-model';
import { useAdEditor } from './ad-editor-state';
import { adminApi } from './admin-api';
import {
  ADMIN_TIME_ZONE_TEXT,
  formatAdminTime,
  mediaPreviewUrl,
  safeMediaUrl,
} from './admin-format';
import { AdminHead } from './admin-head';
import { adminKeys } from './admin-query-keys';
import {
  AdminConfirmDialog,
  AdminEditorDialog,
  AdminListState,
  CANCEL_TEXT,
  LOADING_TEXT,
  SAVING_TEXT,
  useAdminAction,
} from './admin-shared';
import type { AdCampaign, CampaignSurface, PromoBanner } from './admin-types';

const CAMPAIGN_FILE_TYPES = 'image/*,video/mp4,video/quicktime,.mov,.m4v';
const BANNER_FILE_TYPES = 'image/*';
const DATING_MIN_POSITION = 15;
const MAX_POSITION = 999;
const STALE_THEME_SUFFIX = ' (eskirgan)';

function labelOf(table: readonly (readonly [string, string])[], id: string): string {
  return table.find(([key]) => key === id)?.[1] ?? id;
}

function scheduleText(startsAt: string | null, endsAt: string | null): string {
  return `${formatAdminTime(startsAt)} – ${formatAdminTime(endsAt)}`;
}

function StateTag({ active }: { readonly active: boolean }) {
  return active ? (
    <span className="admin-tag is-live">Faol</span>
  ) : (
    <span className="admin-tag">To'xtatilgan</span>
  );
}

function Field({
  label,
  wide = false,
  children,
}: {
  readonly label: string;
  readonly wide?: boolean;
  readonly children: ReactNode;
}) {
  return (
    <label className={wide ? 'admin-field is-wide' : 'admin-field'}>
      <span>{label}</span>
      {children}
    </label>
  );
}

function Check({
  label,
  checked,
  onChange,
}: {
  readonly label: string;
  readonly checked: boolean;
  readonly onChange: (checked: boolean) => void;
}) {
  return (
    <label className="admin-check">
      <input
        type="checkbox"
        checked={checked}
        onChange={(event) => {
          onChange(event.target.checked);
        }}
      />
      {label}
    </label>
  );
}

function EditorHead({
  eyebrow,
  title,
  onClose,
}: {
  readonly eyebrow: string;
  readonly title: string;
  readonly onClose: () => void;
}) {
  return (
    <header className="admin-editor-head">
      <div>
        <span className="admin-eyebrow">{eyebrow}</span>
        <h2>{title}</h2>
      </div>
      <Button variant="ghost" onClick={onClose}>
        Yopish
      </Button>
    </header>
  );
}

function firstFile(event: ChangeEvent<HTMLInputElement>): File | null {
  const file = event.target.files?.[0] ?? null;
  // Cleared so the same file can be chosen again.
  event.target.value = '';
  return file;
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

export function CampaignsScreen() {
  const campaigns = useQuery({ queryKey: adminKeys.campaigns, queryFn: adminApi.campaigns });
  const editor = useAdEditor<AdCampaign, ReturnType<typeof newCampaignForm>>({
    blank: newCampaignForm,
    formOf: campaignFormOf,
    queryKey: adminKeys.campaigns,
    savedText: 'Reklama saqlandi',
  });
  const [deleting, setDeleting] = useState<AdCampaign | null>(null);
  const removal = useAdminAction();
  const { form, change, editing } = editor;
  const isNew = editing === 'new';
  const items = campaigns.data?.items ?? [];

  const onFile = (event: ChangeEvent<HTMLInputElement>) => {
    const file = firstFile(event);
    if (file === null || editor.uploading) return;
    if (form.surface === 'DATING' && isVideoFile(file)) {
      toast.error(DATING_IMAGE_ONLY_TEXT);
      return;
    }
    void editor.upload(
      () => uploadAdMedia(file),
      (asset) => ({ mediaId: asset.id, mediaKind: asset.kind }),
    );
  };

  const onSubmit = (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    const input = campaignInputOf(form);
    void editor.save(campaignSaveProblem(form), () =>
      editing === 'new' || editing === null
        ? adminApi.createCampaign({ ...input, surface: form.surface })
        : adminApi.updateCampaign(editing.id, input),
    );
  };

  return (
    <section className="admin-screen">
      <AdminHead
        eyebrow="Nashr"
        title="Hikoya va reels reklamasi"
        text="Kreativ, joylashuv, chaqiriq va ko'rsatkichlarni boshqaring."
      >
        <Button
          onClick={() => {
            editor.open('new');
          }}
        >
          <Plus aria-hidden="true" size={16} />
          Yangi reklama
        </Button>
      </AdminHead>
      <AdminListState
        loading={campaigns.isPending}
        error={campaigns.isError}
        empty={items.length === 0}
        onRetry={() => void campaigns.refetch()}
      >
        <ul className="admin-ad-cards">
          {items.map((campaign) => (
            <li key={campaign.id} className="admin-card admin-ad-card">
              <CampaignCreative campaign={campaign} />
              <div className="admin-ad-body">
                <div className="admin-tags">
                  <span className="admin-tag">{campaign.surface}</span>
                  <StateTag active={campaign.isActive} />
                </div>
                <strong>{campaign.headline}</strong>
                <span>
                  {campaign.advertiserName} · {campaign.ctaLabel}
                </span>
                <span className="admin-row-meta">
                  {scheduleText(campaign.startsAt, campaign.endsAt)}
                </span>
                <dl className="admin-facts is-compact">
                  <div className="admin-fact">
                    <dt>Ko'rish</dt>
                    <dd>{campaign.stats.impressions}</dd>
                  </div>
                  <div className="admin-fact">
                    <dt>Bosish</dt>
                    <dd>{campaign.stats.clicks}</dd>
                  </div>
                  <div className="admin-fact">
                    <dt>Yakun</dt>
                    <dd>{campaign.stats.completions}</dd>
                  </div>
                </dl>
                <div className="admin-actions">
                  <Button
                    variant="secondary"
                    onClick={() => {
                      editor.open(campaign);
                    }}
                  >
                    Tahrirlash
                  </Button>
                  <IconButton
                    label={`${campaign.headline} reklamasini o'chirish`}
                    onClick={() => {
                      setDeleting(campaign);
                    }}
                  >
                    <Trash2 aria-hidden="true" size={16} />
                  </IconButton>
                </div>
              </div>
            </li>
          ))}
        </ul>
      </AdminListState>
      {editing === null ? null : (
        <AdminEditorDialog busy={false} onClose={editor.close}>
          <form className="admin-editor-form" onSubmit={onSubmit}>
            <EditorHead
              eyebrow="Reklama"
              title={isNew ? 'Yangi reklama' : 'Reklamani tahrirlash'}
              onClose={editor.close}
            />
            <fieldset className="admin-editor-fields" disabled={editor.saving}>
              <Field label="Reklama beruvchi">
                <input
                  required
                  maxLength={60}
                  value={form.advertiserName}
                  onChange={(event) => {
                    change({ advertiserName: event.target.value });
                  }}
                />
              </Field>
              <Field label="Sarlavha">
                <input
                  required
                  maxLength={80}
                  value={form.headline}
                  onChange={(event) => {
                    change({ headline: event.target.value });
                  }}
                />
              </Field>
              <Field label="Matn" wide>
                <textarea
                  rows={2}
                  maxLength={160}
                  value={form.body}
                  onChange={(event) => {
                    change({ body: event.target.value });
                  }}
                />
              </Field>
              <Field label="Asosiy joy">
                <select
                  value={form.surface}
                  disabled={!isNew}
                  onChange={(event) => {
                    change({ surface: event.target.value as CampaignSurface });
                  }}
                >
                  {CAMPAIGN_SURFACE_LABELS.map(([id, label]) => (
                    <option key={id} value={id}>
                      {label}
                    </option>
                  ))}
                </select>
              </Field>
              <Field label="Tartib raqami">
                <input
                  type="number"
                  required
                  min={form.surface === 'DATING' ? DATING_MIN_POSITION : 1}
                  max={MAX_POSITION}
                  value={form.position}
                  onChange={(event) => {
                    change({ position: event.target.valueAsNumber });
                  }}
                />
              </Field>
              <Field label="CTA matni">
                <input
                  required
                  maxLength={24}
                  value={form.ctaLabel}
                  onChange={(event) => {
                    change({ ctaLabel: event.target.value });
                  }}
                />
              </Field>
              <Field label="CTA turi">
                <select
                  value={form.ctaKind}
                  onChange={(event) => {
                    change({ ctaKind: event.target.value });
                  }}
                >
                  {CTA_KINDS.map((kind) => (
                    <option key={kind} value={kind}>
                      {kind}
                    </option>
                  ))}
                </select>
              </Field>
              <Field label="CTA manzili" wide>
                <input
                  required
                  maxLength={300}
                  value={form.ctaValue}
                  onChange={(event) => {
                    change({ ctaValue: event.target.value });
                  }}
                />
              </Field>
              <Field label="Kreativ ko'rinishi">
                <select
                  value={form.chrome}
                  onChange={(event) => {
                    change({ chrome: event.target.value === 'MINIMAL' ? 'MINIMAL' : 'STANDARD' });
                  }}
                >
                  {CREATIVE_STYLES.map(([id, label]) => (
                    <option key={id} value={id}>
                      {label}
                    </option>
                  ))}
                </select>
              </Field>
              <Field label="Media fayl">
                <input
                  type="file"
                  accept={CAMPAIGN_FILE_TYPES}
                  disabled={editor.uploading}
                  onChange={onFile}
                />
                <span className="admin-row-meta">
                  {editor.uploading
                    ? LOADING_TEXT
                    : form.mediaId === ''
                      ? 'Media tanlang'
                      : `Media: ${form.mediaId}`}
                </span>
              </Field>
              <Field label="Boshlanish">
                <input
                  type="datetime-local"
                  value={form.startsAt}
                  onChange={(event) => {
                    change({ startsAt: event.target.value });
                  }}
                />
              </Field>
              <Field label="Tugash">
                <input
                  type="datetime-local"
                  value={form.endsAt}
                  onChange={(event) => {
                    change({ endsAt: event.target.value });
                  }}
                />
              </Field>
              <p className="admin-zone-note">{ADMIN_TIME_ZONE_TEXT}</p>
              <div className="admin-checks is-wide">
                <Check
                  label="Tasdiqlangan reklama beruvchi"
                  checked={form.advertiserIsVerified}
                  onChange={(checked) => {
                    change({ advertiserIsVerified: checked });
                  }}
                />
                <Check
                  label="Hikoyalarda ko'rsatish"
                  checked={form.showInStories}
                  onChange={(checked) => {
                    change({ showInStories: checked });
                  }}
                />
                <Check
                  label="Reelsda ko'rsatish"
                  checked={form.showInReels}
                  onChange={(checked) => {
                    change({ showInReels: checked });
                  }}
                />
                <Check
                  label="Faol"
                  checked={form.isActive}
                  onChange={(checked) => {
                    change({ isActive: checked });
                  }}
                />
              </div>
            </fieldset>
            <footer className="admin-dialog-actions">
              <Button variant="secondary" disabled={editor.saving} onClick={editor.close}>
                {CANCEL_TEXT}
              </Button>
              <Button
                type="submit"
                disabled={editor.saving || editor.uploading || form.mediaId === ''}
              >
                {editor.saving ? SAVING_TEXT : 'Saqlash'}
              </Button>
            </footer>
          </form>
        </AdminEditorDialog>
      )}
      {deleting === null ? null : (
        <AdminConfirmDialog
          key={deleting.id}
          title="Reklamani o'chirish"
          description={`${deleting.headline} reklamasi butunlay o'chiriladi.`}
          confirmLabel="O'chirish"
          busy={removal.busy}
          onClose={() => {
            setDeleting(null);
          }}
          onConfirm={() => {
            void removal.run(() => adminApi.deleteCampaign(deleting.id), {
              success: "Reklama o'chirildi",
              invalidate: [adminKeys.campaigns],
              onSuccess: () => {
                setDeleting(null);
              },
            });
          }}
        />
      )}
    </section>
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

export function BannersScreen() {
  const banners = useQuery({ queryKey: adminKeys.banners, queryFn: adminApi.banners });
  const editor = useAdEditor<PromoBanner, ReturnType<typeof newBannerForm>>({
    blank: newBannerForm,
    formOf: bannerFormOf,
    queryKey: adminKeys.banners,
    savedText: 'Banner saqlandi',
  });
  const [deleting, setDeleting] = useState<PromoBanner | null>(null);
  const removal = useAdminAction();
  const { form, change, editing } = editor;
  const isNew = editing === 'new';
  const noCta = form.ctaKind === NO_CTA;
  const items = banners.data?.items ?? [];

  const onFile = (event: ChangeEvent<HTMLInputElement>) => {
    const file = firstFile(event);
    if (file === null || editor.uploading) return;
    void editor.upload(
      () => uploadBannerPicture(file),
      (asset) => ({ mediaId: asset.id }),
    );
  };

  const onSubmit = (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    const input = bannerInputOf(form);
    void editor.save(bannerSaveProblem(form), () =>
      editing === 'new' || editing === null
        ? adminApi.createBanner({ ...input, placement: form.placement })
        : adminApi.updateBanner(editing.id, input),
    );
  };

  return (
    <section className="admin-screen">
      <AdminHead
        eyebrow="Nashr"
        title="Promo bannerlar"
        text="Bozor, xizmatlar va ovqat sahifalaridagi banner javonlari."
      >
        <Button
          onClick={() => {
            editor.open('new');
          }}
        >
          <Plus aria-hidden="true" size={16} />
          Yangi banner
        </Button>
      </AdminHead>
      <AdminListState
        loading={banners.isPending}
        error={banners.isError}
        empty={items.length === 0}
        onRetry={() => void banners.refetch()}
      >
        <ul className="admin-ad-cards">
          {items.map((banner) => (
            <li key={banner.id} className="admin-card admin-ad-card">
              <BannerPicture banner={banner} />
              <div className="admin-ad-body">
                <div className="admin-tags">
                  <span className="admin-tag">{labelOf(BANNER_PLACEMENTS, banner.placement)}</span>
                  <StateTag active={banner.isActive} />
                </div>
                <strong>{banner.title}</strong>
                {banner.subtitle === null ? null : <span>{banner.subtitle}</span>}
                <span className="admin-row-meta">
                  {scheduleText(banner.startsAt, banner.endsAt)}
                </span>
                <div className="admin-actions">
                  <Button
                    variant="secondary"
                    onClick={() => {
                      editor.open(banner);
                    }}
                  >
                    Tahrirlash
                  </Button>
                  <IconButton
                    label={`${banner.title} bannerini o'chirish`}
                    onClick={() => {
                      setDeleting(banner);
                    }}
                  >
                    <Trash2 aria-hidden="true" size={16} />
                  </IconButton>
                </div>
              </div>
            </li>
          ))}
        </ul>
      </AdminListState>
      {editing === null ? null : (
        <AdminEditorDialog busy={false} onClose={editor.close}>
          <form className="admin-editor-form" onSubmit={onSubmit}>
            <EditorHead
              eyebrow="Banner"
              title={isNew ? 'Yangi banner' : 'Bannerni tahrirlash'}
              onClose={editor.close}
            />
            <fieldset className="admin-editor-fields" disabled={editor.saving}>
              <Field label="Joylashuv">
                <select
                  value={form.placement}
                  disabled={!isNew}
                  onChange={(event) => {
                    const placement = BANNER_PLACEMENTS.find(([id]) => id === event.target.value);
                    if (placement !== undefined) change({ placement: placement[0] });
                  }}
                >
                  {BANNER_PLACEMENTS.map(([id, label]) => (
                    <option key={id} value={id}>
                      {label}
                    </option>
                  ))}
                </select>
              </Field>
              <Field label="Tartib raqami">
                <input
                  type="number"
                  required
                  min={0}
                  max={MAX_POSITION}
                  value={form.position}
                  onChange={(event) => {
                    change({ position: event.target.valueAsNumber });
                  }}
                />
              </Field>
              <Field label="Sarlavha" wide>
                <input
                  required
                  maxLength={60}
                  value={form.title}
                  onChange={(event) => {
                    change({ title: event.target.value });
                  }}
                />
              </Field>
              <Field label="Qisqa sarlavha">
                <input
                  maxLength={20}
                  value={form.eyebrow}
                  onChange={(event) => {
                    change({ eyebrow: event.target.value });
                  }}
                />
              </Field>
              <Field label="Tagmatn">
                <input
                  maxLength={90}
                  value={form.subtitle}
                  onChange={(event) => {
                    change({ subtitle: event.target.value });
                  }}
                />
              </Field>
              <Field label="Rang mavzusi">
                <select
                  value={form.theme}
                  onChange={(event) => {
                    change({ theme: event.target.value });
                  }}
                >
                  {isKnownTheme(form.theme) ? null : (
                    <option value={form.theme}>
                      {form.theme}
                      {STALE_THEME_SUFFIX}
                    </option>
                  )}
                  {Object.keys(BANNER_THEMES).map((theme) => (
                    <option key={theme} value={theme}>
                      {theme}
                    </option>
                  ))}
                </select>
              </Field>
              <Field label="Media fayl">
                <input
                  type="file"
                  accept={BANNER_FILE_TYPES}
                  disabled={editor.uploading}
                  onChange={onFile}
                />
                <span className="admin-row-meta">
                  {editor.uploading
                    ? LOADING_TEXT
                    : form.mediaId === ''
                      ? 'Mavzu rasmi ishlatiladi'
                      : `Media: ${form.mediaId}`}
                </span>
              </Field>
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
              <Field label="CTA turi">
                <select
                  value={form.ctaKind}
                  onChange={(event) => {
                    change({ ctaKind: event.target.value });
                  }}
                >
                  {[NO_CTA, ...CTA_KINDS].map((kind) => (
                    <option key={kind} value={kind}>
                      {kind}
                    </option>
                  ))}
                </select>
              </Field>
              <Field label="CTA matni">
                <input
                  maxLength={24}
                  disabled={noCta}
                  value={form.ctaLabel}
                  onChange={(event) => {
                    change({ ctaLabel: event.target.value });
                  }}
                />
              </Field>
              <Field label="CTA manzili" wide>
                <input
                  maxLength={300}
                  disabled={noCta}
                  value={form.ctaValue}
                  onChange={(event) => {
                    change({ ctaValue: event.target.value });
                  }}
                />
              </Field>
              <Field label="Boshlanish">
                <input
                  type="datetime-local"
                  value={form.startsAt}
                  onChange={(event) => {
                    change({ startsAt: event.target.value });
                  }}
                />
              </Field>
              <Field label="Tugash">
                <input
                  type="datetime-local"
                  value={form.endsAt}
                  onChange={(event) => {
                    change({ endsAt: event.target.value });
                  }}
                />
              </Field>
              <p className="admin-zone-note">{ADMIN_TIME_ZONE_TEXT}</p>
              <div className="admin-checks is-wide">
                <Check
                  label="Faol"
                  checked={form.isActive}
                  onChange={(checked) => {
                    change({ isActive: checked });
                  }}
                />
              </div>
            </fieldset>
            <footer className="admin-dialog-actions">
              <Button variant="secondary" disabled={editor.saving} onClick={editor.close}>
                {CANCEL_TEXT}
              </Button>
              <Button type="submit" disabled={editor.saving || editor.uploading}>
                {editor.saving ? SAVING_TEXT : 'Saqlash'}
              </Button>
            </footer>
          </form>
        </AdminEditorDialog>
      )}
      {deleting === null ? null : (
        <AdminConfirmDialog
          key={deleting.id}
          title="Bannerni o'chirish"
          description={
            <>
              <bdi>{deleting.title}</bdi> banneri butunlay o&apos;chiriladi.
            </>
          }
          confirmLabel="O'chirish"
          busy={removal.busy}
          onClose={() => {
            setDeleting(null);
          }}
          onConfirm={() => {
            void removal.run(() => adminApi.deleteBanner(deleting.id), {
              success: "Banner o'chirildi",
              invalidate: [adminKeys.banners],
              onSuccess: () => {
                setDeleting(null);
              },
            });
          }}
        />
      )}
    </section>
  );
}
