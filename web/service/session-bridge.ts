// The sign-in tokens live in the shell's session vault and are read anew for every request; the
// client keeps no copy. A plain browser has no vault, so the page keeps them in memory instead
// and loses them on reload.

import { invoke, isDesktopShell, NativeCommandError } from './desktop-bridge';
import { SessionTokensSchema, type SessionTokens } from './types';

const READ_COMMAND = 'read_session';
const WRITE_COMMAND = 'write_session';
const CLEAR_COMMAND = 'clear_session';

/** The vault's failure for an entry whose secret is not valid text. */
const BAD_ENCODING_TEXT = 'Data is not UTF-8 encoded';

let browserSlot: SessionTokens | null = null;

/**
 * The stored entry holds no session: its secret is not valid text, or not session tokens. It
 * will never read better; only clearing it helps.
 */
export class CorruptSessionError extends Error {
  constructor(message: string, options?: ErrorOptions) {
    super(message, options);
    this.name = 'CorruptSessionError';
  }
}

function corrupt(message: string, cause: unknown): CorruptSessionError {
  return new CorruptSessionError(message, { cause });
}

/**
 * The stored session, or null when none is stored. Rejects with a CorruptSessionError for an
 * entry that holds no session; any other failure is the store's own (locked, unavailable:
 * "Couldn't access platform secure storage: ...", "Platform secure storage failure: ..."),
 * says nothing about the entry and comes with the vault's text.
 */
export async function readStoredSession(): Promise<SessionTokens | null> {
  if (!isDesktopShell()) return browserSlot;
  let text: unknown;
  try {
    text = await invoke(READ_COMMAND);
  } catch (failure: unknown) {
    if (failure instanceof NativeCommandError && failure.message === BAD_ENCODING_TEXT) {
      throw corrupt(failure.message, failure);
    }
    throw failure;
  }
  if (text === null || text === '') return null;
  if (typeof text !== 'string') {
    throw new NativeCommandError(`unexpected answer to ${READ_COMMAND}`, READ_COMMAND);
  }
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (failure: unknown) {
    throw corrupt('the stored session is not JSON', failure);
  }
  const checked = SessionTokensSchema.safeParse(value);
  if (!checked.success) throw corrupt('the stored session is not session tokens', checked.error);
  return checked.data;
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
