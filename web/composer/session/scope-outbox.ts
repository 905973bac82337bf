// The one message of a composer scope being sent. A send is first written to the outbox with its
// client nonce and only then posted, so a failed or interrupted send repeats with the same nonce
// and never makes a second message. Every composer of the scope in this window shares it, and it
// outlives them: a send goes on after its composer is gone, and the next composer of the scope
// sees it still running.
import { SnapshotStore } from '../../kit/snapshot-store';
import type { OutgoingMessage } from '../../service/endpoints/messages';
import { shouldRetryQuery } from '../../service/query-client';
import { withTimeLimit } from '../../service/time-limit';
import type { Draft, OutboxItem } from '../drafts/composer-records';
import type { ComposerStore } from '../drafts/composer-store';
import { SEND_WRITE_FAILED_TEXT } from './composer-rules';
import { findLanded, type LandedLookupReads } from './landed-lookup';

// "Tahrirlash" is a local step: it waits this long at most for the look-up before taking the text
// back anyway, with the message's nonce.
export const LANDED_LOOKUP_WAIT_MS = 5000;
/** The wait before the first repeat of a failed outbox read; it doubles for the next. */
export const OUTBOX_READ_RETRY_MS = 1000;

export type OutboxStore = Pick<
  ComposerStore,
  'loadOutboxItem' | 'saveDraft' | 'saveOutboxItem' | 'deleteOutboxItem' | 'completeOutboxItem'
>;

export interface ScopeOutboxPorts extends LandedLookupReads {
  readonly store: OutboxStore;
  sendMessage(conversationId: string, message: OutgoingMessage): Promise<unknown>;
  /** After a completed send: the lists that show the message are read again. */
  refreshAfterSend(item: OutboxItem): void;
}

export interface OutboxState {
  /** The stored item as last read or written; null when none. */
  readonly item: OutboxItem | null;
  /** 'pending' until the first read has answered; 'error' while the last read failed. */
  readonly read: 'pending' | 'success' | 'error';
  readonly sending: boolean;
  /** The last attempt's failure, while that attempt was the stored item's and none runs. */
  readonly failure: { readonly error: unknown } | null;
}

/** How one send ended, for the composer that started it. */
export type SendOutcome = 'completed' | 'sent' | 'local-write-failed' | 'failed';
/** How "Tahrirlash" ended: the attempt had landed, its text came back, or it could not be done. */
export type TakeBackOutcome = 'landed' | 'taken' | 'failed';

/** Called after a completed send cleared the store, before the item leaves the outbox. */
type OnCompleted = () => void;

/** A send refused before anything was posted: the local write failed. */
export class LocalWriteError extends Error {}

/** The draft an item comes back as; it keeps the item's nonce, and its media as sent. */
export function draftOf(item: OutboxItem): Draft {
  return {
    body: item.body,
    format: item.format,
    replyToId: item.replyToId,
    media: item.media,
    updatedAt: item.createdAt,
    clientNonce: item.clientNonce,
    ...(item.media.length > 0 ? { sentMediaIds: item.media.map((asset) => asset.id) } : {}),
  };
}

function outgoing(item: OutboxItem): OutgoingMessage {
  return {
    body: item.body,
    clientNonce: item.clientNonce,
    replyToId: item.replyToId,
    mediaIds: item.media.map((asset) => asset.id),
    format: item.format,
    threadRootId: item.threadRootId ?? null,
  };
}

export class ScopeOutbox {
  private stored: OutboxItem | null = null;
  private read: OutboxState['read'] = 'pending';
  // Whether an item (or its absence) was ever read or written, and whether a read runs.
  private known = false;
  private reading = false;
  private readGeneration = 0;
  private running = 0;
  private lastAttempt: {
    readonly nonce: string;
    readonly failure: OutboxState['failure'];
  } | null = null;
  private readonly store: SnapshotStore<OutboxState>;

  constructor(
    readonly scope: string,
    private readonly ports: ScopeOutboxPorts,
  ) {
    this.store = new SnapshotStore(this.build());
  }

  get state(): OutboxState {
    return this.store.current;
  }

  subscribe(watcher: () => void): () => void {
    return this.store.subscribe(watcher);
  }

  /** Reads the stored item unless it is known or being read. */
  load(): void {
    if (this.known || this.reading) return;
    void this.readStored();
  }

  /** Reads the stored item again (a read under way is dropped). */
  reload(): void {
    void this.readStored();
  }

