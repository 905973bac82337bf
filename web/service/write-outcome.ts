// The one rule for a write whose answer never came. A lost connection, a time-out, a 5xx or a
// success the client could not read may each hide a write the service carried out; only a 4xx
// says it did not. So until a definite answer, a retry of the same content goes out under the
// same key and keeps what its attempt uploaded, and a delete answered "not found" is done.

import { ApiError } from './api-error';
import { randomUuid } from './installation';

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

  constructor(private readonly newKey: () => string = randomUuid) {}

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
  renew(): void {
    this.sent.clear();
  }
}

// Where no key is taken, a retry looks first: the one look-up, by the service's own marks.
export {
  LATE_WRITE_SETTLE_MS,
  findLanded,
  lookBeforeSending,
  markBefore,
  newestMark,
  type LandedLookup,
  type LookupOutcome,
  type LookupPage,
  type LookupReader,
  type ServiceMark,
  type UnknownAttempt,
} from './landed-lookup';
