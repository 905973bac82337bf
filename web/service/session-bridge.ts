// The sign-in tokens live in the shell's session vault and are read anew for every request; the
// client keeps no copy. A plain browser has no vault, so the page keeps them in memory instead
// and loses them on reload.

import { invoke, isDesktopShell, NativeCommandError } from './desktop-bridge';
import { SessionTokensSchema, type SessionTokens } from './types';

const READ_COMMAND = 'read_session';
const WRITE_COMMAND = 'write_session';
const CLEAR_COMMAND = 'clear_session';

let browserSlot: SessionTokens | null = null;

/** The stored session, or null when none is stored; rejects with the vault's failure text. */
export async function readStoredSession(): Promise<SessionTokens | null> {
  if (!isDesktopShell()) return browserSlot;
  const text = await invoke(READ_COMMAND);
  if (text === null || text === '') return null;
  if (typeof text !== 'string') {
    throw new NativeCommandError(`unexpected answer to ${READ_COMMAND}`, READ_COMMAND);
  }
  return SessionTokensSchema.parse(JSON.parse(text));
}

/** Stores `tokens`; a value that is not valid session tokens is refused and nothing is written. */
export async function storeSession(tokens: SessionTokens): Promise<void> {
  // The checked value holds exactly the four fields in their declared order, so the session text
  // is the same whatever extra fields the caller's object carried.
  const checked = SessionTokensSchema.parse(tokens);
  if (!isDesktopShell()) {
    browserSlot = checked;
    return;
  }
  await invoke(WRITE_COMMAND, { serialized: JSON.stringify(checked) });
}

export async function clearStoredSession(): Promise<void> {
  browserSlot = null;
  if (isDesktopShell()) await invoke(CLEAR_COMMAND);
}
