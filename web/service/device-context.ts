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

/** A fresh description of this client; rejects with a native command's failure. */
export async function getDeviceContext(): Promise<DeviceContext> {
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
