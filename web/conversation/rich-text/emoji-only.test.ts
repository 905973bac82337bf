import { afterEach, describe, expect, it, vi } from 'vitest';
import { EMOJI_ONLY_MAX_UNITS, isEmojiOnly } from './emoji-only';

describe('isEmojiOnly', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it.each([
    ['one emoji', '😀', true],
    ['a thumbs-up with a skin tone', '👍🏽', true],
    ['a family joined by zero-width joiners', '👨‍👩‍👧‍👦', true],
    ['a flag', '🇺🇿', true],
    ['a keycap digit', '1️⃣', true],
    ['a keycap number sign without the selector', '#⃣', true],
    ['a heart with its presentation selector', '❤️', true],
    ['three emoji with blanks', ' 😀 🎉\n👍 ', true],
    ['four emoji', '😀😀😀😀', false],
    ['an emoji with a letter', '😀a', false],
    ['a bare digit', '1', false],
    ['a single regional indicator', '🇺', false],
    ['the empty body', '', false],
    ['only blanks', '   ', false],
  ])('%s', (_name, body, expected) => {
    expect(isEmojiOnly(body)).toBe(expected);
  });

  it('gives up on a long body before segmenting it', () => {
    const segment = vi.spyOn(Intl.Segmenter.prototype, 'segment');
    const body = `😀${' '.repeat(EMOJI_ONLY_MAX_UNITS - 2)}`;
    expect(body.length + 1).toBe(129);
    expect(isEmojiOnly(`${body} `)).toBe(false);
    expect(segment).not.toHaveBeenCalled();
    expect(isEmojiOnly(body)).toBe(true);
  });
});
