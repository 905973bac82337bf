// Opening a link outside the client: the system's default handler in the shell, a new tab in a
// plain browser.
import { invoke, isDesktopShell } from './bridge';

/** The shell's opener command. */
export const OPENER_COMMANDS = {
  openUrl: 'plugin:opener|open_url',
} as const;

/** Opens `url` with the system's default handler; rejects with the shell's text. */
export async function openExternally(url: string): Promise<void> {
  if (isDesktopShell()) {
    await invoke(OPENER_COMMANDS.openUrl, { url });
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

/**
 * For the click on a link that leaves the client (target="_blank", a phone or mail link): in the
 * shell the system's handler opens it and the web view stays on the client; a plain browser
 * follows the link itself.
 * A failure of the opener is not shown: the link stays there to press again.
 */
export function openLinkExternally(event: { preventDefault(): void }, url: string): void {
  if (!isDesktopShell()) return;
  event.preventDefault();
  openExternally(url).catch(() => undefined);
}
