// The admin workspace in Chromium against the stand-in: who may see it, its failures, the main
// paths of every screen and an accessibility scan of each.
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { seedReports, setSuperAdmin } from './stand-in/admin-control';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { openRailPage, RAIL_NAME, RAIL_PAGES } from './support/rail-pages';
import { useSignedInPage } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/admin/', import.meta.url));
const WAIT = { timeout: 15_000 };
const POLL = { timeout: 15_000 };
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);
const FORBIDDEN_TEXT = "Bu bo'lim faqat super administratorlar uchun";

let page: Page;
let videoDir = '';
let tenSecondVideo = '';

beforeAll(async () => {
  // A 10-second H.264 clip Debian's Chromium decodes, made for this run.
  videoDir = await mkdtemp(join(tmpdir(), 'tavlo-admin-'));
  tenSecondVideo = join(videoDir, 'reklama.mp4');
  await promisify(execFile)('ffmpeg', [
    '-v',
    'error',
    '-f',
    'lavfi',
    '-i',
    'testsrc2=s=320x180:r=15:d=10',
    '-c:v',
    'libx264',
    '-pix_fmt',
    'yuv420p',
    '-movflags',
    '+faststart',
    tenSecondVideo,
  ]);
});

afterAll(async () => {
  await rm(videoDir, { recursive: true, force: true });
});

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
});

const toast = (text: string) => page.locator('[data-sonner-toast]', { hasText: text });
const dialog = () => page.locator('dialog.admin-dialog[open]');
const editor = () => page.locator('dialog.admin-editor[open]');
const section = (label: string) =>
  page.getByRole('list', { name: 'Admin navigatsiyasi' }).getByRole('button', { name: label });

async function openAdmin(): Promise<void> {
  await setSuperAdmin(standIn.url, true);
  await page.goto(appUrl);
  await openRailPage(page, 'Admin');
  await page.getByRole('heading', { name: 'Boshqaruv paneli', level: 1 }).waitFor(WAIT);
}

async function openSection(label: string, heading: string): Promise<void> {
  await section(label).click();
  await page.getByRole('heading', { name: heading, level: 1 }).waitFor(WAIT);
}

async function requests(method: string, prefix: string) {
  return (await standIn.requests(prefix)).filter((entry) => entry.method === method);
}

async function expectNoBlockingViolations(): Promise<void> {
  // Toasts are the shell's, scanned by its own suites; the admin screen is scanned without them.
  await page.locator('[data-sonner-toast]').first().waitFor({ state: 'detached', timeout: 30_000 });
  expect((await blockingViolations(page)).join('\n')).toBe('');
}

/** Expects the refusal toast and the dialog still open with what was typed. */
async function expectRefusedKeeps(field: Locator | null, typed: string, success: string) {
  await toast(FORBIDDEN_TEXT).waitFor(WAIT);
  expect(await dialog().isVisible()).toBe(true);
  if (field !== null) expect(await field.inputValue()).toBe(typed);
  expect(await toast(success).count()).toBe(0);
}

describe('access', () => {
  it('keeps the admin part away from a member', async () => {
    const fetched: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('admin-workspace')) fetched.push(request.url());
    });
    await page.goto(appUrl);
    const rail = page.getByRole('navigation', { name: RAIL_NAME });
    await rail.getByRole('button', { name: 'Bosh sahifa', exact: true }).waitFor(WAIT);
    for (const [label, heading] of RAIL_PAGES) {
      await openRailPage(page, label);
      if (heading !== null)
        await page.getByRole('heading', { name: heading, level: 1 }).waitFor(WAIT);
    }
    expect(await rail.getByRole('button', { name: 'Admin', exact: true }).count()).toBe(0);
    expect(fetched).toEqual([]);
    const admin = (await standIn.requests()).filter((entry) =>
      /^\/(?:moderation|ads\/admin|taxi\/admin|feature-flags\/admin|operations\/staff)/.test(
        entry.path,
      ),
    );
    expect(admin).toEqual([]);
  });

  it('opens the overview for a super administrator with every count', async () => {
    await openAdmin();
    const reports = page.locator('.admin-overview-card', { hasText: 'Ochiq shikoyatlar' });
    await expect
      .poll(() => reports.locator('.admin-overview-number').textContent(), POLL)
      .toBe('3');
    const banners = page.locator('.admin-overview-card', { hasText: 'Faol bannerlar' });
    await expect
      .poll(() => banners.locator('.admin-overview-number').textContent(), POLL)
      .toBe('2');
    await expectNoBlockingViolations();
    await page.getByRole('button', { name: 'Transport konsollarini ochish' }).click();
    await page.getByRole('heading', { name: 'Biznes', level: 1 }).waitFor(WAIT);
  });
});

