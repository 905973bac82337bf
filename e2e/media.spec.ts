// Pictures, videos, voice messages, documents and cards of the stand-in's demo chats in Chromium,
// on real files made with ffmpeg and served with their exact types, lengths and byte ranges.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { MediaOnPage } from './pages/media';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { launchBrowser } from './support/browser';
import { messageJson } from './support/message-json';
import { serveTestPages, type TestPages } from './support/pages';

const standIn = standInFromEnvironment();
const WAIT = { timeout: 15_000 };

let pages: TestPages;
let browser: Browser;
let context: BrowserContext;
let page: Page;

// The page is loaded once (the dev server's first load is slow on a busy machine); every test
// starts it afresh through the harness.
const LOAD = { timeout: 180_000 };

beforeAll(async () => {
  pages = await serveTestPages(standIn.url);
  browser = await launchBrowser();
  context = await browser.newContext();
  page = await context.newPage();
  await page.goto(`${pages.url}/media.html`, LOAD);
  await page.waitForFunction(() => window.tavloMedia !== undefined, null, LOAD);
}, 200_000);

afterAll(async () => {
  await browser.close();
  await pages.close();
});

beforeEach(async () => {
  fresh += 1;
  await standIn.reset();
  await standIn.setMediaQuery(`t=${fresh}`);
  const { tokens } = await standIn.createSession();
  await page.evaluate((stored) => (window.tavloMedia as MediaOnPage).begin(stored), tokens);
});

afterEach(async () => {
  // Pages a test opened (the PDF) go; the harness stays.
  for (const other of context.pages()) if (other !== page) await other.close();
  await page.keyboard.press('Escape');
});

async function show(conversationId: string): Promise<void> {
  await page.evaluate(
    (id) => (window.tavloMedia as MediaOnPage).showConversation(id),
    conversationId,
  );
}

// Each test's own URLs: the page stays loaded, and the browser keeps pictures it has seen.
let fresh = 0;
const mediaUrl = (file: string) => `${standIn.url}/media/${file}?t=${fresh}`;

const picture = (n: number) => ({
  id: `p${n}`,
  kind: 'IMAGE',
  url: mediaUrl(`album-${n}.${n % 2 === 1 ? 'png' : 'jpg'}`),
  thumbUrl: mediaUrl(`album-${n}-thumb.jpg`),
  mimeType: 'image/png',
  width: 640,
  height: 480,
  durationMs: null,
});

async function mediaRequests(file: string) {
  return (await standIn.mediaRequests()).filter((request) => request.file === file);
}

it('plays MP4 (H.264/AAC) and M4A in Debian Chromium', async () => {
  const played = await page.evaluate(
    async (urls) => {
      const results: string[] = [];
      for (const [tag, url] of urls as [string, string][]) {
        const element = document.createElement(tag as 'video' | 'audio');
        element.muted = true;
        element.src = url;
        const outcome = await new Promise<string>((resolve) => {
          element.addEventListener('loadedmetadata', () => {
            resolve(`${tag}:${element.duration.toFixed(1)}`);
          });
          element.addEventListener('error', () => {
            resolve(`${tag}:error ${element.error?.code ?? 0}`);
          });
        });
        results.push(outcome);
      }
      return results;
    },
    [
      ['video', mediaUrl('clip.mp4')],
      ['audio', mediaUrl('voice.m4a')],
      ['video', mediaUrl('clip.webm')],
      ['audio', mediaUrl('voice.ogg')],
    ],
  );
  expect(played).toEqual(['video:2.0', 'audio:2.0', 'video:2.0', 'audio:2.0']);
});

