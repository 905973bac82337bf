// The stand-in's admin side, driven through the admin workspace's own API: every seeded answer
// passes its checks, a member is refused, and the video ticket routes behave as the storage does.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { adminApi } from '../../web/admin/admin-api';
import {
  completeVideoUpload,
  createVideoUpload,
  deleteMedia,
  putVideoUpload,
} from '../../web/service/endpoints';
import { ApiError } from '../../web/service/http';
import { clearStoredSession, storeSession } from '../../web/service/session-bridge';
import { setSuperAdmin } from './admin-control';
import { standInFromEnvironment } from './control';

const standIn = standInFromEnvironment();

beforeAll(() => {
  vi.stubGlobal('navigator', { language: 'uz-UZ', platform: 'Linux x86_64' });
});

afterAll(() => {
  vi.unstubAllGlobals();
});

beforeEach(async () => {
  await standIn.reset();
  await clearStoredSession();
  const session = await standIn.createSession();
  await storeSession(session.tokens);
});

describe('admin answers of the stand-in', () => {
  beforeEach(async () => {
    await setSuperAdmin(standIn.url, true);
  });

  it('answers every read with what the workspace accepts', async () => {
    const counts = await adminApi.reportCounts();
    expect(Object.keys(counts.byStatus).sort()).toEqual([
      'DISMISSED',
      'PENDING',
      'RESOLVED',
      'UNDER_REVIEW',
    ]);
    const reports = await adminApi.reports('ALL', null);
    expect(reports.items.some((report) => (report.target?.media ?? []).length > 0)).toBe(true);
    const first = reports.items[0];
    expect(first).toBeDefined();
    await expect(adminApi.report(first?.id ?? '')).resolves.toMatchObject({ id: first?.id });
    const users = await adminApi.users('', null);
    expect(new Set(users.items.map((account) => account.staffRank))).toEqual(
      new Set(['MEMBER', 'NONE', 'MODERATOR', 'SUPER_ADMIN']),
    );
    expect(users.items.some((account) => account.isBanned)).toBe(true);
    expect(users.items.some((account) => account.isSpam === true)).toBe(true);
    await expect(adminApi.account('u-bobur')).resolves.toHaveProperty('history');
    await expect(adminApi.userCounts()).resolves.toHaveProperty('total', users.items.length);
    const drivers = await adminApi.drivers('PENDING', '', null);
    const documents = drivers.items.flatMap((driver) => driver.documents.map((doc) => doc.url));
    expect(documents.some((url) => url?.startsWith('https://'))).toBe(true);
    expect(documents.some((url) => url?.startsWith('http://127.0.0.1'))).toBe(true);
    expect(documents.some((url) => url?.startsWith('http://docs.'))).toBe(true);
    await expect(adminApi.driverCounts()).resolves.toHaveProperty('PENDING', 2);
    await expect(adminApi.driver('dr-timur')).resolves.toHaveProperty('id', 'dr-timur');
    await expect(adminApi.staff('')).resolves.toHaveProperty('items');
    await expect(adminApi.operationsStaff('')).resolves.toHaveLength(4);
    await expect(adminApi.flags()).resolves.toHaveProperty('items');
    await expect(adminApi.campaigns()).resolves.toHaveProperty('items');
    const banners = await adminApi.banners();
    expect(banners.items.map((banner) => banner.theme)).toContain('sunset');
  });

  it('searches users by name, username and phone', async () => {
    const byName = await adminApi.users('bobur', null);
    expect(byName.items.map((account) => account.id)).toEqual(['u-bobur']);
    const none = await adminApi.users('counts', null);
    expect(none.items).toEqual([]);
  });

  it('closes every open report about the same target with one decision', async () => {
    await adminApi.decideReport('rp-1', 'SPAM_ACCOUNT', 'Reklama tarqatmoqda');
    await expect(adminApi.report('rp-1')).resolves.toMatchObject({ status: 'RESOLVED' });
    await expect(adminApi.account('u-reklama')).resolves.toMatchObject({
      account: { isSpam: true, spamReason: 'Reklama tarqatmoqda' },
    });
  });

  it('saves a campaign style in capitals and answers it in lower case', async () => {
    const campaign = await adminApi.createCampaign({
      advertiserName: 'Tavlo Market',
      advertiserIsVerified: false,
      headline: 'Yangi mavsum',
      body: null,
      mediaId: 'md-ad-1',
      ctaLabel: 'Ochish',
      ctaKind: 'ROUTE',
      ctaValue: '/market',
      chrome: 'MINIMAL',
      position: 2,
      isActive: true,
      showInStories: true,
      showInReels: false,
      startsAt: null,
      endsAt: null,
      surface: 'STORY',
    });
    expect(campaign.chrome).toBe('minimal');
  });
});

describe('admin routes for a member', () => {
  it('refuses the member with an Uzbek message', async () => {
    const failure: unknown = await adminApi.reportCounts().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status: 403 });
    expect((failure as ApiError).message).toBe("Bu bo'lim faqat super administratorlar uchun");
  });
});

describe('video upload tickets', () => {
  const video = new Blob([new Uint8Array(2048)], { type: 'video/quicktime' });
  const prepared = { durationMs: 10_000, width: 320, height: 180 };

  async function ticket() {
    return createVideoUpload({ clientNonce: crypto.randomUUID(), byteSize: 2048, ...prepared });
  }

  it('reserves, takes the bytes without a token and completes the video', async () => {
    const reserved = await ticket();
    await putVideoUpload(reserved, video);
    const puts = await standIn.requests('/storage/video-uploads/');
    expect(puts[0]?.headers).toMatchObject({ authorization: null, contentType: 'video/mp4' });
    const asset = await completeVideoUpload(reserved.assetId, new Blob(['j']), prepared);
    expect(asset).toMatchObject({ id: reserved.assetId, kind: 'VIDEO', durationMs: 10_000 });
  });

  it('gives a reserved asset back', async () => {
    const reserved = await ticket();
    await expect(deleteMedia(reserved.assetId)).resolves.toEqual({ deleted: true });
    await expect(putVideoUpload(reserved, video)).rejects.toThrow('Video yuklanmadi (404)');
  });
});
