// The session vault: one secret text in the system's secret store, read anew for every use. A
// plain browser has no vault, so the page keeps the text in memory and loses it on reload.
import { TimeLimitExceeded } from '../time-limit';
import { invoke, NativeCommandError, isDesktopShell, unexpectedAnswer } from './bridge';

/** The application's own commands for the session vault. */
export const VAULT_COMMANDS = {
  read: 'read_session',
  write: 'write_session',
  clear: 'clear_session',
} as const;

/** The vault's failure for an entry whose secret is not valid text. */
const BAD_ENCODING_TEXT = 'Data is not UTF-8 encoded';

/** How long the shell waits for the secret store before it gives a call up. */
export const VAULT_TIME_LIMIT_MS = 60_000;

/** The vault's failure for a call the secret store did not answer within its limit. */
export const VAULT_NO_ANSWER_TEXT = `Couldn't access platform secure storage: no answer within ${String(
  VAULT_TIME_LIMIT_MS / 1000,
)} seconds`;

let browserSlot: string | null = null;

/** True for the failure of an entry that holds no text and never will: only clearing it helps. */
export function isUndecodableEntry(failure: unknown): failure is NativeCommandError {
  return failure instanceof NativeCommandError && failure.message === BAD_ENCODING_TEXT;
}

/**
 * Calls a vault command. A call the store left unanswered keeps the vault's text and is known as
 * a wait that ran out of time, so nothing waits for it a second time.
 */
async function invokeVault(command: string, args?: Record<string, unknown>): Promise<unknown> {
  try {
    return await invoke(command, args);
  } catch (failure: unknown) {
    if (failure instanceof NativeCommandError && failure.message === VAULT_NO_ANSWER_TEXT) {
      throw new NativeCommandError(failure.message, command, {
        cause: new TimeLimitExceeded(VAULT_TIME_LIMIT_MS),
      });
    }
    throw failure;
  }
}

/**
 * The stored text, or null when the vault holds none. Rejects with the vault's text (locked,
 * unavailable, undecodable entry).
 */
export async function readVault(): Promise<string | null> {
  if (!isDesktopShell()) return browserSlot;
  const text = await invokeVault(VAULT_COMMANDS.read);
  if (text === null || text === '') return null;
  if (typeof text !== 'string') throw unexpectedAnswer(VAULT_COMMANDS.read);
  return text;
}

export async function writeVault(serialized: string): Promise<void> {
  if (!isDesktopShell()) {
    browserSlot = serialized;
    return;
  }
  await invokeVault(VAULT_COMMANDS.write, { serialized });
}

export async function clearVault(): Promise<void> {
  browserSlot = null;
  if (isDesktopShell()) await invokeVault(VAULT_COMMANDS.clear);
}
