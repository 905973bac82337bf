// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';

import {
  LATE_WRITE_SETTLE_MS,
  findLanded,
  idsBefore,
  lookAmongUnseen,
  lookBeforeSending,
  markBefore,
  newestMark,
  type LookupReader,
  type ServiceMark,
} from './write-outcome';

interface Item {
  readonly id: string;
  readonly createdAt: string;
  readonly body: string;
  readonly mine: boolean;
}

const markOf = (item: Item): ServiceMark => ({ id: item.id, at: item.createdAt });
const at = (minute: number) => new Date(Date.UTC(2026, 11, 17, 12, minute)).toISOString();
const item = (n: number, body = `b${String(n)}`, mine = false): Item => ({
  id: `i${String(n)}`,
  createdAt: at(n),
  body,
  mine,
});

/** A list newest first, `size` to a page, read through numeric cursors. */
function reader(items: readonly Item[], size = 2) {
  const newest = [...items].sort((a, b) => b.createdAt.localeCompare(a.createdAt));
  const read = vi.fn<LookupReader<Item>>((cursor) => {
    const from = cursor === null ? 0 : Number(cursor);
    const end = from + size;
    return Promise.resolve({
      items: newest.slice(from, end),
      next: end < newest.length ? String(end) : null,
    });
  });
  return read;
}

const mineSaying = (body: string) => (candidate: Item) => candidate.mine && candidate.body === body;

describe('findLanded', () => {
  it.each([
    // The same text written before the attempt is not the attempt's.
    ['an older twin only', 'absent', 1, [item(1, 'Salom', true), item(2)]],
    [
      'one made after the mark',
      'landed',
      1,
      [item(1, 'Salom', true), item(2), item(3, 'Salom', true)],
    ],
    // Many items landed after the attempt: the look reads on until it is past the mark.
    [
      'one below a page of newer items',
      'landed',
      3,
      [item(2), item(3, 'Salom', true), item(4), item(5), item(6), item(7), item(8)],
    ],
    ['another author only', 'absent', 2, [item(2), item(3, 'Salom'), item(4)]],
  ])('%s: %s after %d pages', async (_name, kind, pages, items) => {
    const read = reader(items);
    const outcome = await findLanded({
      read,
      mark: markOf(item(2)),
      markOf,
      matches: mineSaying('Salom'),
    });
    expect(outcome.kind).toBe(kind);
    expect(read).toHaveBeenCalledTimes(pages);
  });

  it('reads a list that was empty to its end', async () => {
    const read = reader([item(1), item(2), item(3), item(4, 'Salom', true), item(5)]);
    const outcome = await findLanded({ read, mark: null, markOf, matches: mineSaying('Salom') });
    expect(outcome).toEqual({ kind: 'landed', item: item(4, 'Salom', true) });
  });

  it('stops at an older item when the mark itself was deleted', async () => {
    const read = reader([item(1, 'Salom', true), item(3), item(4)], 1);
    const outcome = await findLanded({
      read,
      mark: markOf(item(2)),
      markOf,
      matches: mineSaying('Salom'),
    });
    expect(outcome.kind).toBe('absent');
    expect(read).toHaveBeenCalledTimes(3);
  });

  it('is unsure when the pages run out before the mark', async () => {
    const read = reader([item(1), item(2), item(3), item(4), item(5)], 1);
    const outcome = await findLanded({
      read,
      mark: markOf(item(1)),
      markOf,
      matches: mineSaying('Salom'),
      maxPages: 2,
    });
    expect(outcome.kind).toBe('unsure');
  });

  it('orders sequences as numbers, not texts', async () => {
    const bySeq = (seq: string, body: string) => ({ id: `m${seq}`, seq, body });
    const read = vi.fn(() =>
      Promise.resolve({ items: [bySeq('9', 'x'), bySeq('10', 'Salom')], next: '8' }),
    );
    const outcome = await findLanded({
      read,
      mark: { id: 'm9', at: '9' },
      markOf: (message) => ({ id: message.id, at: message.seq }),
      matches: (message) => message.body === 'Salom',
    });
    expect(outcome.kind).toBe('landed');
    expect(read).toHaveBeenCalledTimes(1);
  });
});

describe('the mark before a first attempt', () => {
  it('is the newest item, whatever the order on the page', async () => {
    expect(newestMark([item(3), item(5), item(4)], markOf)).toEqual(markOf(item(5)));
    expect(await markBefore(reader([]), markOf)).toBeNull();
  });
});

describe('lookBeforeSending', () => {
  const failedAt = 1_000_000;
  const lookup = (items: readonly Item[]) => ({
    read: reader(items),
    markOf,
    matches: mineSaying('Salom'),
  });

  it.each([
    // One look right after a time-out cannot rule out a write the service finishes late.
    ['at once', 'unsure', 0],
    ['just before the settle time', 'unsure', LATE_WRITE_SETTLE_MS - 1],
    ['after the settle time', 'absent', LATE_WRITE_SETTLE_MS],
    ['with the clock set back since', 'unsure', -5 * 60_000],
  ])('an empty look %s is %s', async (_name, kind, later) => {
    const outcome = await lookBeforeSending(
      { mark: markOf(item(1)), failedAt },
      lookup([item(1)]),
      () => failedAt + later,
    );
    expect(outcome.kind).toBe(kind);
  });

  it('finds one that landed at once', async () => {
    const outcome = await lookBeforeSending(
      { mark: markOf(item(1)), failedAt },
      lookup([item(1), item(2, 'Salom', true)]),
      () => failedAt,
    );
    expect(outcome).toEqual({ kind: 'landed', item: item(2, 'Salom', true) });
  });
});

describe('lookAmongUnseen', () => {
  const failedAt = 1_000_000;
  const list = (items: readonly Item[]) => ({
    readAll: () => Promise.resolve(items),
    idOf: (one: Item) => one.id,
    matches: mineSaying('Salom'),
  });

  it('takes only an item whose id was not seen before the first attempt', async () => {
    const seen = await idsBefore(list([item(1, 'Salom', true)]));
    const landed = item(2, 'Salom', true);
    expect(
      await lookAmongUnseen(
        { seen, failedAt },
        list([landed, item(1, 'Salom', true)]),
        () => failedAt,
      ),
    ).toEqual({ kind: 'landed', item: landed });
  });

  it.each([
    ['at once', 'unsure', 0],
    ['after the settle time', 'absent', LATE_WRITE_SETTLE_MS],
  ])('an empty look %s is %s', async (_name, kind, later) => {
    const seen = new Set(['i1']);
    const outcome = await lookAmongUnseen(
      { seen, failedAt },
      list([item(1, 'Salom', true)]),
      () => failedAt + later,
    );
    expect(outcome.kind).toBe(kind);
  });
});