describe('failures', () => {
  it('shows a failed list with a retry and failed counts as a dash', async () => {
    await standIn.script({
      method: 'GET',
      path: '/moderation/reports',
      status: 422,
      body: { message: 'Xato' },
    });
    await standIn.script({
      method: 'GET',
      path: '/moderation/reports/counts',
      status: 422,
      body: { message: 'Xato' },
      times: 5,
    });
    await openAdmin();
    await openSection('Shikoyatlar', 'Shikoyatlar');
    await page.getByText("Ma'lumotni yuklab bo'lmadi.").waitFor(WAIT);
    expect(await page.locator('.admin-head .admin-figure').textContent()).toBe('— kutilmoqda');
    await page.getByRole('button', { name: 'Qayta urinish' }).click();
    await page.locator('.admin-row').first().waitFor(WAIT);
  });

  it('keeps a refused decision open for a super administrator demoted meanwhile', async () => {
    await openAdmin();
    await openSection('Shikoyatlar', 'Shikoyatlar');
    await page.locator('.admin-row').first().click();
    await page.getByRole('button', { name: 'Ogohlantirish' }).click();
    const reason = dialog().getByLabel('Sabab');
    await reason.fill('Qoidabuzarlik');
    await setSuperAdmin(standIn.url, false);
    await dialog().getByRole('button', { name: 'Qarorni tasdiqlash' }).click();
    await expectRefusedKeeps(reason, 'Qoidabuzarlik', 'Qaror saqlandi');
  });

  it.each([
    ['a ban', 'Foydalanuvchilar', 'POST', '/moderation/users/*/ban'],
    ['a flag', 'Funksiya bayroqlari', 'PUT', '/feature-flags/admin/*'],
  ])('toasts the refusal of %s and keeps its dialog', async (_name, label, method, path) => {
    await openAdmin();
    await openSection(label, label);
    await standIn.script({
      method,
      path,
      status: 403,
      body: { message: FORBIDDEN_TEXT, code: 'FORBIDDEN' },
    });
    let field: Locator | null = null;
    if (label === 'Foydalanuvchilar') {
      await page.locator('.admin-row', { hasText: 'Jasur Rahimov' }).click();
      await page.getByRole('button', { name: 'Bloklash', exact: true }).click();
      field = dialog().getByLabel('Sabab');
      await field.fill('Firibgarlik');
      await dialog().getByRole('button', { name: 'Tasdiqlash' }).click();
      await expectRefusedKeeps(field, 'Firibgarlik', 'Hisob yangilandi');
    } else {
      await page.getByRole('switch', { name: "Tanishuv kartalari: o'chirilgan" }).click();
      await dialog().getByRole('button', { name: 'Tasdiqlash' }).click();
      await expectRefusedKeeps(field, '', 'Funksiya holati yangilandi');
    }
  });
});

