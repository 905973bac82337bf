// Test support: a composer session over a memory store, fake service calls and the test's fake
// clock, with the scope's outbox shared by every composer opened in the same world.
import { expect, vi } from 'vitest';
import { normalizeMessageBody } from '../../conversation';
import type { OutgoingMessage } from '../../service/endpoints/messages';
import { createMemoryStore } from '../../service/native/store';
import { composerScope, type OutboxItem } from '../drafts/composer-records';
import { ComposerStore } from '../drafts/composer-store';
import { ComposerSession } from './composer-session';
import { ScopeOutbox, type ScopeOutboxPorts } from './scope-outbox';

export const NOW = '2026-12-15T07:00:00.000Z';
export const NONCES = [
  '0f8fad5b-d9cb-469f-a165-70867728950e',
  '7c9e6679-7425-40de-944b-e07fc1f90ae7',
  '16fd2706-8baf-433b-82eb-8c7fada847da',
];
export const CONVERSATION = 'c-oila';

type Answer<T> = { resolve: (value: T) => void; reject: (failure: unknown) => void };

/** A service call that answers when the test says so. */
export function held<T>(): { promise: Promise<T>; answer: Answer<T> } {
  let answer: Answer<T> = { resolve: () => undefined, reject: () => undefined };
  const promise = new Promise<T>((resolve, reject) => {
    answer = { resolve, reject };
  });
  return { promise, answer };
}

/** Lets every promise chain that needs no timer run until `condition` holds. */
export async function until(condition: () => boolean): Promise<void> {
  for (let turn = 0; turn < 1000 && !condition(); turn += 1) await Promise.resolve();
  expect(condition()).toBe(true);
}

export async function settle(): Promise<void> {
  for (let turn = 0; turn < 200; turn += 1) await Promise.resolve();
}

export function world(threadRootId: string | null = null) {
  const scope = composerScope(CONVERSATION, threadRootId);
  const store = new ComposerStore('u1', (path) => Promise.resolve(createMemoryStore(path)));
  const refreshed: OutboxItem[] = [];
  const ports = {
    store,
    sendMessage: vi.fn<ScopeOutboxPorts['sendMessage']>(() => Promise.resolve({})),
    listMessages: vi.fn<ScopeOutboxPorts['listMessages']>(() => Promise.resolve({ items: [] })),
    getMessageThread: vi.fn<ScopeOutboxPorts['getMessageThread']>(() =>
      Promise.resolve({ items: [], hasMore: false, latestSeq: null }),
    ),
    refreshAfterSend: (item: OutboxItem) => {
      refreshed.push(item);
    },
  };
  const outbox = new ScopeOutbox(scope, ports);
  const typing: string[] = [];
  const warnings: string[] = [];
  let nonces = 0;
  let focusInside = false;

  /** A composer of the scope, attached, by default once its restore has finished. */
  async function open(replyToId: string | null = null, waitForRestore = true) {
    const session = new ComposerSession(
      {
        store,
        outbox,
        normalize: normalizeMessageBody,
        sendTyping: (conversationId) => {
          typing.push(conversationId);
          return Promise.resolve({ ok: true });
        },
        newNonce: () => NONCES[nonces++] ?? 'no more nonces',
        now: () => Date.now(),
        focusInside: () => focusInside,
        warn: (text) => {
          warnings.push(text);
        },
      },
      { conversationId: CONVERSATION, threadRootId, scope },
      replyToId,
    );
    const dropped = vi.fn();
    session.setReplyDropHandler(dropped);
    session.attach();
    if (waitForRestore) {
      await until(() => session.getSnapshot().ready || session.getSnapshot().storageError !== null);
    }
    return { session, dropped, state: () => session.getSnapshot() };
  }

  return {
    scope,
    store,
    ports,
    outbox,
    /** The messages posted so far. */
    posted: (): OutgoingMessage[] => ports.sendMessage.mock.calls.map(([, message]) => message),
    refreshed,
    typing,
    warnings,
    open,
    focus(inside: boolean) {
      focusInside = inside;
    },
    item(change: Partial<OutboxItem> = {}): OutboxItem {
      return {
        clientNonce: NONCES[2] ?? '',
        conversationId: CONVERSATION,
        scopeKey: scope,
        threadRootId,
        body: 'Yuborilmagan xabar',
        format: null,
        replyToId: null,
        createdAt: NOW,
        media: [],
        ...change,
      };
    },
  };
}

export type World = ReturnType<typeof world>;

/** The scope as a killed program left it: the item written, its answer never read. */
export async function leftUnsent(w: World, item: OutboxItem = w.item()): Promise<OutboxItem> {
  await w.store.saveDraft(w.scope, {
    body: item.body,
    format: null,
    replyToId: item.replyToId,
    updatedAt: NOW,
    media: [],
  });
  await w.store.saveOutboxItem(item);
  return item;
}
