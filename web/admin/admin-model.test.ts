import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook } from '@testing-library/react';
import { createElement, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { VIDEO_TOO_LONG_TEXT } from '../composer/attachments/prepare-video';
import type { MediaAsset } from '../service/types';
import { toast } from 'sonner';
import {
  AD_VIDEO_TOO_LONG_TEXT,
  BANNER_CTA_TEXT,
  bannerInputOf,
  bannerSaveProblem,
  campaignFormOf,
  campaignInputOf,
  campaignSaveProblem,
  checkScheduleOrder,
  DATING_IMAGE_ONLY_TEXT,
  EXTERNAL_HTTPS_TEXT,
  newBannerForm,
  newCampaignForm,
  NO_PLACEMENT_TEXT,
  SCHEDULE_ORDER_TEXT,
  themeGradient,
  toIsoOrNull,
  toLocalInputValue,
  uploadAdMedia,
  type CampaignForm,
} from './ad-model';
import { useAdEditor } from './ad-editor-state';
import { formatAdminTime, mediaPreviewUrl, safeMediaUrl } from './admin-format';
import { canConfirm, showsReason } from './admin-shared';
import { campaignJson } from './admin-fixtures.test-support';
import { AdCampaignSchema } from './admin-types';
import { decisionNeedsReason, REPORT_DECISIONS } from './reports-screen';
import { isModeratable } from './users-screen';
import { flagSwitchName, staffRoleChange } from './permission-screens';

const endpoints = vi.hoisted(() => ({
  uploadMedia: vi.fn(),
  createVideoUpload: vi.fn(),
  putVideoUpload: vi.fn(),
  completeVideoUpload: vi.fn(),
  deleteMedia: vi.fn(),
}));
const composer = vi.hoisted(() => ({ prepareVideoUpload: vi.fn() }));

vi.mock('../service/endpoints', () => endpoints);
vi.mock('../composer', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../composer')>()),
  prepareVideoUpload: composer.prepareVideoUpload,
}));

describe('confirmation reason rules', () => {
  it.each([
    [false, 'Sabab', false],
    [true, 'Sabab', true],
    [false, 'Haydovchiga izoh', true],
    [true, 'Haydovchiga izoh', true],
  ])('required %s with the label %s shows the field: %s', (required, label, shown) => {
    expect(showsReason(required, label)).toBe(shown);
  });

  it.each([
    [false, true, '', false],
    [false, true, '   ', false],
    [false, true, 'Haqorat', true],
    [false, false, '', true],
    [true, false, 'Haqorat', false],
  ])('busy %s, required %s, reason "%s": may confirm %s', (busy, required, reason, allowed) => {
    expect(canConfirm(busy, required, reason)).toBe(allowed);
  });

  it('asks a reason for every report decision but dismissing', () => {
    expect(
      REPORT_DECISIONS.filter(([action]) => !decisionNeedsReason(action)).map(([a]) => a),
    ).toEqual(['DISMISS']);
  });

  it.each([
    ['MEMBER', true],
    ['NONE', true],
    ['MODERATOR', false],
    ['SUPER_ADMIN', false],
    ['SUPPORT', false],
  ])('an account of rank %s can be moderated: %s', (rank, allowed) => {
    expect(isModeratable(rank)).toBe(allowed);
  });

  it.each([
    ['MEMBER', 'MODERATOR'],
    ['MODERATOR', 'MEMBER'],
    ['SUPER_ADMIN', null],
  ])('a staff card of rank %s offers the role %s', (rank, role) => {
    expect(staffRoleChange(rank)).toBe(role);
  });

  it.each([
    [true, 'Yangi lenta: yoqilgan'],
    [false, "Yangi lenta: o'chirilgan"],
  ])('a flag switch enabled %s is named "%s"', (enabled, name) => {
    expect(flagSwitchName({ title: 'Yangi lenta', enabled })).toBe(name);
  });
});

describe('safeMediaUrl', () => {
  it.each([
    ['https://cdn.tavlo.uz/a.jpg', true],
    ['HTTPS://cdn.tavlo.uz/a.jpg', true],
    ['http://127.0.0.1:4010/files/a', true],
    ['http://localhost/files/a', true],
    ['http://cdn.tavlo.uz/a.jpg', false],
    ['http://127.0.0.2/a.jpg', false],
    ['http://localhost.evil.uz/a.jpg', false],
    ['javascript:alert(1)', false],
    ['data:image/png;base64,AAAA', false],
    ['/files/a', false],
    ['', false],
    [null, false],
  ])('%s is shown: %s', (value, shown) => {
    expect(safeMediaUrl(value)).toBe(shown ? value : null);
  });

  it('previews the thumbnail first, then the file', () => {
    expect(
      mediaPreviewUrl({ id: 'm', url: 'https://a.uz/v.mp4', thumbUrl: 'https://a.uz/t.jpg' }),
    ).toBe('https://a.uz/t.jpg');
    expect(mediaPreviewUrl({ id: 'm', url: 'https://a.uz/i.jpg', thumbUrl: 'http://x.uz/t' })).toBe(
      'https://a.uz/i.jpg',
    );
    expect(mediaPreviewUrl(null)).toBeNull();
  });
});

