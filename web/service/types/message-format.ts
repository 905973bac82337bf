import { z } from 'zod';
import { integerInRange, nonEmptyText, openObject } from '../schema/notation';

/** The furthest offset or length a block or entity may name. */
export const FORMAT_RANGE_MAX = 4096;
export const FORMAT_BLOCKS_MAX = 60;
export const FORMAT_ENTITIES_MAX = 200;

/** A block of a message body. Offsets and lengths count into the body. */
export const FormatBlockSchema = openObject({
  type: nonEmptyText,
  offset: integerInRange(0, FORMAT_RANGE_MAX),
  length: integerInRange(0, FORMAT_RANGE_MAX),
  mediaId: z.string().optional(),
});
export type FormatBlock = z.infer<typeof FormatBlockSchema>;

/** An inline entity of a message body; unlike a block it always covers something. */
export const FormatEntitySchema = openObject({
  type: nonEmptyText,
  offset: integerInRange(0, FORMAT_RANGE_MAX),
  length: integerInRange(1, FORMAT_RANGE_MAX),
});
export type FormatEntity = z.infer<typeof FormatEntitySchema>;

export const MessageFormatSchema = openObject({
  blocks: z.array(FormatBlockSchema).max(FORMAT_BLOCKS_MAX),
  entities: z
    .array(FormatEntitySchema)
    .max(FORMAT_ENTITIES_MAX)
    .default(() => []),
});
export type MessageFormat = z.infer<typeof MessageFormatSchema>;
