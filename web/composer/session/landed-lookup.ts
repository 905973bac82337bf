// Whether an attempt whose answer was lost landed after all: its nonce where the message would be.
import type { OutboxItem } from '../drafts/composer-records';
import { findLanded as findInList } from '../../service/write-outcome';

// Pages of a thread read at most when looking for a reply that may have landed.
const THREAD_LOOKUP_PAGES = 100;
// Pages of a conversation read at most, newest first: a message may land below many newer ones.
const CONVERSATION_LOOKUP_PAGES = 20;

interface LookupMessage {
  readonly id?: string;
  readonly seq?: string;
  readonly clientNonce?: string | null;
}

interface LookupPage {
  readonly items: readonly LookupMessage[];
}

interface ConversationLookupPage extends LookupPage {
  readonly hasMore?: boolean;
  readonly nextBeforeSeq?: string | null;
}

interface ThreadLookupPage extends LookupPage {
  readonly hasMore: boolean;
  readonly latestSeq: string | null;
}

/** The reads the look-up makes: a conversation page before a sequence, a thread page after one. */
export interface LandedLookupReads {
  listMessages(conversationId: string, beforeSeq?: string | null): Promise<ConversationLookupPage>;
  getMessageThread(rootId: string, afterSeq: string | null): Promise<ThreadLookupPage>;
}

export async function findLanded(item: OutboxItem, reads: LandedLookupReads): Promise<boolean> {
  const carries = (page: LookupPage) =>
    page.items.some((message) => message.clientNonce === item.clientNonce);
  if (!item.threadRootId) {
    // The nonce is the attempt's own, so any page may prove it landed; none found within the
    // pages read is not found, and the draft keeps the nonce for a send of the same content.
    const look = await findInList({
      read: async (beforeSeq) => {
        const page = await reads.listMessages(item.conversationId, beforeSeq);
        return { items: page.items, next: page.hasMore ? (page.nextBeforeSeq ?? null) : null };
      },
      mark: null,
      markOf: (message) => ({ id: message.id ?? '', at: message.seq ?? '0' }),
      matches: (message) => message.clientNonce === item.clientNonce,
      maxPages: CONVERSATION_LOOKUP_PAGES,
    });
    return look.kind === 'landed';
  }
  // A thread is paged oldest first: a reply just sent is on its last page.
  let after: string | null = null;
  for (let read = 0; read < THREAD_LOOKUP_PAGES; read += 1) {
    const page = await reads.getMessageThread(item.threadRootId, after);
    if (carries(page)) return true;
    if (!page.hasMore || page.latestSeq === null || page.latestSeq === after) return false;
    after = page.latestSeq;
  }
  return false;
}