describe('formatAdminTime', () => {
  const tashkent = new Intl.DateTimeFormat('uz-UZ', {
    dateStyle: 'medium',
    timeStyle: 'short',
    timeZone: 'Asia/Tashkent',
  });
  it.each([['2026-03-01T19:30:00Z'], ['2025-12-31T23:59:00.000Z']])(
    'shows %s in Tashkent',
    (iso) => {
      expect(formatAdminTime(iso)).toBe(tashkent.format(new Date(iso)));
    },
  );

  it.each([[null], [''], ['kecha'], [undefined]])('shows a dash for %s', (value) => {
    expect(formatAdminTime(value)).toBe('—');
  });
});

describe('campaign and banner forms', () => {
  const ready: CampaignForm = {
    ...newCampaignForm(),
    advertiserName: ' Korzinka ',
    headline: ' Chegirma ',
    mediaId: 'm1',
    mediaKind: 'IMAGE',
    ctaLabel: ' Ochish ',
    ctaValue: ' /market ',
  };

  it.each<[string, Partial<CampaignForm>, string | null]>([
    ['a ready campaign', {}, null],
    ['no place to show', { showInStories: false, showInReels: false }, NO_PLACEMENT_TEXT],
    [
      'an external http address',
      { ctaKind: 'EXTERNAL', ctaValue: 'http://a.uz' },
      EXTERNAL_HTTPS_TEXT,
    ],
    ['an external address in capitals', { ctaKind: 'EXTERNAL', ctaValue: ' HTTPS://A.UZ' }, null],
    [
      'a dating campaign with a video',
      { surface: 'DATING', mediaKind: 'VIDEO' },
      DATING_IMAGE_ONLY_TEXT,
    ],
    ['a dating campaign with a picture', { surface: 'DATING', position: 15 }, null],
  ])('%s: %s', (_name, change, problem) => {
    expect(campaignSaveProblem({ ...ready, ...change })).toBe(problem);
  });

  it('sends trimmed texts, a null body and the style in capitals', () => {
    expect(campaignInputOf(ready)).toMatchObject({
      advertiserName: 'Korzinka',
      headline: 'Chegirma',
      body: null,
      ctaLabel: 'Ochish',
      ctaValue: '/market',
      chrome: 'STANDARD',
      startsAt: null,
    });
  });

  it('reopens a minimal campaign as "MINIMAL" and sends it so', () => {
    const campaign = AdCampaignSchema.parse(campaignJson({ chrome: 'minimal' }));
    const form = campaignFormOf(campaign);
    expect(form.chrome).toBe('MINIMAL');
    expect(campaignInputOf(form).chrome).toBe('MINIMAL');
  });

  it.each<[string, Partial<ReturnType<typeof newBannerForm>>, string | null]>([
    ['no call to action', { ctaLabel: ' ', ctaValue: '' }, null],
    ['a route without label', { ctaKind: 'ROUTE', ctaValue: '/food' }, BANNER_CTA_TEXT],
    [
      'an external http address',
      { ctaKind: 'EXTERNAL', ctaLabel: 'Ochish', ctaValue: 'http://a.uz' },
      EXTERNAL_HTTPS_TEXT,
    ],
    ['a route with both', { ctaKind: 'ROUTE', ctaLabel: 'Ochish', ctaValue: '/food' }, null],
  ])('banner with %s: %s', (_name, change, problem) => {
    expect(bannerSaveProblem({ ...newBannerForm(), title: 'Bahor', ...change })).toBe(problem);
  });

  it('sends a banner without media and call to action as nulls', () => {
    const input = bannerInputOf({
      ...newBannerForm(),
      title: ' Bahor ',
      eyebrow: ' ',
      ctaLabel: 'eski',
      ctaValue: 'eski',
    });
    expect(input).toMatchObject({
      title: 'Bahor',
      eyebrow: null,
      subtitle: null,
      mediaId: null,
      ctaLabel: null,
      ctaValue: null,
    });
  });

  it('gives an unknown theme the violet placeholder', () => {
    expect(themeGradient('sunset')).toBe(themeGradient('violet'));
    expect(themeGradient('teal')).toContain('#114e55');
  });

  it.each(['constructor', 'toString', '__proto__'])(
    'gives a theme named like a built-in, %s, the violet placeholder',
    (theme) => {
      expect(themeGradient(theme)).toBe(themeGradient('violet'));
    },
  );
});

