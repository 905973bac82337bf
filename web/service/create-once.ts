// A creation the service takes no key for, made once: the list the item joins is marked before the
// first attempt, and after an unknown outcome the same content is looked for there before it is
// sent again. Found, it is the answer; not yet provable either way, nothing is sent.

import {
  lookBeforeSending,
  markBefore,
  refusedByService,
  type LookupReader,
  type ServiceMark,
  type UnknownAttempt,
} from './write-outcome';

/** Said when a look cannot yet tell whether the earlier attempt was made. */
export const CREATION_UNSURE_TEXT =
  "Avvalgi urinish natijasi hali noma'lum. Birozdan so'ng qayta urinib ko'ring.";

/** The earlier attempt may still be made: nothing was sent. */
export class CreationUnsure extends Error {
  constructor() {
    super(CREATION_UNSURE_TEXT);
    this.name = 'CreationUnsure';
  }
}

/** The list a creation joins, newest first, and how its items are placed in it. */
export interface CreationList<T> {
  readonly read: LookupReader<T>;
  readonly markOf: (item: T) => ServiceMark;
}

/** One creation: its content (what makes two attempts the same), its look-up and its request. */
export interface Creation<T> {
  readonly content: unknown;
  /** Whether an item of the list is what this content makes. */
  readonly matches: (item: T) => boolean;
  readonly send: () => Promise<T>;
}

/**
 * The creations of one sender. Each content whose last attempt failed without a definite answer
 * keeps the mark read before its first attempt and when it failed.
 */
export class CreationAttempts<T> {
  private readonly unknown = new Map<string, UnknownAttempt>();

  constructor(private readonly list: CreationList<T>) {}

  /** Whether this content's last attempt ended without a definite answer. */
  unsettled(content: unknown): boolean {
    return this.unknown.has(JSON.stringify(content));
  }

  async create({ content, matches, send }: Creation<T>): Promise<T> {
    const id = JSON.stringify(content);
    const earlier = this.unknown.get(id);
    let mark: ServiceMark | null;
    if (earlier === undefined) {
      mark = await markBefore(this.list.read, this.list.markOf);
    } else {
      const look = await lookBeforeSending(earlier, { ...this.list, matches });
      if (look.kind === 'landed') {
        this.unknown.delete(id);
        return look.item;
      }
      if (look.kind === 'unsure') throw new CreationUnsure();
      mark = earlier.mark;
    }
    try {
      const made = await send();
      this.unknown.delete(id);
      return made;
    } catch (failure) {
      if (refusedByService(failure)) this.unknown.delete(id);
      else this.unknown.set(id, { mark, failedAt: Date.now() });
      throw failure;
    }
  }
}

/** A paged list of the service as a look-up reads it. */
export function pagesOf<T>(
  readPage: (cursor: string | null) => Promise<{ items: T[]; nextCursor: string | null }>,
): LookupReader<T> {
  return async (cursor) => {
    const page = await readPage(cursor);
    return { items: page.items, next: page.nextCursor };
  };
}
