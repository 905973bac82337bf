// Hands a web address to the system's browser through the shell's opener.
import { invoke } from '../../service/desktop-bridge';

const OPEN_URL_COMMAND = 'plugin:opener|open_url';

export async function openExternalUrl(url: string): Promise<void> {
  await invoke(OPEN_URL_COMMAND, { url });
}
