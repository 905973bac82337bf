import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { HighlightedText } from './highlighted-text';

afterEach(cleanup);

/** The rendered text with each mark shown in brackets. */
function drawn(text: string, query: string): string {
  const { container } = render(<HighlightedText text={text} query={query} />);
  return [...container.childNodes]
    .map((node) => (node.nodeName === 'MARK' ? `[${node.textContent ?? ''}]` : node.textContent))
    .join('');
}

describe('HighlightedText', () => {
  it.each([
    ['any case of the query', 'Salom SALOM salom', 'salom', '[Salom] [SALOM] [salom]'],
    ['an upper-case query', 'borish va boramiz', 'BOR', '[bor]ish va [bor]amiz'],
    ['matches taken left to right without overlapping', 'aaaaa', 'aa', '[aa][aa]a'],
    [
      'blanks around the query do not count',
      'Ertaga uchrashamiz',
      '  uch ',
      'Ertaga [uch]rashamiz',
    ],
    ['a query of blanks only marks nothing', 'Ertaga uchrashamiz', '   ', 'Ertaga uchrashamiz'],
    ['an empty query marks nothing', 'Ertaga', '', 'Ertaga'],
    ['no occurrence marks nothing', 'Ertaga', 'xyz', 'Ertaga'],
    ['the whole text', 'Oila', 'oila', '[Oila]'],
    // "İ" lowers to two units: the marks must still cover exactly the matching letters.
    ['text after a dotted capital I', 'ÇİZGİ chiziq', 'zg', 'Çİ[ZG]İ chiziq'],
    ['the dotted capital I itself', 'İzmir', 'i', '[İ]zm[i]r'],
    ['a dotted capital I in the query', 'İSTANBUL va İstanbul', 'İst', '[İST]ANBUL va [İst]anbul'],
    ['letters outside the first plane', '😀 Salom 😀 salom', 'salom', '😀 [Salom] 😀 [salom]'],
  ])('%s', (_, text, query, expected) => {
    expect(drawn(text, query)).toBe(expected);
  });
});
