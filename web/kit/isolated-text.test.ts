// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { isolatedText } from './isolated-text';

describe('isolatedText', () => {
  it('wraps the text, an override inside it included, in one isolate', () => {
    expect(isolatedText('Ali\u202Efdp.exe')).toBe('\u2068Ali\u202Efdp.exe\u2069');
  });
});
