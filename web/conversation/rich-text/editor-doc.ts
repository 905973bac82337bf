// The two conversions between a message (body and format) and the rich-text editor's JSON
// document. Only the editor's paragraphs, headings, list items, quotes, code blocks, hard breaks
// and five marks carry over; anything else leaves its text and nothing more.
import { ownEntry } from '../../kit';
import type { FormatBlock, FormatEntity, MessageFormat } from '../../service/types/message-format';
import { IMAGE_BLOCK_TYPE, layoutMessageBlocks, splitBlockRuns } from './layout';
import type { FormattedBody } from './normalize';

export interface EditorMark {
  readonly type?: string;
  readonly attrs?: Readonly<Record<string, unknown>>;
}

/** A node of the editor's document in its JSON form. */
export interface EditorNode {
  readonly type?: string;
  readonly attrs?: Readonly<Record<string, unknown>>;
  readonly content?: readonly EditorNode[];
  readonly text?: string;
  readonly marks?: readonly EditorMark[];
}

/** Editor mark → entity type. Marks not named here (a link, say) do not reach the format. */
export const EDITOR_MARK_ENTITY_TYPES: Readonly<Record<string, string>> = {
  bold: 'bold',
  italic: 'italic',
  underline: 'underline',
  strike: 'strike',
  code: 'mono',
};

const ENTITY_EDITOR_MARK_TYPES: Readonly<Record<string, string>> = Object.fromEntries(
  Object.entries(EDITOR_MARK_ENTITY_TYPES).map(([mark, entity]) => [entity, mark]),
);

interface FlatBlock {
  readonly type: string;
  readonly node: EditorNode;
}

function blockTypeOf(node: EditorNode, kind: string): string | null {
  switch (node.type ?? '') {
    case 'paragraph':
      return kind === '' ? 'paragraph' : kind;
    case 'heading':
      return node.attrs?.level === 1 ? 'heading1' : 'heading2';
    case 'codeBlock':
      return 'code';
    default:
      return null;
  }
}

function kindFor(node: EditorNode, inherited: string): string {
  switch (node.type ?? '') {
    case 'bulletList':
      return 'bullet';
    case 'orderedList':
      return 'ordered';
    case 'blockquote':
      return 'quote';
    default:
      return inherited;
  }
}

function flatten(node: EditorNode, kind: string, out: FlatBlock[]): void {
  const type = blockTypeOf(node, kind);
  if (type !== null) {
    out.push({ type, node });
    return;
  }
  const passed = kindFor(node, kind);
  for (const child of node.content ?? []) flatten(child, passed, out);
}

export function messageFromEditorDoc(doc: EditorNode): FormattedBody {
  const flat: FlatBlock[] = [];
  flatten(doc, '', flat);
  let body = '';
  const blocks: FormatBlock[] = [];
  const entities: FormatEntity[] = [];

  const appendInline = (node: EditorNode) => {
    if (node.type === 'hardBreak') {
      body += '\n';
      return;
    }
    if (node.type === 'text') {
      const text = node.text ?? '';
      if (text.length > 0) {
        for (const mark of node.marks ?? []) {
          const entityType =
            mark.type === undefined ? undefined : ownEntry(EDITOR_MARK_ENTITY_TYPES, mark.type);
          if (entityType !== undefined) {
            entities.push({ type: entityType, offset: body.length, length: text.length });
          }
        }
      }
      body += text;
      return;
    }
    for (const child of node.content ?? []) appendInline(child);
  };

  flat.forEach((block, index) => {
    if (index > 0) body += '\n';
    const position = body.length;
    for (const child of block.node.content ?? []) appendInline(child);
    if (body.length > position) {
      blocks.push({ type: block.type, offset: position, length: body.length - position });
    }
  });

  const formatted = blocks.some((block) => block.type !== 'paragraph') || entities.length > 0;
  return { body, format: formatted ? { blocks, entities } : null };
}

function inlineContent(text: string, marks: readonly EditorMark[], split: boolean): EditorNode[] {
  const withMarks = (piece: string): EditorNode =>
    marks.length > 0 ? { type: 'text', text: piece, marks } : { type: 'text', text: piece };
  if (!split) return text.length > 0 ? [withMarks(text)] : [];
  const nodes: EditorNode[] = [];
  text.split('\n').forEach((piece, index) => {
    if (index > 0) nodes.push({ type: 'hardBreak' });
    if (piece.length > 0) nodes.push(withMarks(piece));
  });
  return nodes;
}

function wrap(type: string, content: EditorNode[]): EditorNode {
  const paragraph: EditorNode = { type: 'paragraph', content };
  switch (type) {
    case 'bullet':
      return { type: 'bulletList', content: [{ type: 'listItem', content: [paragraph] }] };
    case 'ordered':
      return { type: 'orderedList', content: [{ type: 'listItem', content: [paragraph] }] };
    case 'quote':
      return { type: 'blockquote', content: [paragraph] };
    case 'code':
      return { type: 'codeBlock', content };
    case 'heading1':
      return { type: 'heading', attrs: { level: 1 }, content };
    case 'heading2':
      return { type: 'heading', attrs: { level: 2 }, content };
    default:
      return paragraph;
  }
}

/**
 * The editor's starting document for a message. Entity types without an editor mark (a spoiler)
 * are handed over under their own name; the editor drops such marks and keeps their text.
 */
export function editorDocFromMessage(body: string, format: MessageFormat | null): EditorNode {
  const entities = format?.entities ?? [];
  const nodes = layoutMessageBlocks(body, format).map((block) => {
    if (block.type === IMAGE_BLOCK_TYPE) return { type: 'paragraph', content: [] };
    const isCode = block.type === 'code';
    const content = splitBlockRuns(block, entities).flatMap((run) =>
      inlineContent(
        run.text,
        run.types.map((type) => ({ type: ownEntry(ENTITY_EDITOR_MARK_TYPES, type) ?? type })),
        !isCode,
      ),
    );
    return wrap(block.type, content);
  });
  return { type: 'doc', content: nodes.length > 0 ? nodes : [{ type: 'paragraph', content: [] }] };
}