describe('pictures', () => {
  it('shows five pictures as four tiles, the fourth with +1, all loaded', async () => {
    await show('c-oila');
    const grid = page.getByRole('group', { name: '5 ta rasm' });
    await grid.waitFor(WAIT);
    const tiles = grid.getByRole('button');
    expect(await tiles.count()).toBe(4);
    await expect.poll(() => grid.locator('img.is-loaded').count(), WAIT).toBe(4);
    expect(await grid.locator('.message-image-more').textContent()).toBe('+1');
    const sizes = await grid
      .locator('img')
      .evaluateAll((images) => images.map((image) => (image as HTMLImageElement).naturalWidth));
    expect(sizes).toEqual([160, 160, 160, 160]);
  });

  it('falls back to the full picture when the thumbnail is missing', async () => {
    await standIn.mediaFault({ file: 'album-1-thumb.jpg', status: 404 });
    await show('c-oila');
    const first = page.getByRole('button', { name: "Rasmni ko'rish 1/5" }).locator('img');
    await expect.poll(() => first.getAttribute('class'), WAIT).toBe('is-loaded');
    expect(await first.getAttribute('src')).toBe(mediaUrl('album-1.png'));
    expect(await first.evaluate((image) => (image as HTMLImageElement).naturalWidth)).toBe(640);
  });

  it('offers to load again when both are missing, and asks again when pressed', async () => {
    await standIn.mediaFault({ file: 'album-1-thumb.jpg', status: 404 });
    await standIn.mediaFault({ file: 'album-1.png', status: 404 });
    await page.evaluate(
      (message) => {
        window.tavloMedia?.showMessages([message]);
      },
      messageJson('one', { type: 'IMAGE', attachments: [picture(1)] }),
    );
    const retry = page.getByRole('button', { name: 'Rasmni qayta yuklash 1/1' });
    await retry.waitFor(WAIT);
    expect(await retry.locator('xpath=..').textContent()).toContain('Qayta yuklash');
    const before = (await mediaRequests('album-1.png')).length;
    await retry.click();
    await expect
      .poll(async () => (await mediaRequests('album-1.png')).length, WAIT)
      .toBe(before + 1);
    await retry.waitFor(WAIT);
  });

  it('pages the lightbox with the arrows, wraps, closes on Escape and gives focus back', async () => {
    await show('c-oila');
    const tile = page.getByRole('button', { name: "Rasmni ko'rish 4/5" });
    await tile.waitFor(WAIT);
    await tile.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Rasm 4/5' });
    await dialog.waitFor(WAIT);
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe(
      'Rasmni yopish',
    );
    const image = dialog.getByRole('img', { name: 'Kattalashtirilgan rasm' });
    expect(await image.getAttribute('src')).toBe(mediaUrl('album-4.jpg'));
    for (const [key, shown] of [
      ['ArrowRight', 'Rasm 5/5'],
      ['ArrowRight', 'Rasm 1/5'],
      ['ArrowLeft', 'Rasm 5/5'],
    ] as const) {
      await page.keyboard.press(key);
      await page.getByRole('dialog', { name: shown }).waitFor(WAIT);
    }
    const lightbox = page.locator('dialog.media-lightbox');
    expect(await lightbox.getByRole('img').getAttribute('src')).toBe(mediaUrl('album-5.png'));
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'hidden', ...WAIT });
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label')), WAIT)
      .toBe("Rasmni ko'rish 4/5");
  });
});

describe('video', () => {
  async function openViewer(): Promise<void> {
    await show('c-oila');
    await page.getByRole('button', { name: 'Videoni katta oynada ijro etish' }).click(WAIT);
    await page.getByRole('dialog', { name: 'Video xabar' }).waitFor(WAIT);
  }

  const viewerVideo = () => page.locator('dialog.video-viewer video');

  it('plays, seeks through a 206 range, and cycles the speed', async () => {
    await openViewer();
    await expect
      .poll(() => viewerVideo().evaluate((video) => (video as HTMLVideoElement).currentTime), WAIT)
      .toBeGreaterThan(0.2);
    const slider = page.getByRole('slider', { name: 'Video pozitsiyasi' });
    await expect.poll(() => slider.isEnabled(), WAIT).toBe(true);
    await slider.focus();
    await page.keyboard.press('End');
    await expect
      .poll(() => viewerVideo().evaluate((video) => (video as HTMLVideoElement).currentTime), WAIT)
      .toBeGreaterThan(1.5);
    await expect
      .poll(
        async () => (await mediaRequests('clip.mp4')).some((request) => request.status === 206),
        WAIT,
      )
      .toBe(true);
    const speed = page.locator('dialog.video-viewer .video-attachment-speed');
    const seen: [string | null, number][] = [];
    for (let i = 0; i < 3; i += 1) {
      await speed.click();
      seen.push([
        await speed.getAttribute('aria-label'),
        await viewerVideo().evaluate((video) => (video as HTMLVideoElement).playbackRate),
      ]);
    }
    expect(seen).toEqual([
      ["Ijro tezligi 1.5x. O'zgartirish", 1.5],
      ["Ijro tezligi 2x. O'zgartirish", 2],
      ["Ijro tezligi 1x. O'zgartirish", 1],
    ]);
  });

  it('shows the failure of a missing video', async () => {
    await standIn.mediaFault({ file: 'clip.mp4', status: 404 });
    await openViewer();
    await page.getByRole('alert').filter({ hasText: "Videoni ijro etib bo'lmadi" }).waitFor(WAIT);
  });

  it('returns the focus to the tile when the viewer closes', async () => {
    await openViewer();
    await page.getByRole('button', { name: 'Videoni yopish' }).click();
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label')), WAIT)
      .toBe('Videoni katta oynada ijro etish');
  });
});

