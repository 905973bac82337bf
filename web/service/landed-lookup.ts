// Looking before sending again, for a write the service takes no key for. Whether an attempt whose
// outcome is not known landed is read from the list the item would join, placed by marks the
// service gave (its ids and its times or sequences), never by the client's clock, which may be
// minutes off. A write the service finishes late is not there yet when its time-out is reported,
// so an empty look soon after an unknown outcome proves nothing.

import { REQUEST_TIME_LIMIT_MS } from './time-limit';

/**
 * Where an item stands in its list, by the service's own marks: its id and its creation time (ISO)
 * or sequence (a decimal text).
 */
export interface ServiceMark {
  readonly id: string;
  readonly at: string;
}

/** One page of a list read newest first; `next` reads the older page, null when none is left. */
export interface LookupPage<T> {
  readonly items: readonly T[];
  readonly next: string | null;
}

/** Reads the page at `cursor` (null: the newest page) of the list the item joins. */
export type LookupReader<T> = (cursor: string | null) => Promise<LookupPage<T>>;

export interface LandedLookup<T> {
  readonly read: LookupReader<T>;
  /** The newest item of the list before the first attempt; null when the list was empty. */
  readonly mark: ServiceMark | null;
  /** The item's place in its list. */
  readonly markOf: (item: T) => ServiceMark;
  /** Whether the item is what the attempt would have made. */
  readonly matches: (item: T) => boolean;
  /** Pages read at most before the look gives up, unsure. */
  readonly maxPages?: number;
}

/** What a look found: the item that landed, its absence, or no proof either way. */
export type LookupOutcome<T> =
  | { readonly kind: 'landed'; readonly item: T }
  | { readonly kind: 'absent' }
  | { readonly kind: 'unsure' };

const DEFAULT_MAX_PAGES = 20;

/**
 * How long after an unknown outcome an empty look is taken as proof: a request given up on at its
 * time limit may still be carried out for as long again.
 */
export const LATE_WRITE_SETTLE_MS = REQUEST_TIME_LIMIT_MS;

const SEQUENCE = /^\d+$/;

/** Whether `a` stands before `b`, as sequences when both are, else as the service's times. */
function standsBefore(a: string, b: string): boolean {
  if (SEQUENCE.test(a) && SEQUENCE.test(b)) return BigInt(a) < BigInt(b);
  return Date.parse(a) < Date.parse(b);
}

/** Whether `item` is the mark or older than it: nothing made by the attempt. */
function reachesMark(place: ServiceMark, mark: ServiceMark): boolean {
  return place.id === mark.id || standsBefore(place.at, mark.at);
}

/** The mark to keep before a first attempt: the list's newest item, read now. */
export async function markBefore<T>(
  read: LookupReader<T>,
  markOf: (item: T) => ServiceMark,
): Promise<ServiceMark | null> {
  return newestMark((await read(null)).items, markOf);
}

/** The newest of `items` as a mark (whatever their order on the page); null when there are none. */
export function newestMark<T>(
  items: readonly T[],
  markOf: (item: T) => ServiceMark,
): ServiceMark | null {
  let newest: ServiceMark | null = null;
  for (const item of items) {
    const place = markOf(item);
    if (newest === null || standsBefore(newest.at, place.at)) newest = place;
  }
  return newest;
}

/**
 * Reads the list newest first for an item the attempt made: one newer than the mark that matches.
 * Pages are read until one reaches the mark; a list read to its end without reaching a mark it had
 * proves absence too (the mark was deleted), but pages run out first leave it unsure.
 */
export async function findLanded<T>(lookup: LandedLookup<T>): Promise<LookupOutcome<T>> {
  const { read, mark, markOf, matches } = lookup;
  const maxPages = lookup.maxPages ?? DEFAULT_MAX_PAGES;
  let cursor: string | null = null;
  for (let page = 0; page < maxPages; page += 1) {
    const { items, next } = await read(cursor);
    let reached = false;
    for (const item of items) {
      if (mark !== null && reachesMark(markOf(item), mark)) {
        reached = true;
      } else if (matches(item)) {
        return { kind: 'landed', item };
      }
    }
    if (reached || next === null || next === cursor) return { kind: 'absent' };
    cursor = next;
  }
  return { kind: 'unsure' };
}

/**
 * This page's steady clock (ms since the page began): for a span whose two ends are both read in
 * this page's life, which a wall clock set back or forward would make wrong. Never stored across
 * a reload nor compared with the service's times.
 */
export function pageClock(): number {
  return performance.now();
}

/** An attempt whose outcome is not known. */
export interface UnknownAttempt {
  /** The list's newest item before the first attempt. */
  readonly mark: ServiceMark | null;
  /** When its failure was seen, by `pageClock` (only to tell how long ago). */
  readonly failedAt: number;
}

/**
 * The look before sending `attempt`'s content again. Landed: make nothing, show the item. Absent:
 * send. Unsure (pages ran out, or the look came too soon after the failure to rule out a late
 * write): keep the attempt unknown, send nothing, and say so.
 */
export async function lookBeforeSending<T>(
  attempt: UnknownAttempt,
  lookup: Omit<LandedLookup<T>, 'mark'>,
  now: () => number = pageClock,
): Promise<LookupOutcome<T>> {
  return settled(await findLanded({ ...lookup, mark: attempt.mark }), attempt.failedAt, now);
}

/** An absence counts only once a late write would have landed. */
function settled<T>(
  outcome: LookupOutcome<T>,
  failedAt: number,
  now: () => number,
): LookupOutcome<T> {
  if (outcome.kind !== 'absent') return outcome;
  const since = now() - failedAt;
  // A negative span (a clock that went back) tells nothing of how long it was.
  return since >= LATE_WRITE_SETTLE_MS ? outcome : { kind: 'unsure' };
}

/**
 * A list whose items carry no time or sequence (a business's services and staff, the dispatcher's
 * places), read whole: its mark is the set of ids it held before the first attempt.
 */
export interface SeenList<T> {
  readonly readAll: () => Promise<readonly T[]>;
  readonly idOf: (item: T) => string;
}

/** The ids `list` holds now: the mark to keep before a first attempt. */
export async function idsBefore<T>(list: SeenList<T>): Promise<ReadonlySet<string>> {
  return new Set((await list.readAll()).map(list.idOf));
}

/** An attempt on a list marked by the ids seen before it, whose outcome is not known. */
export interface UnknownAttemptAmongSeen {
  readonly seen: ReadonlySet<string>;
  /** By `pageClock`. */
  readonly failedAt: number;
}

/** As lookBeforeSending, for a list marked by the ids seen before the first attempt. */
export async function lookAmongUnseen<T>(
  attempt: UnknownAttemptAmongSeen,
  lookup: SeenList<T> & { readonly matches: (item: T) => boolean },
  now: () => number = pageClock,
): Promise<LookupOutcome<T>> {
  const items = await lookup.readAll();
  const item = items.find((one) => !attempt.seen.has(lookup.idOf(one)) && lookup.matches(one));
  return settled(
    item === undefined ? { kind: 'absent' } : { kind: 'landed', item },
    attempt.failedAt,
    now,
  );
}
