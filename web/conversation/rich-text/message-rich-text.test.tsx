import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { MessageFormat } from '../../service/types/message-format';
import { MessageRichText, SPOILER_REVEAL_LABEL } from './message-rich-text';

afterEach(cleanup);

function draw(body: string, format: MessageFormat | null = null): HTMLElement {
  const { container } = render(<MessageRichText body={body} format={format} />);
  const root = container.querySelector('.message-rich-body');
  if (!(root instanceof HTMLElement)) throw new Error('no message body drawn');
  return root;
}

/** The drawn tree as tag names and classes, text as quoted strings. */
function shape(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return JSON.stringify(node.textContent);
  if (!(node instanceof Element)) return '';
  const name = node.className
    ? `${node.localName}.${node.className.replace(/ /g, '.')}`
    : node.localName;
  const children = [...node.childNodes].map(shape).join(' ');
  return children ? `${name}(${children})` : name;
}

const range = (type: string, offset: number, length: number) => ({ type, offset, length });

describe('MessageRichText', () => {
  it.each<[string, string, MessageFormat | null, string]>([
    ['plain text is one paragraph', 'Salom', null, 'p("Salom")'],
    ['an empty body draws nothing', '', null, ''],
    [
      'each block type has its element',
      'H1\nH2\nq\nc\nb\no\nx',
      {
        blocks: [
          range('heading1', 0, 2),
          range('heading2', 3, 2),
          range('quote', 6, 1),
          range('code', 8, 1),
          range('bullet', 10, 1),
          range('ordered', 12, 1),
          range('mystery', 14, 1),
        ],
        entities: [],
      },
      [
        'h2("H1")',
        'h3("H2")',
        'blockquote("q")',
        'pre(code("c"))',
        'div.message-rich-list-row(span.message-rich-list-marker("•") p("b"))',
        'div.message-rich-list-row(span.message-rich-list-marker("1.") p("o"))',
        'p("x")',
      ].join(' '),
    ],
    [
      'marks nest mono, bold, italic, then the underline and strike span',
      'abc',
      {
        blocks: [],
        entities: [
          range('italic', 0, 3),
          range('strike', 0, 3),
          range('mono', 0, 3),
          range('bold', 0, 3),
          range('underline', 0, 3),
        ],
      },
      'p(span.message-run-underline.message-run-strike(em(strong(code("abc")))))',
    ],
    [
      'no link inside mono or a code block',
      'https://a.uz\nhttps://b.uz',
      {
        blocks: [range('paragraph', 0, 12), range('code', 13, 12)],
        entities: [range('mono', 0, 12)],
      },
      'p(code("https://a.uz")) pre(code("https://b.uz"))',
    ],
    ['a link elsewhere', 'bu https://a.uz.', null, 'p("bu " a(bdi("https://a.uz")) ".")'],
    [
      'an image block is not drawn',
      'a',
      { blocks: [{ type: 'image', offset: 0, length: 0, mediaId: 'm' }], entities: [] },
      'p("a")',
    ],
  ])('%s', (_name, body, format, expected) => {
    expect([...draw(body, format).childNodes].map(shape).join(' ')).toBe(expected);
  });

  it('draws markup in the body as text', () => {
    const root = draw('<img src=x onerror="window.hacked=1"><a href="javascript:alert(1)">x</a>');
    expect(root.querySelector('img, a')).toBeNull();
    expect(root).toHaveTextContent('<img src=x onerror="window.hacked=1">');
  });

  it('a spoiler is covered until pressed, then only that run shows', () => {
    draw('sir https://a.uz va yana sir', {
      blocks: [],
      entities: [range('spoiler', 0, 16), range('spoiler', 24, 3)],
    });
    const covers = screen.getAllByRole('button', { name: SPOILER_REVEAL_LABEL });
    expect(covers).toHaveLength(2);
    // A covered address cannot be followed through the cover.
    expect(screen.queryByRole('link')).toBeNull();
    const [first] = covers;
    if (!first) throw new Error('no spoiler');
    fireEvent.click(first);
    expect(screen.getAllByRole('button', { name: SPOILER_REVEAL_LABEL })).toHaveLength(1);
    expect(screen.getByRole('link', { name: 'https://a.uz' })).toBeInTheDocument();
  });

  // Enter on a focused cover removed it and left the focus on the page's body.
  it.each([
    { name: 'a press on the focused cover gives the focus to the words', focused: true },
    { name: 'a press elsewhere leaves the focus where it was', focused: false },
  ])('$name', ({ focused }) => {
    const { container } = render(
      <>
        <button type="button">Boshqa</button>
        <MessageRichText
          body="ochiq sir keyin"
          format={{ blocks: [], entities: [range('spoiler', 6, 3)] }}
        />
      </>,
    );
    const other = screen.getByRole('button', { name: 'Boshqa' });
    const cover = screen.getByRole('button', { name: SPOILER_REVEAL_LABEL });
    (focused ? cover : other).focus();
    fireEvent.click(cover);
    expect(screen.queryByRole('button', { name: SPOILER_REVEAL_LABEL })).toBeNull();
    const words = [...container.querySelectorAll('span')].find(
      (span) => span.textContent === 'sir',
    );
    expect(words).toBeDefined();
    expect(document.activeElement).toBe(focused ? words : other);
  });
});
