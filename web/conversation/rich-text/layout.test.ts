// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { FormatBlock, FormatEntity } from '../../service/types/message-format';
import { layoutMessageBlocks, splitBlockRuns, type RenderBlock } from './layout';

const format = (blocks: FormatBlock[], entities: FormatEntity[] = []) => ({ blocks, entities });
const block = (type: string, offset: number, length: number): FormatBlock => ({
  type,
  offset,
  length,
});

describe('layoutMessageBlocks', () => {
  it.each<[string, string, ReturnType<typeof format> | null, RenderBlock[]]>([
    [
      'a body without format is one paragraph',
      'Salom',
      null,
      [{ type: 'paragraph', text: 'Salom', offset: 0 }],
    ],
    ['an empty body draws nothing', '', null, []],
    [
      'no blocks is one paragraph',
      ' a ',
      format([]),
      [{ type: 'paragraph', text: ' a ', offset: 0 }],
    ],
    [
      'gap text is trimmed and its offset moved past the blanks',
      'A\n  gap  \nB',
      format([block('heading1', 0, 1), block('quote', 10, 1)]),
      [
        { type: 'heading1', text: 'A', offset: 0 },
        { type: 'paragraph', text: 'gap', offset: 4 },
        { type: 'quote', text: 'B', offset: 10 },
      ],
    ],
    [
      'blank gaps and a blank tail give nothing',
      'A\n\nB \n',
      format([block('bullet', 0, 1), block('bullet', 3, 1)]),
      [
        { type: 'bullet', text: 'A', offset: 0 },
        { type: 'bullet', text: 'B', offset: 3 },
      ],
    ],
    [
      'an unknown type draws as a paragraph',
      'abc',
      format([block('table', 0, 3)]),
      [{ type: 'paragraph', text: 'abc', offset: 0 }],
    ],
    [
      'offsets and lengths past the body are clamped',
      'abc',
      format([block('quote', 1, 4000), block('code', 4096, 5)]),
      [
        { type: 'paragraph', text: 'a', offset: 0 },
        { type: 'quote', text: 'bc', offset: 1 },
      ],
    ],
    [
      'a zero-length block emits nothing but its gap',
      'ab',
      format([block('heading1', 1, 0)]),
      [
        { type: 'paragraph', text: 'a', offset: 0 },
        { type: 'paragraph', text: 'b', offset: 1 },
      ],
    ],
    [
      'an image takes no room and keeps the text after it for the next gap',
      'xy',
      format([{ type: 'image', offset: 1, length: 1, mediaId: 'm1' }]),
      [
        { type: 'image', text: '', offset: 1, mediaId: 'm1' },
        { type: 'paragraph', text: 'xy', offset: 0 },
      ],
    ],
    [
      'offsets count UTF-16 units',
      '👍 bold',
      format([block('paragraph', 0, 2), block('heading2', 3, 4)]),
      [
        { type: 'paragraph', text: '👍', offset: 0 },
        { type: 'heading2', text: 'bold', offset: 3 },
      ],
    ],
  ])('%s', (_name, body, given, expected) => {
    expect(layoutMessageBlocks(body, given)).toEqual(expected);
  });

  it.each<[string, string, FormatBlock, number[]]>([
    [
      'an image does not break the count',
      'A\nB\nC',
      { type: 'image', offset: 4, length: 0, mediaId: 'm' },
      [1, 2, 3],
    ],
    ['a paragraph restarts it', 'A\nB\nM\nC', block('paragraph', 4, 1), [1, 2, 1]],
  ])('ordered items A, B, then %s, then C', (_name, body, middle, numbers) => {
    const blocks = layoutMessageBlocks(
      body,
      format([
        block('ordered', 0, 1),
        block('ordered', 2, 1),
        middle,
        block('ordered', body.length - 1, 1),
      ]),
    );
    expect(blocks.filter((b) => b.type === 'ordered').map((b) => b.index)).toEqual(numbers);
  });

  it('a gap paragraph restarts the count', () => {
    const blocks = layoutMessageBlocks(
      'A\nx\nB',
      format([block('ordered', 0, 1), block('ordered', 4, 1)]),
    );
    expect(blocks.map((b) => [b.type, b.index])).toEqual([
      ['ordered', 1],
      ['paragraph', undefined],
      ['ordered', 1],
    ]);
  });
});

describe('splitBlockRuns', () => {
  const paragraph: RenderBlock = { type: 'paragraph', text: '0123456789', offset: 0 };
  const entity = (type: string, offset: number, length: number): FormatEntity => ({
    type,
    offset,
    length,
  });

  it('overlapping bold and italic give five runs', () => {
    const runs = splitBlockRuns(paragraph, [entity('bold', 2, 4), entity('italic', 4, 5)]);
    expect(runs).toEqual([
      { text: '01', offset: 0, types: [] },
      { text: '23', offset: 2, types: ['bold'] },
      { text: '45', offset: 4, types: ['bold', 'italic'] },
      { text: '678', offset: 6, types: ['italic'] },
      { text: '9', offset: 9, types: [] },
    ]);
  });

  it.each<[string, RenderBlock, FormatEntity[], [string, number, string[]][]]>([
    ['no entity: one plain run', paragraph, [], [['0123456789', 0, []]]],
    [
      'entities outside the block are ignored',
      { type: 'quote', text: 'abc', offset: 10 },
      [entity('bold', 0, 10), entity('italic', 13, 2)],
      [['abc', 10, []]],
    ],
    [
      'an entity reaching past the block is cut at its end',
      { type: 'quote', text: 'abc', offset: 10 },
      [entity('bold', 8, 4)],
      [
        ['ab', 10, ['bold']],
        ['c', 12, []],
      ],
    ],
    [
      'two entities of one type count once',
      paragraph,
      [entity('bold', 0, 10), entity('bold', 0, 5)],
      [
        ['01234', 0, ['bold']],
        ['56789', 5, ['bold']],
      ],
    ],
    [
      'an empty block has no runs',
      { type: 'paragraph', text: '', offset: 3 },
      [entity('bold', 0, 9)],
      [],
    ],
  ])('%s', (_name, given, entities, expected) => {
    expect(splitBlockRuns(given, entities).map((run) => [run.text, run.offset, run.types])).toEqual(
      expected,
    );
  });
});
