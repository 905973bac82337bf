// What the last start-up of this profile found in the vault, readable at once: a window whose
// vault held a session last time fetches the interface while the vault is still being read, and
// one that paired stays as light as before. Only a hint: the vault's answer decides what is drawn.
// A storage that throws or is disabled reads as no hint.

const SESSION_HINT_KEY = 'tavlo-desktop-session-hint';
const STORED = 'stored';

function storage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

/** Whether the vault held a session at the last start-up that read it. */
export function sessionLikelyStored(): boolean {
  try {
    return storage()?.getItem(SESSION_HINT_KEY) === STORED;
  } catch {
    return false;
  }
}

/** Notes what the vault held; a store that could not be read says nothing about it. */
export function noteVaultRead(vault: 'stored' | 'empty' | 'unavailable'): void {
  try {
    if (vault === 'stored') storage()?.setItem(SESSION_HINT_KEY, STORED);
    else if (vault === 'empty') storage()?.removeItem(SESSION_HINT_KEY);
  } catch {
    // Without the hint the interface loads after the vault read, as on a first start.
  }
}
