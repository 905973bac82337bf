// Videos in the composer of the built client, on real files made with ffmpeg: the checks that
// refuse a video before any ticket, the poster, the cross-origin PUT to the stand-in's storage
// port with its faults and slow receive, the cancel that gives every asset of the batch back,
// and the progress the bytes alone move.
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { execFile } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { STORE_COMMANDS } from '../web/service/native/store';
import { standInFromEnvironment } from './stand-in/control';
import type { StorageEntry } from './stand-in/video-tickets';
import { fakeShellState } from './support/fake-shell';
import { useSignedInPage } from './support/suite-browser';

const run = promisify(execFile);
const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/composer-video/', import.meta.url));
const WAIT = { timeout: 30_000 };
const OILA_MESSAGES = '/chat/conversations/c-oila/messages';
// Bigger than what the kernel buffers between the browser and the storage, so a slow receive
// really holds the upload back.
const PADDING_BYTES = 24 * 1024 * 1024;

let fixtures = '';
const fixture = (name: string) => join(fixtures, name);

async function ffmpeg(args: readonly string[], target: string): Promise<void> {
  await run('ffmpeg', ['-v', 'error', '-y', ...args, target]);
}

const H264 = ['-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p'];

/** An MP4 "free" box: players skip it, the upload carries it. */
function freeBox(size: number): Buffer {
  const box = Buffer.alloc(size);
  box.writeUInt32BE(size, 0);
  box.write('free', 4, 'latin1');
  return box;
}

beforeAll(async () => {
  fixtures = await mkdtemp(join(tmpdir(), 'composer-video-'));
  const source = (size: string, seconds: number) => [
    '-f',
    'lavfi',
    '-i',
    `testsrc2=s=${size}:r=2:d=${String(seconds)}`,
  ];
  await Promise.all([
    ffmpeg([...source('160x90', 93), ...H264, '-movflags', '+faststart'], fixture('uzun.mp4')),
    ffmpeg([...source('1920x1080', 2), ...H264, '-movflags', '+faststart'], fixture('keng.mp4')),
    ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=s=64x64:d=1', '-frames:v', '1'], fixture('rasm.png')),
    writeFile(fixture('buzilgan.mp4'), Buffer.from('bu video emas, shunchaki matn\n'.repeat(64))),
  ]);
  await writeFile(
    fixture('katta.mp4'),
    Buffer.concat([await readFile(fixture('keng.mp4')), freeBox(PADDING_BYTES)]),
  );
}, 120_000);

afterAll(async () => {
  await rm(fixtures, { recursive: true, force: true });
});

let page: Page;
useSignedInPage(screenshots, standIn, async (opened) => {
  page = opened;
  await page.goto(appUrl);
  await page.locator('.desktop-shell').waitFor();
});

const composer = () => page.locator('.conversation-panel > .composer-wrap');
const fileInput = () => composer().locator('input[type="file"]');
const progress = () => composer().getByRole('status', { name: 'Fayl yuklash jarayoni' });

async function openOila(): Promise<void> {
  await page
    .locator('button.conversation-row', {
      has: page.locator('.conversation-row-title', { hasText: 'Oila' }),
    })
    .first()
    .click();
  await composer().locator('[contenteditable="true"]').waitFor(WAIT);
}