it('plays a voice message and advances its bars', async () => {
  await show('c-oila');
  const player = page.getByRole('article', { name: 'Ovozli xabar' });
  await player.waitFor(WAIT);
  expect(await player.locator('.voice-player-bars span').count()).toBe(48);
  await player.getByRole('button', { name: 'Ovozni ijro etish' }).click();
  await expect
    .poll(() => player.locator('.voice-player-bars span.played').count(), WAIT)
    .toBeGreaterThan(5);
});

it('opens the PDF in a new page', async () => {
  await show('c-oila');
  const link = page.locator('a.document-attachment');
  expect(await link.textContent()).toContain('application/pdf');
  const [opened] = await Promise.all([context.waitForEvent('page', WAIT), link.click()]);
  await expect.poll(() => opened.url(), WAIT).toBe(mediaUrl('hujjat.pdf'));
});

describe('link previews', () => {
  it('fetches a pending preview once, from one before its 20-digit sequence', async () => {
    const seq = '12345678901234567890';
    const message = messageJson('m-long', { seq, linkPreviewState: 'pending', linkPreviews: [] });
    const preview = {
      url: 'https://tavlo.uz/uzun',
      kind: 'web',
      title: 'Uzun raqam',
      description: null,
      image: null,
      siteName: 'tavlo.uz',
    };
    await standIn.script({
      method: 'GET',
      path: '/chat/conversations/c-oila/messages',
      status: 200,
      body: {
        data: {
          items: [{ ...message, linkPreviewState: 'ready', linkPreviews: [preview] }],
          hasMore: false,
          nextBeforeSeq: null,
          latestSeq: seq,
        },
      },
    });
    await page.evaluate((json) => {
      window.tavloMedia?.showMessages([json]);
    }, message);
    await page.getByRole('link', { name: 'Uzun raqam havolasini ochish' }).waitFor(WAIT);
    // Drawn again: the answer is still fresh, nothing more is asked.
    await page.evaluate((json) => {
      window.tavloMedia?.showMessages([
        json,
        { ...json, id: 'other', seq: '1', linkPreviewState: 'none' },
      ]);
    }, message);
    const asked = await standIn.requests('/chat/conversations/c-oila/messages');
    expect(asked.map((request) => request.query.afterSeq)).toEqual(['12345678901234567889']);
  });

  it("draws the demo's previews, the pending one once the list gives it", async () => {
    await show('c-oila');
    await page.getByRole('link', { name: 'Tavlo havolasini ochish' }).waitFor(WAIT);
    await page.getByRole('link', { name: 'Tavlo yangiliklari havolasini ochish' }).waitFor(WAIT);
  });
});

describe('accessibility', () => {
  it('finds nothing serious in messages with every card, the lightbox and the video viewer', async () => {
    await show('c-oila');
    await page.getByRole('group', { name: '5 ta rasm' }).waitFor(WAIT);
    const oila = await blockingViolations(page);
    await show('c-dilnoza');
    await page.getByRole('group', { name: "O'tkazib yuborilgan qo'ng'iroq" }).waitFor(WAIT);
    const dm = await blockingViolations(page);
    await show('c-oila');
    await page.getByRole('button', { name: "Rasmni ko'rish 1/5" }).click(WAIT);
    await page.getByRole('dialog', { name: 'Rasm 1/5' }).waitFor(WAIT);
    const lightbox = await blockingViolations(page);
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Videoni katta oynada ijro etish' }).click(WAIT);
    await page.getByRole('dialog', { name: 'Video xabar' }).waitFor(WAIT);
    const viewer = await blockingViolations(page);
    expect({ oila, dm, lightbox, viewer }).toEqual({ oila: [], dm: [], lightbox: [], viewer: [] });
  });
});
