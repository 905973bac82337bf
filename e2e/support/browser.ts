// Headless Chromium from Debian for the end-to-end suites.
import { chromium, type Browser } from 'playwright-core';
import { shiftedClockEnvironment } from './shifted-clock';

export const CHROMIUM_PATH = process.env.TAVLO_CHROMIUM ?? '/usr/bin/chromium';

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
];

/** A camera and microphone that exist and are granted without asking. */
export const FAKE_MEDIA_DEVICES = [
  '--use-fake-device-for-media-stream',
  '--use-fake-ui-for-media-stream',
];

/** The suite's browser, on the suite's clock; `args` are added to the usual switches. */
export function launchBrowser(args: readonly string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: [...CHROMIUM_ARGS, ...args],
    env: { ...process.env, ...shiftedClockEnvironment() },
  });
}
