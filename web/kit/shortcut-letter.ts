// A letter shortcut (Ctrl+K, Ctrl+F…) pressed on any keyboard layout. With a Cyrillic layout the
// key gives 'л' for K, so the physical key stands in for a character that is no Latin letter;
// a Latin layout keeps its own letters (on Dvorak Ctrl+K is the key that types 'k').

const LATIN_LETTER = /^[a-z]$/i;

export interface LetterKey {
  readonly key: string;
  readonly code: string;
}

/** Whether the key press is the letter `letter` (lower case, a to z). */
export function isShortcutLetter(press: LetterKey, letter: string): boolean {
  if (LATIN_LETTER.test(press.key)) return press.key.toLowerCase() === letter;
  return press.code === `Key${letter.toUpperCase()}`;
}