describe('moderation', () => {
  it('decides a report and refetches the lists and counts', async () => {
    await openAdmin();
    await openSection('Shikoyatlar', 'Shikoyatlar');
    await page.locator('.admin-row', { hasText: 'SPAM' }).first().click();
    await page.getByRole('heading', { name: 'Arzon Telefonlar', level: 2 }).waitFor(WAIT);
    await page.getByRole('button', { name: 'Rad etish' }).click();
    // Dismissing asks for no reason: the dialog is open and has no such field.
    await dialog().waitFor(WAIT);
    expect(await dialog().getByLabel('Sabab').count()).toBe(0);
    await expectNoBlockingViolations();
    await page.keyboard.press('Escape');
    await dialog().waitFor({ state: 'detached', ...WAIT });
    await page.getByRole('button', { name: 'Spam belgisi' }).click();
    const confirm = dialog().getByRole('button', { name: 'Qarorni tasdiqlash' });
    expect(await confirm.isDisabled()).toBe(true);
    await dialog().getByLabel('Sabab').fill('Reklama tarqatmoqda');
    await dialog().getByLabel('Ichki qayd (ixtiyoriy)').fill('Uchinchi marta');
    await standIn.clearRequests();
    await confirm.click();
    await toast('Qaror saqlandi').waitFor(WAIT);
    const [decision] = await requests('POST', '/moderation/reports/');
    expect(decision?.body).toEqual({
      action: 'SPAM_ACCOUNT',
      reason: 'Reklama tarqatmoqda',
      notes: 'Uchinchi marta',
    });
    await expect
      .poll(async () => (await requests('GET', '/moderation/reports/counts')).length, POLL)
      .toBeGreaterThan(0);
    await expect
      .poll(() => page.locator('.admin-head .admin-figure').textContent(), POLL)
      .toBe('2 kutilmoqda');
    await page.getByText("Tafsilotlarni ko'rish uchun murojaatni tanlang.").waitFor(WAIT);
    await expectNoBlockingViolations();
  });

  it('bans, marks spam and removes a post; staff get no such buttons', async () => {
    await openAdmin();
    await openSection('Foydalanuvchilar', 'Foydalanuvchilar');
    await page.locator('.admin-row', { hasText: 'Dilnoza Yusupova' }).click();
    await page.getByText('Xodim hisobiga nisbatan moderatsiya amallari cheklangan.').waitFor(WAIT);
    expect(
      await page
        .getByRole('button', { name: 'Bloklash', exact: true })
        .evaluateAll((all) => all.map((element) => element.outerHTML)),
    ).toEqual([]);

    await page.locator('.admin-row', { hasText: 'Jasur Rahimov' }).click();
    await page.getByRole('button', { name: 'Bloklash', exact: true }).click();
    await dialog().getByLabel('Sabab').fill('Firibgarlik');
    await expectNoBlockingViolations();
    await dialog().getByRole('button', { name: 'Tasdiqlash' }).click();
    await toast('Hisob yangilandi').waitFor(WAIT);
    await page.getByRole('button', { name: 'Blokni yechish' }).waitFor(WAIT);

    await page.getByRole('button', { name: 'Spam deb belgilash' }).click();
    await dialog().getByLabel('Sabab').fill('Reklama');
    await dialog().getByRole('button', { name: 'Tasdiqlash' }).click();
    await page.getByRole('button', { name: 'Spam belgisini yechish' }).waitFor(WAIT);

    await page.getByRole('button', { name: 'Postni olib tashlash' }).click();
    const postId = page.getByPlaceholder('Post identifikatori');
    const proceed = page.getByRole('button', { name: 'Davom etish' });
    expect(await proceed.isDisabled()).toBe(true);
    await postId.fill('  p/42  ');
    await proceed.click();
    await dialog().getByLabel('Sabab').fill('Haqoratli post');
    await standIn.clearRequests();
    await dialog().getByRole('button', { name: 'Tasdiqlash' }).click();
    await toast('Hisob yangilandi').nth(0).waitFor(WAIT);
    await expect
      .poll(
        async () => (await requests('DELETE', '/moderation/posts/')).map((r) => [r.path, r.body]),
        POLL,
      )
      .toEqual([['/moderation/posts/p%2F42', { reason: 'Haqoratli post' }]]);
    // Cleared once the removal's answer is in; the toast waited for may be the ban's.
    await expect.poll(() => postId.inputValue(), POLL).toBe('');
    await expectNoBlockingViolations();
  });
});

