// End-to-end check of the interface kit in headless Chromium: builds the kit test page, serves
// it, and for each theme and density takes a screenshot and runs an accessibility scan; then
// drives the confirmation dialog and the window controls (against the fake shell).
//   npx tsx e2e/kit.spec.ts
// Screenshots go to test-results/kit/.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import {
  COMMANDS,
  WINDOW_RESIZED_EVENT,
  type FakeShellControl,
} from '../web/service/native/fake-shell.test-support';
import { blockingViolations } from './support/axe';
import { launchBrowser } from './support/browser';
import { commandsSent, extendFakeShell, installFakeShell } from './support/fake-shell';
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

interface KitWindowKeys {
  readonly isMaximized: string;
  readonly toggleMaximize: string;
  readonly minimize: string;
  readonly resized: string;
}

// Runs in the page, as an extension of the fake shell: a window that maximises after a short
// delay and reports the resize, and a minimise that fails while window.__kitFailMinimize is set.
function kitWindow(shell: FakeShellControl, keys: KitWindowKeys): void {
  const state = { maximized: false };
  const flags = window as unknown as { __kitFailMinimize?: boolean };
  shell.on(keys.isMaximized, () => state.maximized);
  shell.on(keys.toggleMaximize, () => {
    state.maximized = !state.maximized;
    shell.emit(keys.resized, null);
    return new Promise((resolve) =>
      setTimeout(() => {
        resolve(null);
      }, 150),
    );
  });
  shell.on(keys.minimize, () => {
    if (flags.__kitFailMinimize === true) throw new Error('not allowed');
    return null;
  });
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
  if (withShell) {
    await installFakeShell(page, { storedSession: null });
    await extendFakeShell(page, kitWindow, {
      isMaximized: COMMANDS.window.isMaximized,
      toggleMaximize: COMMANDS.window.toggleMaximize,
      minimize: COMMANDS.window.minimize,
      resized: WINDOW_RESIZED_EVENT,
    });
  }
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
      const calls = await commandsSent(page);
      assert.equal(calls.filter((call) => call === COMMANDS.window.toggleMaximize).length, 1);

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
