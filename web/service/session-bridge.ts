// The sign-in tokens live in the session vault and are read anew for every request; the client
// keeps no copy.

import { clearVault, isUndecodableEntry, readVault, writeVault } from './native/vault';
import { SessionTokensSchema, type SessionTokens } from './types';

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
  let text: string | null;
  try {
    text = await readVault();
  } catch (failure: unknown) {
    if (isUndecodableEntry(failure)) throw corrupt(failure.message, failure);
    throw failure;
  }
  if (text === null) return null;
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
  await writeVault(JSON.stringify(checked));
}

export async function clearStoredSession(): Promise<void> {
  await clearVault();
}
