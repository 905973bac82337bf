// @vitest-environment node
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
    ['the information sign, a letter that is a pictograph', 'ℹ️', true],
    ['a trade mark sign', '™️', true],
    ['punctuation alone', '?!', false],
    ['a Cyrillic word with an emoji', 'Салом 😀', false],
  ])('%s', (_name, body, expected) => {
    expect(isEmojiOnly(body)).toBe(expected);
  });

  it.each([
    ['an Uzbek sentence', 'Bugun kechqurun uyga kelasizmi?'],
    ['digits and signs', '12:30 #7'],
  ])('answers %s without segmenting it', (_name, body) => {
    const segment = vi.spyOn(Intl.Segmenter.prototype, 'segment');
    expect(isEmojiOnly(body)).toBe(false);
    expect(segment).not.toHaveBeenCalled();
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
