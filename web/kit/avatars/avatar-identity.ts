/** Shown when a name yields no initials. */
export const FALLBACK_INITIAL = 'T';
export const AVATAR_COLOR_SLOTS = 6;

const COUNTS_FOR_INITIALS = /^[\p{L}\p{N}]/u;

/** The upper-cased first characters of the first two words that begin with a letter or digit. */
export function avatarInitials(name: string | null | undefined): string {
  const initials = (name ?? '')
    .split(/\s+/)
    .filter((piece) => COUNTS_FOR_INITIALS.test(piece))
    .slice(0, 2)
    .map((piece) => Array.from(piece)[0] ?? '')
    .join('')
    .toUpperCase();
  return initials || FALLBACK_INITIAL;
}

/**
 * The fallback colour slot (0 to 5) of a name. The same name gets the same slot in every window
 * and session, so the arithmetic must not change.
 */
export function avatarColorSlot(name: string | null | undefined): number {
  let hash = 0;
  for (const character of name ?? '') {
    hash = (Math.imul(hash, 31) + character.charCodeAt(0)) >>> 0;
  }
  return hash % AVATAR_COLOR_SLOTS;
}
