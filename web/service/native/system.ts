// What the program and the operating system say about themselves: the shell's own version, the
// OS's name, architecture and locale. A plain browser reports itself as the browser client.
import { z } from 'zod';
import { invokeChecked, isDesktopShell, shellOs } from './bridge';

/** The version a plain-browser client reports; the shell reports its own. */
export const BROWSER_CLIENT_VERSION = '0.1.0';
export const BROWSER_ARCH = 'browser';

/** What the shell answers about itself and the OS. */
export const SYSTEM_COMMANDS = {
  version: 'plugin:app|version',
  locale: 'plugin:os|locale',
} as const;

export interface SystemDescription {
  readonly clientVersion: string;
  /** The OS's platform name as the shell or the browser gives it. */
  readonly platformName: string;
  readonly arch: string;
  /** The OS's locale, or null when it names none (a browser names none). */
  readonly locale: string | null;
}

interface NavigatorWithUserAgentData {
  readonly userAgentData?: { readonly platform?: string };
}

// The browser's platform name: the client hints' name where the browser has them.
function browserPlatformName(): string {
  const hinted = (navigator as Navigator & NavigatorWithUserAgentData).userAgentData?.platform;
  return hinted ?? navigator.platform;
}

/** A fresh description; rejects with a native command's failure. */
export async function describeSystem(): Promise<SystemDescription> {
  if (!isDesktopShell()) {
    return {
      clientVersion: BROWSER_CLIENT_VERSION,
      platformName: browserPlatformName().toLowerCase(),
      arch: BROWSER_ARCH,
      locale: null,
    };
  }
  const os = shellOs();
  const [clientVersion, locale] = await Promise.all([
    invokeChecked(SYSTEM_COMMANDS.version, {}, z.string()),
    invokeChecked(SYSTEM_COMMANDS.locale, {}, z.string().nullable()),
  ]);
  return { clientVersion, platformName: os?.platform ?? '', arch: os?.arch ?? '', locale };
}
