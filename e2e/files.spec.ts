// The files page of the built client against the stand-in: no request without a conversation,
// the tiles of "Oila" with their kinds and dates, a thumbnail that fails, paging to the end with a
// failed page retried at its cursor, a failed refresh that keeps the tiles, a file missed while
// the live connection was down read again when it comes back, and opening a file through the
// shell's opener (and its refusal) or, in a plain browser, in a new tab.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { builtClientContext } from './support/built-client';
import { expectExactlyOne, watchRequests } from './support/exactly-one';
import { fakeShellState } from './support/fake-shell';
import { openRailPage, RAIL_NAME } from './support/rail-pages';
import { useSignedInPage } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/files/', import.meta.url));
const WAIT = { timeout: 15_000 };
const MEDIA_PATH = '/chat/conversations/c-oila/media';
const OPEN_URL = 'plugin:opener|open_url';
// The stand-in's seeded files of "Oila" and its page size.
const SEEDED = 30;
const PAGE_SIZE = 24;

let page: Page;

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
});

const tiles = () => page.locator('.media-library .media-tile');
const mediaRequests = () => standIn.requests(MEDIA_PATH);

async function control(path: string, body: unknown): Promise<void> {
  const response = await fetch(`${standIn.url}/__control${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`stand-in control ${path}: ${String(response.status)}`);
}

async function openFilesOf(title: string, on: Page = page, load = true) {
  if (load) await on.goto(appUrl);
  await openRailPage(on, 'Chat');
  await on
    .locator('button.conversation-row')
    .filter({ has: on.locator('.conversation-row-title').getByText(title, { exact: true }) })
    .click(WAIT);
  await openRailPage(on, 'Fayllar');
  await on.getByRole('heading', { name: 'Suhbat fayllari', level: 1 }).waitFor(WAIT);
}

describe('the files page', () => {
  it('asks for nothing without a conversation and leads back to the chats', async () => {
    await page.goto(appUrl);
    await openRailPage(page, 'Fayllar');
    await page.getByRole('heading', { name: 'Avval suhbatni tanlang' }).waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    expect(await standIn.requests('/chat/conversations/')).toSatisfy((sent: { path: string }[]) =>
      sent.every((entry) => !entry.path.endsWith('/media')),
    );
    await page.getByRole('button', { name: "Suhbatlarga o'tish" }).click();
    await page.locator('button.conversation-row').first().waitFor(WAIT);
  });

  it('shows the tiles, pages to the end and retries a failed page at its cursor @clock', async () => {
    await standIn.mediaFault({ file: 'album-2-thumb.jpg', status: 404 });
    await openFilesOf('Oila');
    await expect.poll(() => tiles().count(), WAIT).toBe(PAGE_SIZE);
    await page.getByText(`${String(PAGE_SIZE)} ta fayl`).waitFor(WAIT);
    const labels = await tiles().locator('strong').allTextContents();
    expect(labels.slice(0, 12)).toEqual([
      'Rasm',
      'Video',
      'PDF',
      'Rasm',
      'Audio',
      'CSV',
      'Rasm',
      'PLAIN',
      'Rasm',
      'Video',
      'ZIP',
      'Rasm',
    ]);
    expect(await tiles().nth(0).textContent()).toMatch(/\d{2} [A-Z][a-z]{2} \d{4}$/);
    // The file whose link is gone.
    expect(await tiles().nth(10).isDisabled()).toBe(true);
    expect(await tiles().nth(10).textContent()).toContain('Mavjud emas');
    // The failed thumbnail gives way to the icon; the others keep their pictures.
    await tiles().nth(3).locator('.media-kind').waitFor(WAIT);
    await expect
      .poll(
        () =>
          tiles()
            .nth(0)
            .locator('img')
            .evaluate((img) => (img as HTMLImageElement).naturalWidth),
        WAIT,
      )
      .toBeGreaterThan(0);
    expect(await blockingViolations(page)).toEqual([]);
    await page.screenshot({ path: `${screenshots}tiles.png` });

    await standIn.script({
      method: 'GET',
      path: MEDIA_PATH,
      status: 404,
      body: { message: 'Topilmadi' },
    });
    await page.getByRole('button', { name: 'Yana fayllar' }).click();
    await page.getByText("Keyingi fayllar yuklanmadi. Qayta urinib ko'ring.").waitFor(WAIT);
    expect(await tiles().count()).toBe(PAGE_SIZE);
    await page.locator('.files-pagination').getByRole('button', { name: 'Qayta urinish' }).click();
    await page.getByText("Barcha fayllar ko'rsatildi.").waitFor(WAIT);
    // The status sits outside the grid, which draws the new tiles once it has measured them.
    await expect.poll(() => tiles().count(), WAIT).toBe(SEEDED);
    expect((await mediaRequests()).map((entry) => entry.query.cursor)).toEqual([
      undefined,
      String(PAGE_SIZE),
      String(PAGE_SIZE),
    ]);
  });

  it('takes in a new file by itself, and keeps the tiles when a refresh fails', async () => {
    await control('/files', { conversationId: 'c-oila', count: 4, replace: true });
    await openFilesOf('Oila');
    await page.getByText('4 ta fayl').waitFor(WAIT);
    // A new message refreshes the gallery, as its empty state promises.
    await control('/files', { conversationId: 'c-oila', count: 1 });
    await standIn.postMessageAs('u-jasur', 'c-oila', 'Hujjatni yubordim');
    await page.getByText('5 ta fayl').waitFor(WAIT);

    await standIn.script({
      method: 'GET',
      path: MEDIA_PATH,
      status: 404,
      body: { message: 'Topilmadi' },
    });
    await standIn.postMessageAs('u-jasur', 'c-oila', 'Yana bittasi');
    await page.getByText("Fayllarni yangilab bo'lmadi. Yuklangan fayllar saqlandi.").waitFor(WAIT);
    // Only the count line was waited on; the grid draws the fifth tile in a pass of its own.
    await expect.poll(() => tiles().count(), WAIT).toBe(5);
    expect(await blockingViolations(page)).toEqual([]);

    const before = (await mediaRequests()).length;
    const sent = watchRequests(page);
    await standIn.script({ method: 'GET', path: MEDIA_PATH, delayMs: 1_000 });
    const retry = page
      .locator('.files-refresh-status')
      .getByRole('button', { name: 'Qayta urinish' });
    await retry.dblclick();
    await page.getByText('5 ta fayl').waitFor(WAIT);
    // The count line stood before the retry too. Focus goes to the heading once the retry
    // succeeded; a second read from the second click went out beside the first.
    await expectExactlyOne(
      async () => (await mediaRequests()).slice(before),
      async () => {
        await expect
          .poll(() => page.evaluate(() => document.activeElement?.id), WAIT)
          .toBe('files-heading');
        await sent.answered(MEDIA_PATH);
      },
    );
  });

  it('reads the files again after the live connection comes back', async () => {
    await control('/files', { conversationId: 'c-oila', count: 4, replace: true });
    await openFilesOf('Oila');
    await page.getByText('4 ta fayl').waitFor(WAIT);
    // A file whose message event the lost connection never brought.
    await control('/files', { conversationId: 'c-oila', count: 1 });
    await standIn.dropSockets();
    await page.getByText('5 ta fayl').waitFor(WAIT);
    await expect.poll(() => tiles().count(), WAIT).toBe(5);
  });

  it('opens a file through the shell, and says so when the opener refuses', async () => {
    await openFilesOf('Oila');
    await tiles().nth(2).click();
    const opened = async () =>
      (await fakeShellState(page)).calls
        .filter((call) => call.command === OPEN_URL)
        .map((call) => String(call.args.url));
    await expect.poll(async () => (await opened()).length, WAIT).toBeGreaterThanOrEqual(1);
    const [first] = await opened();
    expect(first).toMatch(/^http:\/\/[^/]+\/media\/hujjat\.pdf$/);

    await page.evaluate((command) => {
      const shell = Reflect.get(window, '__TAVLO_FAKE_SHELL__') as {
        on(name: string, handler: () => unknown): void;
      };
      shell.on(command, () => {
        throw new Error('Bu turdagi fayl uchun dastur topilmadi');
      });
    }, OPEN_URL);
    await tiles().nth(1).click();
    await page.getByText("Faylni ochib bo'lmadi. Qayta urinib ko'ring.").waitFor(WAIT);
    // The page has handled a later click since: a second opening of the first file would be here.
    expect((await opened()).filter((url) => url === first)).toHaveLength(1);
  });

  it('opens a file in a new tab of a plain browser, with no way back to the client', async () => {
    const browser = page.context().browser();
    if (browser === null) throw new Error('the page has no browser');
    // No shell here: the session lives in the page, so it signs in by pairing.
    const plain = await builtClientContext(browser, standIn.url);
    try {
      const tab = await plain.newPage();
      await tab.goto(appUrl);
      await tab.getByRole('img', { name: 'Tavlo Desktop kirish QR kodi' }).waitFor(WAIT);
      await expect
        .poll(
          async () => (await standIn.pairings()).some((entry) => entry.status === 'pending'),
          WAIT,
        )
        .toBe(true);
      await standIn.approvePairing();
      await tab.getByRole('navigation', { name: RAIL_NAME }).waitFor(WAIT);
      await openFilesOf('Oila', tab, false);

      const popup = tab.waitForEvent('popup', WAIT);
      await tab.locator('.media-library .media-tile').first().click();
      const opened = await popup;
      expect(opened.url()).toMatch(/^http:\/\/[^/]+\/media\/album-1\.png$/);
      expect(await opened.evaluate(() => window.opener === null)).toBe(true);
      expect(await tab.getByText("Faylni ochib bo'lmadi. Qayta urinib ko'ring.").count()).toBe(0);
    } finally {
      await plain.close();
    }
  });
});