describe('drivers and permissions', () => {
  it('rejects an application with a note and approves another', async () => {
    await openAdmin();
    await openSection('Haydovchi arizalari', 'Haydovchi arizalari');
    await page.locator('.admin-row', { hasText: 'Timur Xolmatov' }).click();
    await page.getByRole('img', { name: 'Haydovchi hujjati doc-1' }).waitFor(WAIT);
    await page.getByText('Media #doc-3').waitFor(WAIT);
    await expectNoBlockingViolations();
    await page.getByRole('button', { name: 'Rad etish' }).click();
    const confirm = dialog().getByRole('button', { name: 'Rad etish' });
    expect(await confirm.isDisabled()).toBe(true);
    await dialog().getByLabel('Haydovchiga izoh').fill('Texpasport rasmi kerak');
    await confirm.click();
    await toast("Haydovchi arizasi ko'rib chiqildi").waitFor(WAIT);
    const [rejection] = await requests('POST', '/taxi/admin/drivers/dr-timur/decision');
    expect(rejection?.body).toEqual({ approve: false, note: 'Texpasport rasmi kerak' });

    await page.locator('.admin-row', { hasText: 'Kamola Ergasheva' }).click();
    await page.getByRole('button', { name: 'Tasdiqlash' }).click();
    await dialog().getByRole('button', { name: 'Tasdiqlash' }).click();
    await expect
      .poll(
        async () => (await requests('POST', '/taxi/admin/drivers/dr-kamola/decision'))[0]?.body,
        POLL,
      )
      .toEqual({ approve: true });
  });

  it('changes a moderator, an operator (after a cancel) and a flag', async () => {
    await openAdmin();
    await openSection('Moderatorlar', 'Moderatorlar');
    const dilnoza = page.locator('.admin-card', { hasText: 'Dilnoza Yusupova' });
    await dilnoza.waitFor(WAIT);
    await expectNoBlockingViolations();
    await dilnoza.getByRole('button', { name: 'Huquqni bekor qilish' }).click();
    await dialog()
      .getByText('Dilnoza Yusupova uchun moderator huquqini bekor qilishni tasdiqlang.')
      .waitFor(WAIT);
    await expectNoBlockingViolations();
    await dialog().getByRole('button', { name: 'Tasdiqlash' }).click();
    await toast('Moderator huquqi yangilandi').waitFor(WAIT);
    expect(
      await page.locator('.admin-card', { hasText: 'Aziz Karimov' }).getByRole('button').count(),
    ).toBe(0);

    await openSection('Operatorlar', 'Operatorlar');
    const jasur = page.locator('.admin-card', { hasText: 'Jasur Rahimov' });
    const select = jasur.getByLabel('Rol');
    await select.selectOption('BOTH');
    await dialog().getByRole('button', { name: 'Bekor qilish' }).click();
    await dialog().waitFor({ state: 'detached', ...WAIT });
    expect(await select.inputValue()).toBe('TAXI');
    await select.selectOption('DELIVERY');
    await dialog()
      .getByText('Jasur Rahimov uchun Yetkazib berish rolini saqlaysizmi?', { exact: false })
      .waitFor(WAIT);
    await dialog().getByRole('button', { name: 'Saqlash' }).click();
    await toast('Transport huquqi yangilandi').waitFor(WAIT);
    await expect.poll(() => select.inputValue(), POLL).toBe('DELIVERY');
    await expectNoBlockingViolations();

    await openSection('Funksiya bayroqlari', 'Funksiya bayroqlari');
    await page.getByRole('switch', { name: 'Reels lentasi: yoqilgan' }).click();
    await dialog().getByRole('button', { name: 'Tasdiqlash' }).click();
    await page.getByRole('switch', { name: "Reels lentasi: o'chirilgan" }).waitFor(WAIT);
    await expectNoBlockingViolations();
  });
});

