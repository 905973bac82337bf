// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { OutboxItem } from '../drafts/composer-records';
import { findLanded, type LandedLookupReads } from './landed-lookup';

const NONCE = '0b0e5b2a-6f0e-4c1f-9d55-2a7c3e9f1b10';

const item = (threadRootId: string | null = null) =>
  ({ clientNonce: NONCE, conversationId: 'c1', threadRootId }) as OutboxItem;

/** The conversation, newest first in pages of 50 read before a sequence: `newer` above the send. */
function conversation(newer: number, landed: boolean): LandedLookupReads['listMessages'] {
  const all = [
    ...Array.from({ length: newer }, (_, n) => ({
      id: `m${String(1000 - n)}`,
      seq: String(1000 - n),
      clientNonce: null,
    })),
    ...(landed ? [{ id: 'm-sent', seq: String(1000 - newer), clientNonce: NONCE }] : []),
    ...Array.from({ length: 120 }, (_, n) => ({
      id: `m${String(500 - n)}`,
      seq: String(500 - n),
      clientNonce: null,
    })),
  ];
  return vi.fn((_conversationId: string, beforeSeq?: string | null) => {
    const from = beforeSeq
      ? all.findIndex((message) => BigInt(message.seq) < BigInt(beforeSeq))
      : 0;
    const items = all.slice(from, from + 50);
    const hasMore = from + 50 < all.length;
    return Promise.resolve({
      items: [...items].reverse(),
      hasMore,
      nextBeforeSeq: hasMore ? (items.at(-1)?.seq ?? null) : null,
    });
  });
}

describe('the look-up behind "Tahrirlash"', () => {
  it.each([
    ['on the newest page', 3, true, true],
    // Many messages came after the send landed: its page is not the newest.
    ['below 60 newer messages', 60, true, true],
    ['nowhere', 60, false, false],
  ])('finds a message landed %s: %s', async (_name, newer, landed, found) => {
    const reads: LandedLookupReads = {
      listMessages: conversation(newer, landed),
      getMessageThread: vi.fn(),
    };
    expect(await findLanded(item(), reads)).toBe(found);
  });
});
