// End-to-end check of the interface kit in headless Chromium: builds the kit test page, serves
// it, and for each theme and density takes a screenshot and runs an accessibility scan; then
// drives the confirmation dialog and the window controls (against a stand-in shell global).
//   npx tsx e2e/kit.spec.ts
// Screenshots go to test-results/kit/.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { blockingViolations } from './support/axe';
import { launchBrowser } from './support/browser';
import { build, preview, type PreviewServer } from 'vite';

const repoRoot = fileURLToPath(new URL('..', import.meta.url));
const configFile = join(repoRoot, 'e2e', 'vite.kit.config.ts');
const screenshotDir = join(repoRoot, 'test-results', 'kit');

const THEMES = ['light', 'dark'] as const;
const DENSITIES = ['comfortable', 'compact'] as const;

let outDir = '';
let server: PreviewServer | undefined;
let browser: Browser | undefined;
let baseUrl = '';

// Stands in for the shell's page global, as the shell injects it at document start. The page's
// window commands are recorded; "minimize" fails while window.__kitFailMinimize is set.
function installStandInShell() {
  const state = { maximized: false };
  const calls: string[] = [];
  const listeners = new Map<string, Set<(event: unknown) => void>>();
  const record = window as unknown as { __kitCalls: string[]; __kitFailMinimize?: boolean };
  record.__kitCalls = calls;
  const shell = Object.freeze({
    invoke(key: string) {
      calls.push(key);
      switch (key) {
        case 'plugin:window|is_maximized':
          return Promise.resolve(state.maximized);
        case 'plugin:window|toggle_maximize':
          state.maximized = !state.maximized;
          for (const handler of listeners.get('window-resized') ?? []) {
            handler({ event: 'window-resized', payload: null });
          }
          return new Promise((resolve) =>
            setTimeout(() => {
              resolve(null);
            }, 150),
          );
        case 'plugin:window|minimize':
          // The shell rejects with the bare failure text.
          // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
          return record.__kitFailMinimize ? Promise.reject('not allowed') : Promise.resolve(null);
        default:
          return Promise.resolve(null);
      }
    },
    listen(event: string, handler: (event: unknown) => void) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    windowLabel: 'main',
    os: Object.freeze({ platform: 'linux', arch: 'x86_64', family: 'unix', version: 'test' }),
  });
  Object.defineProperty(window, '__TAVLO_SHELL__', { value: shell, enumerable: true });
}

async function openKit(
  theme: (typeof THEMES)[number],
  density: (typeof DENSITIES)[number],
  withShell = false,
): Promise<Page> {
  if (!browser) throw new Error('browser not started');
  const context = await browser.newContext({
    viewport: { width: 1280, height: 900 },
    colorScheme: theme,
    reducedMotion: 'reduce',
  });
  context.setDefaultTimeout(10_000);
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (withShell) await page.addInitScript(installStandInShell);
  await page.goto(`${baseUrl}?theme=${theme}&density=${density}`);
  await page.waitForSelector('html[data-kit-ready="true"]', { state: 'attached' });
  // Every picture must have arrived before the screenshot and the scan.
  await page.waitForFunction(() =>
    Array.from(document.images).every((image) => image.complete && image.naturalWidth > 0),
  );
  assert.deepEqual(errors, [], 'the kit page threw');
  return page;
}

before(async () => {
  outDir = await mkdtemp(join(tmpdir(), 'tavlo-kit-'));
  await mkdir(screenshotDir, { recursive: true });
  await build({ configFile, build: { outDir } });
  server = await preview({
    configFile,
    build: { outDir },
    preview: { host: '127.0.0.1', port: 0, strictPort: false },
  });
  const address = server.httpServer.address();
  if (address === null || typeof address === 'string') throw new Error('preview has no port');
  baseUrl = `http://127.0.0.1:${String(address.port)}/`;
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

void describe('interface kit page', () => {
  for (const theme of THEMES) {
    for (const density of DENSITIES) {
      void test(`${theme} theme, ${density} density: no serious accessibility violations`, async () => {
        const page = await openKit(theme, density);
        try {
          await page.screenshot({
            path: join(screenshotDir, `kit-${theme}-${density}.png`),
            fullPage: true,
          });
          assert.deepEqual(await blockingViolations(page), []);
        } finally {
          await page.context().close();
        }
      });
    }
  }

  void test('profile art is served as hashed picture files named by their word', async () => {
    const page = await openKit('light', 'comfortable');
    try {
      const sources = await page.$$eval('img.profile-mark-art, img.avatar-status-art', (images) =>
        images.map((image) => new URL((image as HTMLImageElement).src).pathname),
      );
      assert.ok(sources.length >= 3);
      for (const source of sources) assert.match(source, /^\/assets\/[a-z]+-[\w-]{8}\.png$/);
    } finally {
      await page.context().close();
    }
  });

  void test('the confirmation dialog takes focus, keeps Tab inside and gives focus back', async () => {
    const page = await openKit('dark', 'comfortable');
    try {
      const opener = page.getByRole('button', { name: 'Tasdiqlashni ochish' });
      await opener.click();
      const dialog = page.getByRole('dialog', { name: 'Suhbatni tark etish' });
      await dialog.waitFor();
      const focused = () => page.evaluate(() => document.activeElement?.textContent ?? '');
      assert.equal(await focused(), 'Bekor qilish');

      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'Suhbatni tark etish');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'Bekor qilish');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(), 'Suhbatni tark etish');

      await page.keyboard.press('Enter');
      await page.getByRole('alert').filter({ hasText: 'Tarmoq mavjud emas' }).waitFor();
      assert.equal(await focused(), 'Bekor qilish');
      await page.screenshot({ path: join(screenshotDir, 'kit-dark-confirmation.png') });
      assert.deepEqual(await blockingViolations(page), []);

      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await focused(), 'Tasdiqlashni ochish');
    } finally {
      await page.context().close();
    }
  });

  void test('the window controls drive the shell, lock while busy and report failures', async () => {
    const page = await openKit('light', 'compact', true);
    try {
      const chrome = page.locator('.standalone-window-chrome');
      assert.equal(await chrome.getAttribute('data-tavlo-drag-region'), 'true');

      const maximize = page.getByRole('button', { name: 'Kattalashtirish' });
      await maximize.dblclick();
      await page.getByRole('button', { name: "Avvalgi o'lchamga qaytarish" }).waitFor();
      const calls = await page.evaluate(
        () => (window as unknown as { __kitCalls: string[] }).__kitCalls,
      );
      assert.equal(calls.filter((call) => call === 'plugin:window|toggle_maximize').length, 1);

      await page.evaluate(() => {
        (window as unknown as { __kitFailMinimize: boolean }).__kitFailMinimize = true;
      });
      await page.getByRole('button', { name: 'Kichraytirish' }).click();
      await page.getByText("Oyna boshqaruvini bajarib bo'lmadi").waitFor();
      await page.screenshot({ path: join(screenshotDir, 'kit-light-window-control-failure.png') });
      assert.equal(await page.getByRole('button', { name: 'Kichraytirish' }).isEnabled(), true);
    } finally {
      await page.context().close();
    }
  });
});
