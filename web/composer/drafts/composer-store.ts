// Drafts and the outbox of one account. In the shell they live in that account's own
// "composer.json", so another account signed in on the same device never sees, restores or sends
// them; in a plain browser the store file lives in memory for the page's life.
import type { z } from 'zod';
import { loadStore, type KeyValueStore } from '../../service/native/store';
import {
  DraftSchema,
  OutboxItemSchema,
  outboxScope,
  type Draft,
  type OutboxItem,
} from './composer-records';
import { ScopeChain } from './scope-chain';

export const COMPOSER_STORE_FILE = 'composer.json';
const DRAFT_PREFIX = 'draft:';
const OUTBOX_PREFIX = 'outbox:';

export type DraftListener = (scope: string, draft: Draft | null) => void;

/** Where an account's composer file lives inside the data directory. */
export function composerStorePath(accountId: string): string {
  return `accounts/${encodeURIComponent(accountId)}/${COMPOSER_STORE_FILE}`;
}

function parsed<T>(schema: z.ZodType<T>, value: unknown): T | null {
  const result = schema.safeParse(value);
  return result.success ? result.data : null;
}

type StoreLoader = (path: string) => Promise<KeyValueStore>;

const loadComposerFile: StoreLoader = (path) => loadStore(path, { autoSave: true, defaults: {} });

export class ComposerStore {
  private readonly chain = new ScopeChain();
  private readonly listeners = new Set<DraftListener>();
  private loading: Promise<KeyValueStore> | null = null;

  constructor(
    readonly accountId: string,
    private readonly load: StoreLoader = loadComposerFile,
  ) {}

  loadDraft(scope: string): Promise<Draft | null> {
    return this.chain.run(scope, async () => {
      return parsed(DraftSchema, await (await this.file()).get(DRAFT_PREFIX + scope));
    });
  }

  saveDraft(scope: string, draft: Draft): Promise<Draft> {
    return this.chain.run(scope, async () => {
      const stored = DraftSchema.parse(draft);
      await (await this.file()).set(DRAFT_PREFIX + scope, stored);
      this.report(scope, stored);
      return stored;
    });
  }

  deleteDraft(scope: string): Promise<void> {
    return this.chain.run(scope, () => this.removeDraft(scope));
  }

  loadOutboxItem(scope: string): Promise<OutboxItem | null> {
    return this.chain.run(scope, async () => {
      return parsed(OutboxItemSchema, await (await this.file()).get(OUTBOX_PREFIX + scope));
    });
  }

  saveOutboxItem(item: OutboxItem): Promise<OutboxItem> {
    const scope = outboxScope(item);
    return this.chain.run(scope, async () => {
      const stored = OutboxItemSchema.parse(item);
      const file = await this.file();
      await file.set(OUTBOX_PREFIX + scope, stored);
      // The item must be on disk before its POST leaves: a crash after the POST would
      // otherwise lose the nonce, and a resend could duplicate the message.
      await file.save();
      return stored;
    });
  }

  deleteOutboxItem(scope: string): Promise<void> {
    return this.chain.run(scope, () => this.removeOutboxItem(scope));
  }

  /**
   * Clears the scope's draft and outbox item once the service took the send, but only while the
   * stored item is still the one sent: a newer send (another nonce) keeps its item and draft.
   */
  completeOutboxItem(item: OutboxItem): Promise<boolean> {
    const scope = outboxScope(item);
    return this.chain.run(scope, async () => {
      const stored = parsed(OutboxItemSchema, await (await this.file()).get(OUTBOX_PREFIX + scope));
      if (stored === null || stored.clientNonce !== item.clientNonce) return false;
      await this.removeDraft(scope);
      await this.removeOutboxItem(scope);
      return true;
    });
  }

  /** Every valid draft of the account, thread scopes included; damaged entries are skipped. */
  async listDrafts(): Promise<[string, Draft][]> {
    const listed: [string, Draft][] = [];
    for (const [key, value] of await (await this.file()).entries()) {
      if (!key.startsWith(DRAFT_PREFIX)) continue;
      const draft = parsed(DraftSchema, value);
      if (draft !== null) listed.push([key.slice(DRAFT_PREFIX.length), draft]);
    }
    return listed;
  }

  subscribeDrafts(listener: DraftListener): () => void {
    // A wrapper, so one function subscribed twice is two subscriptions.
    const entry: DraftListener = (scope, draft) => {
      listener(scope, draft);
    };
    this.listeners.add(entry);
    return () => {
      this.listeners.delete(entry);
    };
  }

  private async removeDraft(scope: string): Promise<void> {
    await (await this.file()).delete(DRAFT_PREFIX + scope);
    this.report(scope, null);
  }

  private async removeOutboxItem(scope: string): Promise<void> {
    await (await this.file()).delete(OUTBOX_PREFIX + scope);
  }

  private report(scope: string, draft: Draft | null): void {
    for (const listener of [...this.listeners]) listener(scope, draft);
  }

  /** The account's file, loaded once; a failed load is tried again by the next operation. */
  private file(): Promise<KeyValueStore> {
    if (this.loading === null) {
      const loading = this.load(composerStorePath(this.accountId));
      this.loading = loading;
      loading.catch(() => {
        if (this.loading === loading) this.loading = null;
      });
    }
    return this.loading;
  }
}

const stores = new Map<string, ComposerStore>();

/** The composer store of the signed-in account `accountId`, one per window and account. */
export function composerStoreFor(accountId: string): ComposerStore {
  let store = stores.get(accountId);
  if (store === undefined) {
    store = new ComposerStore(accountId);
    stores.set(accountId, store);
  }
  return store;
}
