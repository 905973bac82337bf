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

/** The service's default address, the one the built client (dist/) talks to. */
export const DEFAULT_SERVICE_ORIGIN = 'http://localhost:8090';

const serviceStandIns = new WeakMap<Browser, string>();

/**
 * The stand-in origin a browser's own resolver sends the service's address to, when it was
 * launched beside one (TAVLO_STAND_IN_URL): its pages then reach the stand-in with no hop
 * through the test process.
 */
export function serviceStandInOf(browser: Browser): string | undefined {
  return serviceStandIns.get(browser);
}

/** The suite's browser, on the suite's clock; `args` are added to the usual switches. */
export async function launchBrowser(args: readonly string[] = []): Promise<Browser> {
  const given = process.env.TAVLO_STAND_IN_URL;
  const standIn = given === undefined || given === '' ? undefined : new URL(given);
  // Only the service's port is mapped: the page's sockets sent to another port stay refused.
  const mapping =
    standIn === undefined
      ? []
      : [`--host-resolver-rules=MAP ${new URL(DEFAULT_SERVICE_ORIGIN).host} ${standIn.host}`];
  const browser = await chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: [...CHROMIUM_ARGS, ...mapping, ...args],
    env: { ...process.env, ...shiftedClockEnvironment() },
  });
  if (standIn !== undefined) serviceStandIns.set(browser, standIn.origin);
  return browser;
}