  /** Writes the draft and the item, posts it and completes it; a resend passes the same item. */
  async send(item: OutboxItem, onCompleted: OnCompleted): Promise<SendOutcome> {
    this.running += 1;
    this.lastAttempt = { nonce: item.clientNonce, failure: null };
    this.changed();
    try {
      try {
        await this.ports.store.saveDraft(this.scope, draftOf(item));
        await this.ports.store.saveOutboxItem(item);
      } catch {
        throw new LocalWriteError(SEND_WRITE_FAILED_TEXT);
      }
      this.put(item);
      await this.ports.sendMessage(item.conversationId, outgoing(item));
      return (await this.finish(item, onCompleted)) ? 'completed' : 'sent';
    } catch (failure) {
      this.lastAttempt = { nonce: item.clientNonce, failure: { error: failure } };
      return failure instanceof LocalWriteError ? 'local-write-failed' : 'failed';
    } finally {
      this.running -= 1;
      this.changed();
    }
  }

  /**
   * Takes the unsent `item` back for editing. Unless the service refused it, the attempt may
   * have landed: then it is done, not repeated. When that cannot be told, the text comes back all
   * the same and keeps the message's nonce, so whatever is sent next cannot make a second copy.
   * A refused attempt stored nothing: its text comes back as a new message. Its media still
   * come back as sent ones: an earlier message it was edited from may hold them.
   */
  async takeBack(
    item: OutboxItem,
    refused: boolean,
    hooks: { readonly onCompleted: OnCompleted; readonly onTaken: () => void },
  ): Promise<TakeBackOutcome> {
    const landed = refused ? false : await this.lookUpLanded(item);
    try {
      if (landed === true) {
        await this.finish(item, hooks.onCompleted);
        return 'landed';
      }
      const taken = draftOf(item);
      await this.ports.store.saveDraft(
        this.scope,
        refused ? { ...taken, clientNonce: undefined } : taken,
      );
      await this.ports.store.deleteOutboxItem(this.scope);
    } catch {
      return 'failed';
    }
    hooks.onTaken();
    this.put(null);
    return 'taken';
  }

  /** Clears a sent item, but only while the store still holds it (not a newer send). */
  private async finish(item: OutboxItem, onCompleted: OnCompleted): Promise<boolean> {
    const completed = await this.ports.store.completeOutboxItem(item);
    if (completed) {
      onCompleted();
      this.put(null);
    }
    this.ports.refreshAfterSend(item);
    return completed;
  }

  /** `findLanded`, or null when the look-up cannot be made in good time (offline, no answer). */
  private lookUpLanded(item: OutboxItem): Promise<boolean | null> {
    return withTimeLimit(LANDED_LOOKUP_WAIT_MS, undefined, () =>
      findLanded(item, this.ports),
    ).catch(() => null);
  }

  /** The item as written by this window; a read still under way would be older. */
  private put(item: OutboxItem | null): void {
    this.readGeneration += 1;
    this.reading = false;
    this.known = true;
    this.stored = item;
    this.read = 'success';
    this.changed();
  }

  /** Reads the stored item, repeating a failed read twice after a growing wait. */
  private async readStored(): Promise<void> {
    this.readGeneration += 1;
    const generation = this.readGeneration;
    this.reading = true;
    // With nothing known yet, the read is pending again rather than failed.
    if (!this.known) this.read = 'pending';
    this.changed();
    const current = () => generation === this.readGeneration;
    for (let failures = 0; ; failures += 1) {
      try {
        const item = await this.ports.store.loadOutboxItem(this.scope);
        if (current()) this.put(item);
        return;
      } catch (failure) {
        if (!current()) return;
        if (!shouldRetryQuery(failures, failure)) {
          this.reading = false;
          this.read = 'error';
          this.changed();
          return;
        }
      }
      await new Promise((resolve) => setTimeout(resolve, OUTBOX_READ_RETRY_MS * 2 ** failures));
      if (!current()) return;
    }
  }

  private build(): OutboxState {
    const item = this.stored;
    const sending = this.running > 0;
    const attempt = this.lastAttempt;
    const shown = item !== null && !sending && attempt?.nonce === item.clientNonce;
    return { item, read: this.read, sending, failure: shown ? attempt.failure : null };
  }

  private changed(): void {
    const next = this.build();
    const previous = this.store.current;
    if (
      next.item === previous.item &&
      next.read === previous.read &&
      next.sending === previous.sending &&
      next.failure === previous.failure
    ) {
      return;
    }
    this.store.set(next);
  }
}
