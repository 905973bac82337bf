// A message body's blocks and inline runs, worked out from its text and format. Offsets count
// UTF-16 units of the body, the units of the editor's text and of the body's own length.
import type { FormatEntity, MessageFormat } from '../../service/types/message-format';

/** The block types the client writes and draws; any other (but "image") draws as a paragraph. */
export const KNOWN_BLOCK_TYPES: ReadonlySet<string> = new Set([
  'paragraph',
  'heading1',
  'heading2',
  'bullet',
  'ordered',
  'quote',
  'code',
]);

/** A block that refers to a picture and takes no room in the text. */
export const IMAGE_BLOCK_TYPE = 'image';

export interface RenderBlock {
  readonly type: string;
  readonly text: string;
  /** The body offset of the block's first unit. */
  readonly offset: number;
  readonly mediaId?: string;
  /** The item's number in an ordered list; absent for other blocks. */
  readonly index?: number;
}

export interface Run {
  readonly text: string;
  readonly offset: number;
  /** The entity types covering the whole run, each once, in the order the entities come. */
  readonly types: readonly string[];
}

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/** Lays the body out in blocks; text outside the format's blocks becomes trimmed paragraphs. */
export function layoutMessageBlocks(body: string, format: MessageFormat | null): RenderBlock[] {
  if (!format || format.blocks.length === 0) {
    return body.length === 0 ? [] : [{ type: 'paragraph', text: body, offset: 0 }];
  }
  const blocks: RenderBlock[] = [];
  let covered = 0;
  let counter = 0;
  const emit = (block: RenderBlock) => {
    if (block.type === 'ordered') {
      counter += 1;
      blocks.push({ ...block, index: counter });
      return;
    }
    if (block.type !== IMAGE_BLOCK_TYPE) counter = 0;
    blocks.push(block);
  };
  const emitGap = (from: number, to: number) => {
    const gap = body.slice(from, to);
    const trimmed = gap.trim();
    if (trimmed.length === 0) return;
    const lead = gap.length - gap.trimStart().length;
    emit({ type: 'paragraph', text: trimmed, offset: from + lead });
  };

  for (const block of format.blocks) {
    const start = clamp(block.offset, 0, body.length);
    if (block.type === IMAGE_BLOCK_TYPE) {
      emit({
        type: IMAGE_BLOCK_TYPE,
        text: '',
        offset: start,
        ...(block.mediaId === undefined ? {} : { mediaId: block.mediaId }),
      });
      continue;
    }
    if (start > covered) emitGap(covered, start);
    const end = clamp(start + block.length, start, body.length);
    if (end > start) {
      const type = KNOWN_BLOCK_TYPES.has(block.type) ? block.type : 'paragraph';
      emit({ type, text: body.slice(start, end), offset: start });
    }
    covered = Math.max(covered, end);
  }
  emitGap(covered, body.length);
  return blocks;
}

/** Cuts a block into runs at every entity edge inside it. */
export function splitBlockRuns(block: RenderBlock, entities: readonly FormatEntity[]): Run[] {
  const start = block.offset;
  const end = block.offset + block.text.length;
  if (end === start) return [];
  const overlapping = entities.filter(
    (entity) => entity.length > 0 && entity.offset < end && entity.offset + entity.length > start,
  );
  if (overlapping.length === 0) return [{ text: block.text, offset: start, types: [] }];

  const cuts = new Set([start, end]);
  for (const entity of overlapping) {
    for (const edge of [entity.offset, entity.offset + entity.length]) {
      if (edge > start && edge < end) cuts.add(edge);
    }
  }
  const sorted = [...cuts].sort((a, b) => a - b);
  const runs: Run[] = [];
  for (let i = 0; i + 1 < sorted.length; i += 1) {
    const from = sorted[i] ?? start;
    const to = sorted[i + 1] ?? end;
    const types: string[] = [];
    for (const entity of overlapping) {
      const covers = entity.offset <= from && entity.offset + entity.length >= to;
      if (covers && !types.includes(entity.type)) types.push(entity.type);
    }
    runs.push({ text: block.text.slice(from - start, to - start), offset: from, types });
  }
  return runs;
}
