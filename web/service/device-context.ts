// What the client says about itself to the service (start-up bootstrap, heartbeat, pairing).

import { invoke, isDesktopShell, NativeCommandError, shellOs } from './desktop-bridge';
import { getInstallationId } from './installation';
import type { ClientPlatform, DeviceContext } from './types/bootstrap';

/** The version a plain-browser client reports; the shell reports its own. */
export const BROWSER_CLIENT_VERSION = '0.1.0';
export const BROWSER_ARCH = 'browser';
export const FALLBACK_LOCALE = 'uz-UZ';
export const FALLBACK_TIMEZONE = 'Asia/Tashkent';

/** "macos" and "linux" stay; every other operating-system name counts as "windows". */
export function normalizePlatform(name: string): ClientPlatform {
  return name === 'macos' || name === 'linux' ? name : 'windows';
}

interface NavigatorWithUserAgentData {
  readonly userAgentData?: { readonly platform?: string };
}

// The browser's platform name: the client hints' name where the browser has them.
function browserPlatformName(): string {
  const hinted = (navigator as Navigator & NavigatorWithUserAgentData).userAgentData?.platform;
  return hinted ?? navigator.platform;
}

const VERSION_COMMAND = 'plugin:app|version';
const LOCALE_COMMAND = 'plugin:os|locale';

function unexpectedAnswer(command: string): NativeCommandError {
  return new NativeCommandError(`unexpected answer to ${command}`, command);
}

/** A fresh description of this client; rejects with a native command's failure. */
export async function getDeviceContext(): Promise<DeviceContext> {
  const fallbackLocale = navigator.language || FALLBACK_LOCALE;
  const timezone = Intl.DateTimeFormat().resolvedOptions().timeZone || FALLBACK_TIMEZONE;

  if (isDesktopShell()) {
    const os = shellOs();
    const [clientVersion, osLocale, installationId] = await Promise.all([
      invoke(VERSION_COMMAND),
      invoke(LOCALE_COMMAND),
      getInstallationId(),
    ]);
    if (typeof clientVersion !== 'string') throw unexpectedAnswer(VERSION_COMMAND);
    if (osLocale !== null && typeof osLocale !== 'string') throw unexpectedAnswer(LOCALE_COMMAND);
    return {
      clientVersion,
      platform: normalizePlatform(os?.platform ?? ''),
      arch: os?.arch ?? '',
      locale: osLocale ?? fallbackLocale,
      timezone,
      installationId,
    };
  }

  return {
    clientVersion: BROWSER_CLIENT_VERSION,
    platform: normalizePlatform(browserPlatformName().toLowerCase()),
    arch: BROWSER_ARCH,
    locale: fallbackLocale,
    timezone,
    installationId: await getInstallationId(),
  };
}