describe('advertising', () => {
  async function fillCampaign(headline: string) {
    await editor().getByLabel('Reklama beruvchi', { exact: true }).fill('Tavlo Market');
    await editor().getByLabel('Sarlavha', { exact: true }).fill(headline);
    await editor().getByLabel('CTA matni').fill('Ochish');
    await editor().getByLabel('CTA manzili').fill('/market');
  }

  it('creates a campaign with a picture, keeps "minimal" and deletes one', async () => {
    await openAdmin();
    await openSection('Hikoya reklamasi', 'Hikoya va reels reklamasi');
    await page.getByRole('button', { name: 'Yangi reklama' }).click();
    await editor().getByRole('heading', { name: 'Yangi reklama' }).waitFor(WAIT);
    const save = editor().getByRole('button', { name: 'Saqlash' });
    expect(await save.isDisabled()).toBe(true);
    expect(await editor().getByRole('button', { name: 'Bekor qilish' }).isDisabled()).toBe(false);
    await fillCampaign('Bahor kolleksiyasi');
    await editor()
      .getByLabel('Media fayl')
      .setInputFiles({ name: 'bahor.png', mimeType: 'image/png', buffer: PIXEL });
    await toast('Media yuklandi').waitFor(WAIT);
    await expectNoBlockingViolations();
    await save.click();
    await toast('Reklama saqlandi').waitFor(WAIT);
    const [created] = await requests('POST', '/ads/admin/campaigns');
    expect(created?.body).toMatchObject({
      headline: 'Bahor kolleksiyasi',
      surface: 'STORY',
      chrome: 'STANDARD',
    });

    await page
      .locator('.admin-ad-card', { hasText: 'Bir kunda yetkazamiz' })
      .getByRole('button', { name: 'Tahrirlash' })
      .click();
    expect(await editor().getByLabel("Kreativ ko'rinishi").inputValue()).toBe('MINIMAL');
    await editor().getByRole('button', { name: 'Saqlash' }).click();
    await toast('Reklama saqlandi').nth(0).waitFor(WAIT);
    await expect
      .poll(async () => (await requests('PATCH', '/ads/admin/campaigns/ad-uzum'))[0]?.body, POLL)
      .toMatchObject({ chrome: 'MINIMAL' });

    await page
      .getByRole('button', { name: "Hafta oxiri 30% chegirma reklamasini o'chirish" })
      .click();
    await dialog()
      .getByText("Hafta oxiri 30% chegirma reklamasi butunlay o'chiriladi.")
      .waitFor(WAIT);
    await dialog().getByRole('button', { name: "O'chirish" }).click();
    await toast("Reklama o'chirildi").waitFor(WAIT);
    await page
      .locator('.admin-ad-card', { hasText: 'Hafta oxiri 30% chegirma' })
      .waitFor({ state: 'detached', ...WAIT });
  });

  it('uploads a 10-second video, and gives the ticket back when the PUT fails', async () => {
    await openAdmin();
    await openSection('Hikoya reklamasi', 'Hikoya va reels reklamasi');
    await page.getByRole('button', { name: 'Yangi reklama' }).click();
    await fillCampaign('Video reklama');
    await editor().getByLabel('Media fayl').setInputFiles(tenSecondVideo);
    await toast('Media yuklandi').waitFor({ timeout: 30_000 });
    const [ticket] = await requests('POST', '/media/video-uploads');
    expect(ticket?.body).toMatchObject({ durationMs: 10_000, width: 320, height: 180 });
    await editor()
      .getByText(/^Media: video-/)
      .waitFor(WAIT);

    // A dating campaign never keeps a video.
    await editor().getByLabel('Asosiy joy').selectOption('DATING');
    await editor().getByLabel('Tartib raqami').fill('20');
    await editor().getByRole('button', { name: 'Saqlash' }).click();
    await toast('Tanishuv reklamasida faqat rasm ishlatiladi').waitFor(WAIT);
    expect(await requests('POST', '/ads/admin/campaigns')).toEqual([]);
    await editor().getByLabel('Asosiy joy').selectOption('STORY');

    await standIn.script({
      method: 'PUT',
      path: '/storage/video-uploads/*',
      status: 500,
      body: {},
    });
    await standIn.clearRequests();
    await editor().getByLabel('Media fayl').setInputFiles(tenSecondVideo);
    await toast('Video yuklanmadi (500)').waitFor({ timeout: 30_000 });
    await expect
      .poll(async () => (await requests('DELETE', '/media/')).map((entry) => entry.path), POLL)
      .toEqual([expect.stringMatching(/^\/media\/video-\d+$/)]);
    expect(
      await editor()
        .getByText(/^Media: video-/)
        .count(),
    ).toBe(1);
  });

  it('shows a stale banner theme and saves a banner without media @clock', async () => {
    await openAdmin();
    await openSection('Promo bannerlar', 'Promo bannerlar');
    const stale = page.locator('.admin-ad-card', { hasText: 'Payshanba oshi' });
    expect(await stale.locator('.is-themed').getAttribute('style')).toContain('rgb(87, 65, 167)');
    await stale.getByRole('button', { name: 'Tahrirlash' }).click();
    const theme = editor().getByLabel('Rang mavzusi');
    expect(await theme.inputValue()).toBe('sunset');
    expect(await theme.locator('option').first().textContent()).toBe('sunset (eskirgan)');
    await expectNoBlockingViolations();
    await editor().getByRole('button', { name: 'Saqlash' }).click();
    await toast('Banner saqlandi').waitFor(WAIT);
    const [patch] = await requests('PATCH', '/ads/admin/banners/bn-osh');
    expect(patch?.body).toMatchObject({
      theme: 'sunset',
      mediaId: null,
      ctaLabel: null,
      ctaValue: null,
    });
  });
});

describe('long report list', () => {
  it('pages through many reports, drawing only the rows near the view', async () => {
    await seedReports(standIn.url, 65);
    await openAdmin();
    await openSection('Shikoyatlar', 'Shikoyatlar');
    const more = page.getByRole('button', { name: "Yana ko'rsatish" });
    await more.click();
    const list = page.locator('.admin-list');
    const sixtieth = page.locator('.admin-virtual-list > li[data-index="59"] .admin-row');
    // The list is windowed: the last row is drawn once the second page is in and in view.
    await expect
      .poll(async () => {
        await list.evaluate((element) => {
          element.scrollTop = element.scrollHeight;
        });
        return sixtieth.count();
      }, POLL)
      .toBe(1);
    expect(await page.locator('.admin-row').count()).toBeLessThan(60);
    const listed = await standIn.requests('/moderation/reports');
    expect(listed.some((request) => request.query.cursor !== undefined)).toBe(true);
  });
});