describe('schedule', () => {
  beforeEach(() => {
    vi.spyOn(toast, 'error').mockImplementation(() => 0);
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it.each([
    ['', '', true],
    ['2026-03-01T10:00', '', true],
    ['2026-03-01T10:00', '2026-03-01T10:01', true],
    ['2026-03-01T10:00', '2026-03-01T10:00', false],
    ['2026-03-02T10:00', '2026-03-01T10:00', false],
  ])('from "%s" to "%s" is in order: %s', (start, end, ordered) => {
    expect(checkScheduleOrder(start, end)).toBe(ordered);
    if (ordered) expect(toast.error).not.toHaveBeenCalled();
    else expect(toast.error).toHaveBeenCalledWith(SCHEDULE_ORDER_TEXT);
  });

  describe('on a machine in another time zone', () => {
    const machineZone = process.env.TZ;
    beforeEach(() => {
      process.env.TZ = 'America/New_York';
    });
    afterEach(() => {
      process.env.TZ = machineZone;
    });

    it.each([
      ['winter', '2026-01-15T09:05', '2026-01-15T04:05:00.000Z'],
      ['summer, when New York moved its clocks', '2026-07-15T09:05', '2026-07-15T04:05:00.000Z'],
      ['just after midnight', '2026-03-01T00:30', '2026-02-28T19:30:00.000Z'],
    ])(
      'reads and writes the editor in Tashkent time, as the list shows it (%s)',
      (_c, text, iso) => {
        expect(new Date(2026, 0, 15).getTimezoneOffset()).toBe(300);
        expect(toIsoOrNull(text)).toBe(iso);
        expect(toLocalInputValue(iso)).toBe(text);
        expect(formatAdminTime(iso)).toContain(text.slice(11));
      },
    );
  });

  it('round-trips a local date-time through ISO', () => {
    expect(toIsoOrNull('')).toBeNull();
    const iso = toIsoOrNull('2026-03-01T09:05');
    expect(iso).not.toBeNull();
    expect(toLocalInputValue(iso)).toBe('2026-03-01T09:05');
    expect(toLocalInputValue(null)).toBe('');
  });

  it.each([
    ['a time with seconds', '2026-03-01T09:05:30', '2026-03-01T04:05:30.000Z', '2026-03-01T09:05'],
    [
      'a time with milliseconds',
      '2026-03-01T09:05:30.250',
      '2026-03-01T04:05:30.000Z',
      '2026-03-01T09:05',
    ],
    ['a leap day', '2028-02-29T12:00', '2028-02-29T07:00:00.000Z', '2028-02-29T12:00'],
  ])('reads %s as that moment, not as no schedule', (_case, text, iso, shown) => {
    expect(toIsoOrNull(text)).toBe(iso);
    expect(toLocalInputValue(iso)).toBe(shown);
  });

  // Years below 100 are years of their own, not 19xx (the zone's old local mean time aside).
  it.each(['0050-03-01T09:05', '0099-12-31T23:59'])('keeps the year of %s', (text) => {
    const iso = toIsoOrNull(text);
    expect(iso?.slice(0, 10)).toBe(text.slice(0, 10));
    expect(toLocalInputValue(iso)).toBe(text);
  });
});

describe('uploadAdMedia', () => {
  const video = new File(['v'.repeat(10)], 'promo.mp4', { type: 'video/mp4' });
  const poster = new Blob(['j'], { type: 'image/jpeg' });
  const ticket = { assetId: 'va-1', uploadUrl: 'https://storage.tavlo.uz/va-1' };
  const asset = { id: 'va-1', kind: 'VIDEO' };

  beforeEach(() => {
    for (const mock of Object.values(endpoints)) mock.mockReset();
    composer.prepareVideoUpload.mockReset();
    endpoints.createVideoUpload.mockResolvedValue(ticket);
    endpoints.putVideoUpload.mockResolvedValue(undefined);
    endpoints.completeVideoUpload.mockResolvedValue(asset);
    endpoints.deleteMedia.mockResolvedValue({ deleted: true });
  });

  function prepared(durationMs: number) {
    composer.prepareVideoUpload.mockResolvedValue({
      file: video,
      poster,
      durationMs,
      width: 720,
      height: 1280,
    });
  }

  it('uploads a picture as it is', async () => {
    const photo = new File(['p'], 'rasm.png', { type: 'image/png' });
    endpoints.uploadMedia.mockResolvedValue({ id: 'img-1' });
    await expect(uploadAdMedia(photo)).resolves.toEqual({ id: 'img-1' });
    expect(composer.prepareVideoUpload).not.toHaveBeenCalled();
  });

  it('refuses a 20-second video before asking for a ticket', async () => {
    prepared(20_000);
    await expect(uploadAdMedia(video)).rejects.toThrow(AD_VIDEO_TOO_LONG_TEXT);
    expect(endpoints.createVideoUpload).not.toHaveBeenCalled();
  });

  it("refuses a 100-second video with the preparation's own 92-second text", async () => {
    const actual = await vi.importActual<typeof import('../composer')>('../composer');
    composer.prepareVideoUpload.mockImplementation(actual.prepareVideoUpload);
    const media = HTMLMediaElement.prototype;
    vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:promo');
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    vi.spyOn(media, 'duration', 'get').mockReturnValue(100);
    vi.spyOn(HTMLVideoElement.prototype, 'videoWidth', 'get').mockReturnValue(720);
    vi.spyOn(HTMLVideoElement.prototype, 'videoHeight', 'get').mockReturnValue(1280);
    vi.spyOn(media, 'load').mockImplementation(() => undefined);
    vi.spyOn(media, 'src', 'set').mockImplementation(function (this: HTMLMediaElement) {
      queueMicrotask(() => this.dispatchEvent(new Event('loadedmetadata')));
    });
    try {
      await expect(uploadAdMedia(video)).rejects.toThrow(VIDEO_TOO_LONG_TEXT);
    } finally {
      vi.restoreAllMocks();
    }
    expect(endpoints.createVideoUpload).not.toHaveBeenCalled();
  });

  it.each([
    ['a picture', new File(['p'], 'rasm.png', { type: 'image/png' })],
    ['a video', video],
  ])('refuses %s over 64 MiB before sending anything', async (_kind, original) => {
    const file = new File([original], original.name, { type: original.type });
    Object.defineProperty(file, 'size', { value: 64 * 1024 * 1024 + 1 });
    await expect(uploadAdMedia(file)).rejects.toThrow('Fayl hajmi 64 MB dan oshmasligi kerak.');
    expect(composer.prepareVideoUpload).not.toHaveBeenCalled();
    expect(endpoints.uploadMedia).not.toHaveBeenCalled();
    expect(endpoints.createVideoUpload).not.toHaveBeenCalled();
  });

  it('uploads a 10-second video through its ticket', async () => {
    prepared(10_000);
    await expect(uploadAdMedia(video)).resolves.toEqual(asset);
    expect(endpoints.createVideoUpload).toHaveBeenCalledWith(
      expect.objectContaining({ byteSize: 10, durationMs: 10_000, width: 720, height: 1280 }),
    );
    expect(endpoints.putVideoUpload).toHaveBeenCalledWith(ticket, video, expect.anything());
    expect(endpoints.completeVideoUpload).toHaveBeenCalledWith(
      'va-1',
      poster,
      expect.objectContaining({ durationMs: 10_000 }),
    );
    expect(endpoints.deleteMedia).not.toHaveBeenCalled();
  });

  it.each([
    ['the PUT', 'putVideoUpload', 'Video yuklanmadi (500)'],
    ['the completion', 'completeVideoUpload', 'Tugallab bo‘lmadi'],
  ] as const)(
    'gives the ticket back when %s fails and passes the first error on',
    async (_name, step, text) => {
      prepared(10_000);
      endpoints[step].mockRejectedValue(new Error(text));
      endpoints.deleteMedia.mockRejectedValue(new Error('Ikkinchi xato'));
      await expect(uploadAdMedia(video)).rejects.toThrow(text);
      expect(endpoints.deleteMedia).toHaveBeenCalledWith('va-1');
    },
  );
});

describe('an upload whose editor was closed meanwhile', () => {
  beforeEach(() => {
    endpoints.deleteMedia.mockReset();
    endpoints.deleteMedia.mockResolvedValue({ deleted: true });
  });

  it('removes the asset it made, as nothing will ever use it', async () => {
    const client = new QueryClient();
    const { result } = renderHook(
      () =>
        useAdEditor({
          blank: () => ({ startsAt: '', endsAt: '', mediaId: '' }),
          formOf: () => ({ startsAt: '', endsAt: '', mediaId: '' }),
          queryKey: ['admin', 'campaigns'],
          savedText: 'Reklama saqlandi',
        }),
      {
        wrapper: ({ children }: { children: ReactNode }) =>
          createElement(QueryClientProvider, { client }, children),
      },
    );
    act(() => {
      result.current.open('new');
    });
    let finish: (asset: MediaAsset) => void = () => undefined;
    let upload: Promise<void> = Promise.resolve();
    act(() => {
      upload = result.current.upload(
        () =>
          new Promise<MediaAsset>((resolve) => {
            finish = resolve;
          }),
        (asset) => ({ mediaId: asset.id }),
      );
    });
    act(() => {
      result.current.close();
    });
    await act(async () => {
      finish({ id: 'va-9' } as MediaAsset);
      await upload;
    });
    expect(endpoints.deleteMedia).toHaveBeenCalledWith('va-9');
    expect(result.current.form.mediaId).toBe('');
  });
});
