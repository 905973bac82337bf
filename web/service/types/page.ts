import { z } from 'zod';
import { closedObject } from '../schema/notation';

/** The answer of every cursor-paged list; send `nextCursor` as `cursor` for the next page. */
export interface Page<T> {
  items: T[];
  /** Null when there is no further page. */
  nextCursor: string | null;
  hasMore: boolean;
}

/** The page schema of one item type; one bad item refuses the whole page. */
export function pageOf<T extends z.ZodType>(item: T) {
  return closedObject({
    items: z.array(item),
    nextCursor: z.string().nullable(),
    hasMore: z.boolean(),
  });
}

/**
 * The page schema of a catalogue to browse: an item that does not validate is left out and the
 * others are shown, so one bad listing never costs the whole page.
 */
export function browsablePageOf<T extends z.ZodType>(item: T) {
  return closedObject({
    items: z.array(z.unknown()).transform((entries) =>
      entries.flatMap((entry): z.output<T>[] => {
        const checked = item.safeParse(entry);
        return checked.success ? [checked.data] : [];
      }),
    ),
    nextCursor: z.string().nullable(),
    hasMore: z.boolean(),
  });
}
