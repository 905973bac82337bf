// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { MessageFormat } from '../../service/types/message-format';
import { isKeptCharacter, normalizeMessageBody } from './normalize';

const whole = (length: number): MessageFormat => ({
  blocks: [{ type: 'quote', offset: 0, length }],
  entities: [],
});

describe('normalizeMessageBody', () => {
  it.each<[string, string, MessageFormat | null, string, MessageFormat | null]>([
    ['plain text is trimmed', '  salom \n', null, 'salom', null],
    ['CR LF and lone CR become LF', 'a\r\nb\rc', null, 'a\nb\nc', null],
    ['three or more line feeds become two', 'a\n\n\n\nb', null, 'a\n\nb', null],
    [
      'line feeds brought together by removed marks are collapsed',
      'a\n\u200f\n\u200e\nb',
      null,
      'a\n\nb',
      null,
    ],
    [
      'controls and direction marks go, tab stays',
      'a\u0000\u0007\tb\u0085\u202a\u2066c\u007f',
      null,
      'a\tbc',
      null,
    ],
    ['only direction marks leave nothing', '\u200f\u200f\u200e', null, '', null],
    [
      'a CR LF pair drops the format',
      '  \r\nsalom',
      { blocks: [{ type: 'quote', offset: 4, length: 5 }], entities: [] },
      'salom',
      null,
    ],
    [
      'NFD text with a format is composed and loses the format',
      'cafe\u0301',
      whole(5),
      'caf\u00e9',
      null,
    ],
    [
      'leading blanks shift the format',
      '  salom',
      {
        blocks: [{ type: 'quote', offset: 0, length: 7 }],
        entities: [{ type: 'bold', offset: 2, length: 2 }],
      },
      'salom',
      {
        blocks: [{ type: 'quote', offset: 0, length: 5 }],
        entities: [{ type: 'bold', offset: 0, length: 2 }],
      },
    ],
    [
      'items left in the trimmed blanks are dropped, the rest clipped',
      '  ab  ',
      {
        blocks: [
          { type: 'code', offset: 0, length: 1 },
          { type: 'quote', offset: 1, length: 5 },
        ],
        entities: [
          { type: 'bold', offset: 4, length: 2 },
          { type: 'italic', offset: 3, length: 3 },
        ],
      },
      'ab',
      {
        blocks: [{ type: 'quote', offset: 0, length: 2 }],
        entities: [{ type: 'italic', offset: 1, length: 1 }],
      },
    ],
    ['no block left means no format', '  a', whole(1), 'a', null],
    [
      'unknown fields of the format are kept',
      'a',
      { blocks: [{ type: 'quote', offset: 0, length: 1, extra: 1 }], entities: [], version: 2 },
      'a',
      { blocks: [{ type: 'quote', offset: 0, length: 1, extra: 1 }], entities: [], version: 2 },
    ],
  ])('%s', (_name, body, format, expectedBody, expectedFormat) => {
    expect(normalizeMessageBody({ body, format })).toEqual({
      body: expectedBody,
      format: expectedFormat,
    });
  });
});

describe('isKeptCharacter', () => {
  it.each([
    [9, true],
    [10, true],
    [13, false],
    [31, false],
    [32, true],
    [126, true],
    [127, false],
    [159, false],
    [160, true],
    [0x200d, true],
    [0x200e, false],
    [0x200f, false],
    [0x2029, true],
    [0x202a, false],
    [0x202e, false],
    [0x202f, true],
    [0x2065, true],
    [0x2066, false],
    [0x2069, false],
    [0x206a, true],
  ])('unit %i kept: %s', (unit, kept) => {
    expect(isKeptCharacter(unit)).toBe(kept);
  });
});
