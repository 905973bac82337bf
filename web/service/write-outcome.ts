// The one rule for a write whose answer never came. A lost connection, a time-out, a 5xx or a
// success the client could not read may each hide a write the service carried out; only a 4xx
// says it did not. So until a definite answer, a retry of the same content goes out under the
// same key and keeps what its attempt uploaded, and a delete answered "not found" is done.

import { ApiError } from './api-error';
import { randomUuid } from './installation';
import type { Page } from './types/page';

const NOT_FOUND = 404;
const GONE = 410;

/** Whether the service surely did not carry the write out: it answered with a 4xx. */
export function refusedByService(failure: unknown): boolean {
  return failure instanceof ApiError && failure.status >= 400 && failure.status < 500;
}

/** Whether a write that failed with `failure` may still have been carried out. */
export function outcomeUnknown(failure: unknown): boolean {
  return !refusedByService(failure);
}

/** Whether a delete's failure says the thing is not there: an earlier attempt removed it. */
export function alreadyGone(failure: unknown): boolean {
  return failure instanceof ApiError && (failure.status === NOT_FOUND || failure.status === GONE);
}

/** Runs a delete; one answered "not found" is done, since an attempt whose answer was lost did it. */
export async function settleDelete(remove: () => Promise<unknown>): Promise<void>;
/** As above, for a delete whose answer is read: one answered "not found" gives `gone`. */
export async function settleDelete<T>(remove: () => Promise<T>, gone: T): Promise<T>;
export async function settleDelete<T>(remove: () => Promise<T>, gone?: T): Promise<T | undefined> {
  try {
    return await remove();
  } catch (failure) {
    if (!alreadyGone(failure)) throw failure;
    return gone;
  }
}

/**
 * The idempotency keys of one sender. A key belongs to the one content it was first sent with, and
 * that content keeps it until something is made: a retry of it, even after other content was tried
 * in between, gets back what an unanswered attempt may have made rather than a second one; other
 * content gets a key of its own, since the service would answer it with the earlier result.
 */
export class AttemptKeys {
  // Each content sent, as JSON, with its key.
  private readonly sent = new Map<string, string>();
  // By family (one caller's order, say), the key of an attempt whose outcome is not known.
  private readonly unknown = new Map<string, string>();

  constructor(private readonly newKey: () => string = randomUuid) {}

  /**
   * The key to send this content under. After an unknown outcome in its family, even corrected
   * content goes under that attempt's key: the service makes it or answers with what it made.
   */
  sendingKey(content: unknown, family = ''): string {
    const own = this.for(content);
    return this.unknown.get(family) ?? own;
  }

  /** Whether `key` is the one this content was first sent with. */
  owns(content: unknown, key: string): boolean {
    return this.sent.get(JSON.stringify(content)) === key;
  }

  /** An attempt under `key` got no answer that says whether it made anything. */
  unsettle(key: string, family = ''): void {
    this.unknown.set(family, key);
  }

  /** The service answered for the family: nothing in it is left unknown. */
  settle(family = ''): void {
    this.unknown.delete(family);
  }

  /** The key to send with this content. */
  for(content: unknown): string {
    const id = JSON.stringify(content);
    let key = this.sent.get(id);
    if (key === undefined) {
      key = this.newKey();
      this.sent.set(id, key);
    }
    return key;
  }

  /** Something was made: the next content starts anew. */
  // An unknown attempt of another family stays: what it made is still not known.
  renew(): void {
    this.sent.clear();
  }
}

// Where no key is taken, a retry looks first: the one look-up, by the service's own marks.
export {
  LATE_WRITE_SETTLE_MS,
  findLanded,
  idsBefore,
  lookAmongUnseen,
  lookBeforeSending,
  markBefore,
  newestMark,
  pageClock,
  type LandedLookup,
  type LookupOutcome,
  type LookupPage,
  type LookupReader,
  type SeenList,
  type ServiceMark,
  type UnknownAttempt,
  type UnknownAttemptAmongSeen,
} from './landed-lookup';

const CONFLICT = 409;

/** Whether the service refused a change as not possible from where the item now stands. */
export function conflicted(failure: unknown): boolean {
  return failure instanceof ApiError && failure.status === CONFLICT;
}

/** One move of an item from one state to the next, as `settleTransition` runs it. */
export interface Transition<T> {
  /** Names the item and the move, e.g. "taxi trip-1 cancel"; the same move keeps the same name. */
  readonly name: string;
  readonly send: () => Promise<T>;
  /** Reads the item as the service holds it now; null when it cannot be found. */
  readonly read: () => Promise<T | null>;
  /** Whether the item stands where the move would have put it. */
  readonly arrived: (item: T) => boolean;
}

// The moves whose last attempt failed without a definite answer, by name, for the page's life.
const unsettledMoves = new Set<string>();

/**
 * Sends a move of an item. Sent again after an unknown outcome, a move the service refuses because
 * the item has moved on (409) was done by the earlier attempt when the item now stands where the
 * move would have put it: that item is the answer.
 */
export async function settleTransition<T>(move: Transition<T>): Promise<T> {
  try {
    const answer = await move.send();
    unsettledMoves.delete(move.name);
    return answer;
  } catch (failure) {
    if (outcomeUnknown(failure)) {
      unsettledMoves.add(move.name);
      throw failure;
    }
    if (!conflicted(failure) || !unsettledMoves.has(move.name)) throw failure;
    const current = await move.read().catch(() => null);
    if (current === null || !move.arrived(current)) throw failure;
    unsettledMoves.delete(move.name);
    return current;
  }
}

/** Reads a paged list page by page until an item passes `matches`; null when none does. */
export async function findOnPages<T>(
  readPage: (cursor: string | null) => Promise<Page<T>>,
  matches: (item: T) => boolean,
): Promise<T | null> {
  let cursor: string | null = null;
  for (;;) {
    const page = await readPage(cursor);
    const found = page.items.find(matches);
    if (found !== undefined) return found;
    if (!page.hasMore || page.nextCursor === null || page.nextCursor === cursor) return null;
    cursor = page.nextCursor;
  }
}
