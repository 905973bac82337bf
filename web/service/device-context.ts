// What the client says about itself to the service (start-up bootstrap, heartbeat, pairing).

import { getInstallationId } from './installation';
import { describeSystem } from './native/system';
import type { ClientPlatform, DeviceContext } from './types/bootstrap';

export const FALLBACK_LOCALE = 'uz-UZ';
export const FALLBACK_TIMEZONE = 'Asia/Tashkent';

/** "macos" and "linux" stay; every other operating-system name counts as "windows". */
export function normalizePlatform(name: string): ClientPlatform {
  return name === 'macos' || name === 'linux' ? name : 'windows';
}

async function describeDevice(): Promise<DeviceContext> {
  const fallbackLocale = navigator.language || FALLBACK_LOCALE;
  const timezone = Intl.DateTimeFormat().resolvedOptions().timeZone || FALLBACK_TIMEZONE;
  const [system, installationId] = await Promise.all([describeSystem(), getInstallationId()]);
  return {
    clientVersion: system.clientVersion,
    platform: normalizePlatform(system.platformName),
    arch: system.arch,
    locale: system.locale ?? fallbackLocale,
    timezone,
    installationId,
  };
}

/** A primed description older than this is not taken: the window may have waited on its user. */
export const PRIMED_DEVICE_CONTEXT_MS = 10_000;

let primed: { readonly description: Promise<DeviceContext>; readonly at: number } | null = null;

/**
 * Starts the description the window's first request will need (the bootstrap or the first pairing
 * ticket) while the page is still starting. Its native commands then answer alongside the vault
 * read, instead of after the first screen's rendering, which holds the page for a few hundred
 * milliseconds of a cold start.
 */
export function primeDeviceContext(): void {
  if (primed !== null) return;
  primed = { description: describeDevice(), at: Date.now() };
  // Whoever takes it up sees its failure; a primed description nobody takes is dropped.
  primed.description.catch(() => undefined);
}

/**
 * A fresh description of this client; rejects with a native command's failure. The first call
 * within a few seconds of `primeDeviceContext` takes the primed description, or makes a new one
 * if that failed.
 */
export function getDeviceContext(): Promise<DeviceContext> {
  const taken = primed;
  primed = null;
  if (taken === null || Date.now() - taken.at > PRIMED_DEVICE_CONTEXT_MS) return describeDevice();
  return taken.description.catch(describeDevice);
}