async function storage<T>(method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${standIn.url}/__control/video-storage/${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return ((await response.json()) as { data: T }).data;
}

const storageLog = () => storage<StorageEntry[]>('GET', 'requests');
const setSpeed = (bytesPerSecond: number | null) => storage('POST', 'speed', { bytesPerSecond });

async function requests(method: string, prefix: string) {
  return (await standIn.requests(prefix)).filter((entry) => entry.method === method);
}

const TICKETS = '/media/video-uploads';
const tickets = async () =>
  (await requests('POST', TICKETS)).filter((entry) => entry.path === TICKETS);

async function deletedPaths(): Promise<string[]> {
  return (await requests('DELETE', '/media/')).map((entry) => entry.path).sort();
}

/** Records every percentage the progress shows, from now on. */
async function recordProgress(): Promise<void> {
  await page.evaluate(() => {
    const seen: string[] = [];
    Reflect.set(window, '__progressSeen', seen);
    new MutationObserver(() => {
      const text = document.querySelector('.composer-upload-progress strong')?.textContent;
      if (text != null && seen.at(-1) !== text) seen.push(text);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}

const progressSeen = () =>
  page.evaluate(() => Reflect.get(window, '__progressSeen') as string[] | undefined);

describe('a video refused before any ticket', () => {
  it.each([
    ['uzun.mp4', "Video 92 soniyadan uzun bo'lmasligi kerak"],
    ['buzilgan.mp4', "Bu video formatini ochib bo'lmadi"],
  ])('%s: its text, no ticket, nothing put', async (name, text) => {
    await openOila();
    await standIn.clearRequests();
    await fileInput().setInputFiles(fixture(name));
    const alert = composer().getByRole('alert');
    await alert.getByText(text).waitFor(WAIT);
    await alert.getByText('Fayl yuklanmadi').waitFor(WAIT);
    expect(await tickets()).toEqual([]);
    expect(await storageLog()).toEqual([]);
    expect(await composer().locator('.composer-media').count()).toBe(0);
  });
});

describe('a video attached and sent', () => {
  it('puts 1920×1080 cross-origin without a token as video/mp4, with a 1280×720 poster', async () => {
    await openOila();
    await standIn.clearRequests();
    await fileInput().setInputFiles(fixture('keng.mp4'));
    await composer().getByText('1 ta fayl biriktirildi.').waitFor(WAIT);

    const [ticket] = await tickets();
    expect(ticket?.body).toMatchObject({ width: 1920, height: 1080, durationMs: 2000 });
    // The browser's preflight is answered by the test harness's request interception here; the
    // stand-in's own answer to it is checked in its suite and by the real window.
    const log = (await storageLog()).filter((entry) => entry.method === 'PUT');
    expect(log.map((entry) => entry.status)).toEqual([200]);
    const put = log[0];
    expect(put).toMatchObject({ authorization: null, contentType: 'video/mp4' });
    expect(put?.origin).toBe(new URL(appUrl).origin);
    const assetId = put?.path.split('/').pop() ?? '';
    const [completion] = await requests('POST', `/media/video-uploads/${assetId}/complete`);
    expect(completion?.body).toMatchObject({
      poster: { fileName: 'poster.jpg', type: 'image/jpeg' },
      width: '1920',
      height: '1080',
      durationMs: '2000',
    });

    const poster = composer().getByRole('img', { name: 'Video muqovasi' });
    await poster.waitFor(WAIT);
    expect(
      await poster.evaluate((image: HTMLImageElement) => [image.naturalWidth, image.naturalHeight]),
    ).toEqual([1280, 720]);
    await page.screenshot({ path: `${screenshots}attached.png` });

    await composer().locator('button.send-button').click();
    await expect
      .poll(async () => (await requests('POST', OILA_MESSAGES)).map((entry) => entry.status), WAIT)
      .toEqual([200]);
    const [sent] = await requests('POST', OILA_MESSAGES);
    expect(sent?.body).toMatchObject({ mediaIds: [assetId] });
  });
});

describe('a failed PUT', () => {
  it.each([
    ['too-large', 'Video yuklanmadi (413)'],
    ['drop', 'Video yuklanmadi. Internetni tekshiring.'],
  ])('%s: its text, the reserved video deleted once, the batch retried', async (fault, text) => {
    await openOila();
    await standIn.clearRequests();
    await storage('POST', 'faults', { faults: [fault] });
    await fileInput().setInputFiles(fixture('keng.mp4'));
    const alert = composer().getByRole('alert');
    await alert.getByText(text).waitFor(WAIT);
    await alert.getByText('keng.mp4').waitFor(WAIT);
    const [failed] = await storageLog();
    const reserved = failed?.path.split('/').pop() ?? '';
    await expect.poll(deletedPaths, WAIT).toEqual([`/media/${reserved}`]);

    await alert.getByRole('button', { name: 'Qayta urinish' }).click();
    await composer().getByText('1 ta fayl biriktirildi.').waitFor(WAIT);
    const nonces = (await tickets()).map(
      (entry) => (entry.body as { clientNonce: string }).clientNonce,
    );
    expect(new Set(nonces).size).toBe(2);
    expect(await deletedPaths()).toEqual([`/media/${reserved}`]);
    expect(await composer().getByRole('img', { name: 'Video muqovasi' }).count()).toBe(1);
  });
});

describe('a slow PUT', () => {
  it('cancelled mid-PUT: the video and the earlier photo deleted once each, nothing kept', async () => {
    await openOila();
    await standIn.clearRequests();
    await setSpeed(512 * 1024);
    await fileInput().setInputFiles([fixture('rasm.png'), fixture('katta.mp4')]);
    await expect
      .poll(
        async () => (await storageLog()).find((entry) => entry.method === 'PUT')?.received ?? 0,
        WAIT,
      )
      .toBeGreaterThan(0);
    await progress().getByRole('button', { name: 'Bekor qilish' }).click();
    await composer().getByText('Fayl yuklash bekor qilindi.').waitFor(WAIT);
    await setSpeed(null);

    const put = (await storageLog()).find((entry) => entry.method === 'PUT');
    const videoId = put?.path.split('/').pop() ?? '';
    // The photo's upload may still be on its way beside the video's.
    const [photo] = await standIn.waitForRequests(
      '/media/uploads',
      (entry) => entry.method === 'POST' && entry.status !== null,
    );
    expect(photo?.status).toBe(200);
    await expect.poll(async () => (await deletedPaths()).length, WAIT).toBe(2);
    const deleted = await deletedPaths();
    expect(deleted).toContain(`/media/${videoId}`);
    expect(deleted.filter((path) => /^\/media\/media-\d+$/.test(path))).toHaveLength(1);
    expect(await composer().locator('.composer-media').count()).toBe(0);
    expect(await composer().getByRole('alert').count()).toBe(0);

    // Neither asset ever reached the draft or the outbox on disk.
    const ids = deleted.map((path) => path.split('/').pop() ?? '');
    const written = (await fakeShellState(page)).calls
      .filter((call) => call.command === STORE_COMMANDS.set)
      .map((call) => JSON.stringify(call.args));
    expect(written.filter((args) => ids.some((id) => args.includes(id)))).toEqual([]);
    expect(await requests('POST', OILA_MESSAGES)).toEqual([]);
  });

  it('shows whole percentages that rise with the bytes and never reach 100', async () => {
    await openOila();
    await setSpeed(4 * 1024 * 1024);
    await recordProgress();
    await fileInput().setInputFiles(fixture('katta.mp4'));
    await composer().getByText('1 ta fayl biriktirildi.').waitFor({ timeout: 60_000 });
    const seen = (await progressSeen()) ?? [];
    expect(seen.every((text) => /^\d+%$/.test(text))).toBe(true);
    const values = seen.map((text) => Number.parseInt(text, 10));
    expect(values).toEqual([...values].sort((a, b) => a - b));
    expect(values[0]).toBe(0);
    expect(values.some((value) => value > 0 && value < 99)).toBe(true);
    expect(Math.max(...values)).toBeLessThan(100);
  });
});
