import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { MessageFormat } from '../../service/types/message-format';
import { editorDocFromMessage, messageFromEditorDoc, type EditorNode } from './editor-doc';
import { MessageRichText } from './message-rich-text';
import { ROUND_TRIP_CASES } from './round-trip-cases.test-support';

const trip = (body: string, format: MessageFormat | null) =>
  messageFromEditorDoc(editorDocFromMessage(body, format));
const drawn = (body: string, format: MessageFormat | null) =>
  renderToStaticMarkup(<MessageRichText body={body} format={format} />);

const paragraph = (...content: EditorNode[]): EditorNode => ({ type: 'paragraph', content });
const text = (value: string, ...marks: string[]): EditorNode => ({
  type: 'text',
  text: value,
  marks: marks.map((type) => ({ type })),
});
const doc = (...content: EditorNode[]): EditorNode => ({ type: 'doc', content });

describe('model → editor → model', () => {
  it.each(ROUND_TRIP_CASES)('$name', ({ body, format, back, drawnSame = true, second }) => {
    const first = trip(body, format);
    expect(first).toEqual(back ?? { body, format });
    if (drawnSame) expect(drawn(first.body, first.format)).toBe(drawn(body, format));
    expect(trip(first.body, first.format)).toEqual(second ?? first);
  });
});

describe('editorDocFromMessage', () => {
  it('two bullets become two one-item lists', () => {
    const format = {
      blocks: [
        { type: 'bullet', offset: 0, length: 1 },
        { type: 'bullet', offset: 2, length: 1 },
      ],
      entities: [],
    };
    const item = (value: string) => ({
      type: 'bulletList',
      content: [{ type: 'listItem', content: [paragraph({ type: 'text', text: value })] }],
    });
    expect(editorDocFromMessage('a\nb', format)).toEqual(doc(item('a'), item('b')));
  });

  it('an empty body is one empty paragraph', () => {
    expect(editorDocFromMessage('', null)).toEqual(doc(paragraph()));
  });

  it('splits text at line feeds outside code and keeps it whole inside', () => {
    const format = {
      blocks: [
        { type: 'paragraph', offset: 0, length: 3 },
        { type: 'code', offset: 4, length: 3 },
      ],
      entities: [{ type: 'mono', offset: 0, length: 3 }],
    };
    expect(editorDocFromMessage('a\nb\nc\nd', format)).toEqual(
      doc(paragraph(text('a', 'code'), { type: 'hardBreak' }, text('b', 'code')), {
        type: 'codeBlock',
        content: [{ type: 'text', text: 'c\nd' }],
      }),
    );
  });

  it('hands a spoiler over under its own name', () => {
    const format = { blocks: [], entities: [{ type: 'spoiler', offset: 0, length: 1 }] };
    expect(editorDocFromMessage('s', format)).toEqual(doc(paragraph(text('s', 'spoiler'))));
  });
});

describe('messageFromEditorDoc', () => {
  it.each<[string, EditorNode, string, MessageFormat | null]>([
    [
      'a heading of level 3 is heading2',
      doc({ type: 'heading', attrs: { level: 3 }, content: [text('H')] }),
      'H',
      { blocks: [{ type: 'heading2', offset: 0, length: 1 }], entities: [] },
    ],
    [
      'the innermost container decides',
      doc({
        type: 'bulletList',
        content: [
          { type: 'listItem', content: [{ type: 'blockquote', content: [paragraph(text('q'))] }] },
        ],
      }),
      'q',
      { blocks: [{ type: 'quote', offset: 0, length: 1 }], entities: [] },
    ],
    [
      'nested lists are a flat run of items',
      doc({
        type: 'orderedList',
        content: [
          {
            type: 'listItem',
            content: [
              paragraph(text('a')),
              {
                type: 'bulletList',
                content: [{ type: 'listItem', content: [paragraph(text('b'))] }],
              },
            ],
          },
        ],
      }),
      'a\nb',
      {
        blocks: [
          { type: 'ordered', offset: 0, length: 1 },
          { type: 'bullet', offset: 2, length: 1 },
        ],
        entities: [],
      },
    ],
    [
      'an empty block still takes its line feed',
      doc(paragraph(text('a')), paragraph(), {
        type: 'blockquote',
        content: [paragraph(text('b'))],
      }),
      'a\n\nb',
      {
        blocks: [
          { type: 'paragraph', offset: 0, length: 1 },
          { type: 'quote', offset: 3, length: 1 },
        ],
        entities: [],
      },
    ],
    [
      'a link mark and a rule leave only text',
      doc(
        paragraph(text('https://a.uz', 'link')),
        { type: 'horizontalRule' },
        paragraph(text('b')),
      ),
      'https://a.uz\nb',
      null,
    ],
    [
      'neighbouring marks are not merged',
      doc(paragraph(text('ab', 'bold'), text('cd', 'bold', 'italic'))),
      'abcd',
      {
        blocks: [{ type: 'paragraph', offset: 0, length: 4 }],
        entities: [
          { type: 'bold', offset: 0, length: 2 },
          { type: 'bold', offset: 2, length: 2 },
          { type: 'italic', offset: 2, length: 2 },
        ],
      },
    ],
    [
      'only paragraphs and no marks is plain text',
      doc(paragraph(text('a')), paragraph(text('b'))),
      'a\nb',
      null,
    ],
    ['the body is not trimmed', doc(paragraph(text('  a '))), '  a ', null],
  ])('%s', (_name, given, body, format) => {
    expect(messageFromEditorDoc(given)).toEqual({ body, format });
  });
});

describe('entity and mark types named like a built-in of every object', () => {
  it.each(['constructor', 'toString', '__proto__'])(
    '%s is handed over and read as received',
    (type) => {
      const format = {
        blocks: [{ type: 'paragraph', offset: 0, length: 5 }],
        entities: [{ type, offset: 0, length: 5 }],
      };
      expect(editorDocFromMessage('Salom', format)).toEqual(doc(paragraph(text('Salom', type))));
      // A mark the editor does not know makes no entity.
      expect(messageFromEditorDoc(doc(paragraph(text('Salom', type))))).toEqual({
        body: 'Salom',
        format: null,
      });
    },
  );
});
