import { z } from 'zod';
import { integerInRange, nonEmptyText, openObject } from '../schema/notation';

/** The furthest offset or length a block or entity may name. */
export const FORMAT_RANGE_MAX = 4096;
export const FORMAT_BLOCKS_MAX = 60;
export const FORMAT_ENTITIES_MAX = 200;

export interface FormatBounds {
  /** The furthest offset or length a block or entity may name. */
  readonly range: number;
  readonly blocks: number;
  readonly entities: number;
}

/** A message's format within the given bounds (a stored draft may hold more than a message). */
export function messageFormatSchema(bounds: FormatBounds) {
  /** A block of a message body. Offsets and lengths count into the body. */
  const block = openObject({
    type: nonEmptyText,
    offset: integerInRange(0, bounds.range),
    length: integerInRange(0, bounds.range),
    mediaId: z.string().optional(),
  });
  /** An inline entity of a message body; unlike a block it always covers something. */
  const entity = openObject({
    type: nonEmptyText,
    offset: integerInRange(0, bounds.range),
    length: integerInRange(1, bounds.range),
  });
  return {
    block,
    entity,
    format: openObject({
      blocks: z.array(block).max(bounds.blocks),
      entities: z
        .array(entity)
        .max(bounds.entities)
        .default(() => []),
    }),
  };
}

const messageBounds = messageFormatSchema({
  range: FORMAT_RANGE_MAX,
  blocks: FORMAT_BLOCKS_MAX,
  entities: FORMAT_ENTITIES_MAX,
});

export const FormatBlockSchema = messageBounds.block;
export type FormatBlock = z.infer<typeof FormatBlockSchema>;
export const FormatEntitySchema = messageBounds.entity;
export type FormatEntity = z.infer<typeof FormatEntitySchema>;
export const MessageFormatSchema = messageBounds.format;
export type MessageFormat = z.infer<typeof MessageFormatSchema>;
