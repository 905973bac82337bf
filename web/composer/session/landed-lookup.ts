// Whether an attempt whose answer was lost landed after all: its nonce where the message would be.
import type { OutboxItem } from '../drafts/composer-records';

// Pages of a thread read at most when looking for a reply that may have landed.
const THREAD_LOOKUP_PAGES = 100;

interface LookupPage {
  readonly items: readonly { readonly clientNonce?: string | null }[];
}

interface ThreadLookupPage extends LookupPage {
  readonly hasMore: boolean;
  readonly latestSeq: string | null;
}

/** The reads the look-up makes: the conversation's newest page, a thread page after a sequence. */
export interface LandedLookupReads {
  listMessages(conversationId: string): Promise<LookupPage>;
  getMessageThread(rootId: string, afterSeq: string | null): Promise<ThreadLookupPage>;
}

export async function findLanded(item: OutboxItem, reads: LandedLookupReads): Promise<boolean> {
  const carries = (page: LookupPage) =>
    page.items.some((message) => message.clientNonce === item.clientNonce);
  if (!item.threadRootId) return carries(await reads.listMessages(item.conversationId));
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
