// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { isShortcutLetter } from './shortcut-letter';

describe('isShortcutLetter', () => {
  it.each<[string, string, string, string, boolean]>([
    ['a Latin layout', 'k', 'KeyK', 'k', true],
    ['Caps Lock', 'K', 'KeyK', 'k', true],
    ['another letter', 'n', 'KeyN', 'k', false],
    ['a Cyrillic layout on the K key', 'л', 'KeyK', 'k', true],
    ['a Cyrillic layout on the F key', 'а', 'KeyF', 'f', true],
    ['a Cyrillic layout on another key', 'т', 'KeyN', 'k', false],
    // A Latin layout that moves the letters keeps them where it types them.
    ['Dvorak typing k on the V key', 'k', 'KeyV', 'k', true],
    ['Dvorak typing t on the K key', 't', 'KeyK', 'k', false],
    ['a key with no letter', 'Enter', 'Enter', 'k', false],
  ])('%s', (_, key, code, letter, expected) => {
    expect(isShortcutLetter({ key, code }, letter)).toBe(expected);
  });
});
