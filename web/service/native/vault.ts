// The session vault: one secret text in the system's secret store, read anew for every use. A
// plain browser has no vault, so the page keeps the text in memory and loses it on reload.
import { invoke, NativeCommandError, isDesktopShell, unexpectedAnswer } from './bridge';

/** The application's own commands for the session vault. */
export const VAULT_COMMANDS = {
  read: 'read_session',
  write: 'write_session',
  clear: 'clear_session',
} as const;

/** The vault's failure for an entry whose secret is not valid text. */
const BAD_ENCODING_TEXT = 'Data is not UTF-8 encoded';

let browserSlot: string | null = null;

/** True for the failure of an entry that holds no text and never will: only clearing it helps. */
export function isUndecodableEntry(failure: unknown): failure is NativeCommandError {
  return failure instanceof NativeCommandError && failure.message === BAD_ENCODING_TEXT;
}

/**
 * The stored text, or null when the vault holds none. Rejects with the vault's text (locked,
 * unavailable, undecodable entry).
 */
export async function readVault(): Promise<string | null> {
  if (!isDesktopShell()) return browserSlot;
  const text = await invoke(VAULT_COMMANDS.read);
  if (text === null || text === '') return null;
  if (typeof text !== 'string') throw unexpectedAnswer(VAULT_COMMANDS.read);
  return text;
}

export async function writeVault(serialized: string): Promise<void> {
  if (!isDesktopShell()) {
    browserSlot = serialized;
    return;
  }
  await invoke(VAULT_COMMANDS.write, { serialized });
}

export async function clearVault(): Promise<void> {
  browserSlot = null;
  if (isDesktopShell()) await invoke(VAULT_COMMANDS.clear);
}
