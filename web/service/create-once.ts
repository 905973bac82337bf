// A creation the service takes no key for, made once: the list the item joins is marked before the
// first attempt, and after an unknown outcome the same content is looked for there before it is
// sent again. Found, it is the answer; not yet provable either way, nothing is sent.

import {
  idsBefore,
  lookAmongUnseen,
  lookBeforeSending,
  markBefore,
  pageClock,
  refusedByService,
  type LookupOutcome,
  type LookupReader,
  type SeenList,
  type ServiceMark,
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

/** A list read newest first and placed by the service's ids and times or sequences. */
export interface MarkedList<T> {
  readonly read: LookupReader<T>;
  readonly markOf: (item: T) => ServiceMark;
}

/**
 * The list a creation joins: placed by the service's marks, or (its items carrying no time) read
 * whole and marked by the ids it held before the first attempt.
 */
export type CreationList<T> = MarkedList<T> | SeenList<T>;

/** One creation: its content (what makes two attempts the same), its look-up and its request. */
export interface Creation<T> {
  readonly content: unknown;
  /** Whether an item of the list is what this content makes. */
  readonly matches: (item: T) => boolean;
  readonly send: () => Promise<T>;
  /**
   * Where the same content may rightly be made twice: asked, with the item the earlier attempt
   * made, whether a second one is wanted. Without it the item found is the answer.
   */
  readonly confirmAgain?: (landed: T) => Promise<boolean>;
}

type Mark = { readonly newest: ServiceMark | null } | { readonly seen: ReadonlySet<string> };

interface Unknown {
  readonly mark: Mark;
  readonly failedAt: number;
}

/**
 * The creations of one sender. Each content whose last attempt failed without a definite answer
 * keeps the mark read before its first attempt and when it failed.
 */
export class CreationAttempts<T> {
  private readonly unknown = new Map<string, Unknown>();

  constructor(private readonly list: CreationList<T>) {}

  /** Whether this content's last attempt ended without a definite answer. */
  unsettled(content: unknown): boolean {
    return this.unknown.has(JSON.stringify(content));
  }

  async create({ content, matches, send, confirmAgain }: Creation<T>): Promise<T> {
    const id = JSON.stringify(content);
    const earlier = this.unknown.get(id);
    let mark: Mark;
    if (earlier === undefined) {
      mark = await this.markNow();
    } else {
      const look = await this.look(earlier, matches);
      if (look.kind === 'landed') {
        this.unknown.delete(id);
        if (confirmAgain === undefined || !(await confirmAgain(look.item))) return look.item;
        // A second one is wanted: a new first attempt, past the item already made.
        mark = await this.markNow();
      } else if (look.kind === 'unsure') {
        throw new CreationUnsure();
      } else {
        mark = earlier.mark;
      }
    }
    try {
      const made = await send();
      this.unknown.delete(id);
      return made;
    } catch (failure) {
      if (refusedByService(failure)) this.unknown.delete(id);
      else this.unknown.set(id, { mark, failedAt: pageClock() });
      throw failure;
    }
  }

  private async markNow(): Promise<Mark> {
    const list = this.list;
    return 'readAll' in list
      ? { seen: await idsBefore(list) }
      : { newest: await markBefore(list.read, list.markOf) };
  }

  private look(earlier: Unknown, matches: (item: T) => boolean): Promise<LookupOutcome<T>> {
    const { list } = this;
    const { mark, failedAt } = earlier;
    if ('readAll' in list) {
      // A list is marked one way only, so its mark is a set of ids.
      const seen = 'seen' in mark ? mark.seen : new Set<string>();
      return lookAmongUnseen({ seen, failedAt }, { ...list, matches });
    }
    const newest = 'newest' in mark ? mark.newest : null;
    return lookBeforeSending({ mark: newest, failedAt }, { ...list, matches });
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
