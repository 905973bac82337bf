import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell, type FakeShell } from '../../service/native/fake-shell.test-support';
import { createMemoryStore, type KeyValueStore } from '../../service/native/store';
import {
  composerScope,
  DRAFT_BODY_MAX,
  OUTBOX_NEEDS_CONTENT,
  type Draft,
  type OutboxItem,
} from './composer-records';
import { ComposerStore, composerStorePath } from './composer-store';

const NOW = '2026-12-13T09:30:00Z';
const NONCE = '6f1c2b9e-4b1a-4c53-9d27-0a8f3e2d7c11';
const OTHER_NONCE = '0d9e8c7b-6a5f-4e3d-8c2b-1a0f9e8d7c6b';
const PHOTO = {
  id: 'm-1',
  kind: 'IMAGE',
  url: 'https://cdn.tavlo.uz/m-1.jpg',
  thumbUrl: null,
  mimeType: 'image/jpeg',
  width: 800,
  height: 600,
  durationMs: null,
  // A field this client does not know is kept: the asset goes back to the service whole.
  focalPoint: { x: 0.4, y: 0.5 },
};

function draft(overrides: Partial<Draft> = {}): Draft {
  return { body: 'Salom', format: null, replyToId: null, updatedAt: NOW, media: [], ...overrides };
}

function outboxItem(overrides: Partial<OutboxItem> = {}): OutboxItem {
  return {
    clientNonce: NONCE,
    conversationId: 'c-oila',
    body: 'Salom',
    format: null,
    replyToId: null,
    createdAt: NOW,
    media: [],
    ...overrides,
  };
}

/** A plain browser's store file, new for each store so no case sees another's records. */
const memoryFile = (path: string) => Promise.resolve(createMemoryStore(path));

/** A store file whose operations settle only when the test lets them. */
class SlowStore implements KeyValueStore {
  readonly path = 'slow';
  readonly data = new Map<string, unknown>();
  readonly writes: string[] = [];
  private readonly pending: (() => void)[] = [];

  private later<T>(work: () => T): Promise<T> {
    return new Promise((resolve) =>
      this.pending.push(() => {
        resolve(work());
      }),
    );
  }

  /** Lets the oldest waiting operation finish. */
  release(): void {
    this.pending.shift()?.();
  }

  get waiting(): number {
    return this.pending.length;
  }

  get(key: string) {
    return this.later(() => this.data.get(key));
  }
  set(key: string, value: unknown) {
    return this.later(() => {
      this.writes.push(`${key}=${JSON.stringify((value as { body?: string }).body)}`);
      this.data.set(key, value);
    });
  }
  delete(key: string) {
    return this.later(() => this.data.delete(key));
  }
  has(key: string) {
    return this.later(() => this.data.has(key));
  }
  entries() {
    return this.later(() => [...this.data.entries()]);
  }
  keys() {
    return this.later(() => [...this.data.keys()]);
  }
  values() {
    return this.later(() => [...this.data.values()]);
  }
  length() {
    return this.later(() => this.data.size);
  }
  clear = () =>
    this.later(() => {
      this.data.clear();
    });
  reset = () => this.later(() => undefined);
  reload = () => this.later(() => undefined);
  save = () => this.later(() => undefined);
}

/** Settles every queued step, however many each operation takes. */
async function drain(store: SlowStore): Promise<void> {
  for (let round = 0; round < 50; round += 1) {
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (store.waiting > 0) store.release();
  }
}

describe('the records a composer store accepts', () => {
  const emoji = '😀'; // two text units
  it.each([
    // A draft keeps what the user wrote: the send limit stops the send, not the draft.
    ['a body of 4,097 units', draft({ body: 'a'.repeat(4095) + emoji }), true],
    ['a pasted body of 5,000 units', draft({ body: 'Salom '.repeat(833) + 'aa' }), true],
    ['a body at the draft bound', draft({ body: 'a'.repeat(DRAFT_BODY_MAX) }), true],
    ['a body past the draft bound', draft({ body: 'a'.repeat(DRAFT_BODY_MAX - 1) + emoji }), false],
    ['an empty draft', draft({ body: '' }), true],
    [
      '10 media',
      draft({ media: Array.from({ length: 10 }, (_, i) => ({ ...PHOTO, id: `m-${String(i)}` })) }),
      true,
    ],
    [
      '11 media',
      draft({ media: Array.from({ length: 11 }, (_, i) => ({ ...PHOTO, id: `m-${String(i)}` })) }),
      false,
    ],
    [
      '60 blocks',
      draft({
        format: {
          blocks: Array.from({ length: 60 }, () => ({ type: 'quote', offset: 0, length: 1 })),
          entities: [],
        },
      }),
      true,
    ],
    [
      'a long formatted paste: 300 quote lines, 300 bold words, offsets past 4,096',
      draft({
        body: 'Salom dunyo\n'.repeat(300),
        format: {
          blocks: Array.from({ length: 300 }, (_, i) => ({
            type: 'quote',
            offset: i * 12,
            length: 11,
          })),
          entities: Array.from({ length: 300 }, (_, i) => ({
            type: 'bold',
            offset: i * 12,
            length: 5,
          })),
        },
      }),
      true,
    ],
    ['a time that is not UTC', draft({ updatedAt: 'yesterday' }), false],
  ])('a draft with %s', async (_name, value, accepted) => {
    const store = new ComposerStore('u-1', memoryFile);
    const saving = store.saveDraft('c-oila', value);
    if (accepted) await expect(saving).resolves.toMatchObject({ body: value.body });
    else await expect(saving).rejects.toThrow();
    expect(await store.loadDraft('c-oila')).toEqual(accepted ? expect.anything() : null);
  });

  it.each([
    ['an empty body and no media', outboxItem({ body: '' }), OUTBOX_NEEDS_CONTENT],
    ['an empty body and one photo', outboxItem({ body: '', media: [PHOTO] }), null],
    ['a body of 4,097 units', outboxItem({ body: 'a'.repeat(4097) }), 'at most 4096'],
    ['a nonce that is not a UUID', outboxItem({ clientNonce: 'n-1' }), 'UUID'],
  ])('an outbox item with %s', async (_name, item, refusal) => {
    const store = new ComposerStore('u-1', memoryFile);
    const saving = store.saveOutboxItem(item);
    if (refusal === null) await expect(saving).resolves.toBeTruthy();
    else await expect(saving).rejects.toThrow(refusal);
  });

  it('drops fields it does not list and keeps media assets whole', async () => {
    const store = new ComposerStore('u-1', memoryFile);
    const stored = await store.saveDraft('c-oila', {
      ...draft({ media: [PHOTO] }),
      ...({ editorState: { selection: 3 } } as object),
    });
    expect(stored).not.toHaveProperty('editorState');
    expect(stored.media[0]).toEqual(PHOTO);
  });
});

describe('a composer store in the shell', () => {
  let shell: FakeShell | undefined;
  afterEach(() => {
    shell?.remove();
    shell = undefined;
  });

  it("keeps each account's drafts in that account's own composer file", async () => {
    shell = installFakeShell();
    const first = new ComposerStore('u-1');
    const second = new ComposerStore('u-2');
    await first.saveDraft('c-oila', draft({ body: 'Ertaga uchrashamiz' }));

    expect(await second.loadDraft('c-oila')).toBeNull();
    expect(await second.listDrafts()).toEqual([]);
    await second.saveDraft('c-oila', draft({ body: 'Boshqa hisob' }));
    expect((await first.loadDraft('c-oila'))?.body).toBe('Ertaga uchrashamiz');
    expect(shell.storeValue(composerStorePath('u-1'), 'draft:c-oila')).toMatchObject({
      body: 'Ertaga uchrashamiz',
    });
    expect(composerStorePath('u-1')).toBe('accounts/u-1/composer.json');
    expect(composerStorePath('a/../b')).toBe('accounts/a%2F..%2Fb/composer.json');
  });

  it('writes the outbox item to disk before the send may leave', async () => {
    shell = installFakeShell();
    await new ComposerStore('u-1').saveOutboxItem(outboxItem());
    const commands = shell.calls.map((call) => call.command);
    const written = commands.lastIndexOf('plugin:store|set');
    expect(written).toBeGreaterThanOrEqual(0);
    expect(commands.slice(written + 1)).toContain('plugin:store|save');
  });

  it('reads a damaged stored value as absent and lists only valid drafts', async () => {
    shell = installFakeShell({
      storeFiles: {
        [composerStorePath('u-1')]: {
          'draft:c-oila': draft({ body: 'Qoldi' }),
          'draft:c-ish': { body: 42 },
          [`draft:${composerScope('c-oila', 'm-7')}`]: draft({ body: 'Mavzuda' }),
          'outbox:c-ish': { clientNonce: NONCE },
          theme: 'dark',
        },
      },
    });
    const store = new ComposerStore('u-1');
    expect(await store.loadDraft('c-ish')).toBeNull();
    expect(await store.loadOutboxItem('c-ish')).toBeNull();
    expect((await store.listDrafts()).map(([scope]) => scope)).toEqual([
      'c-oila',
      'c-oila:thread:m-7',
    ]);
  });

  it('loads the file again after a failed load', async () => {
    let attempts = 0;
    const file = new SlowStore();
    const store = new ComposerStore('u-1', () => {
      attempts += 1;
      return attempts === 1
        ? Promise.reject(new Error('composer.json is damaged'))
        : Promise.resolve(file);
    });
    await expect(store.loadDraft('c-oila')).rejects.toThrow('composer.json is damaged');
    const loading = store.loadDraft('c-oila');
    await drain(file);
    await expect(loading).resolves.toBeNull();
    expect(attempts).toBe(2);
  });
});

describe('the order of operations', () => {
  it('writes two saves of one scope in the order issued, without holding up another scope', async () => {
    const file = new SlowStore();
    const store = new ComposerStore('u-1', () => Promise.resolve(file));
    const first = store.saveDraft('c-oila', draft({ body: 'birinchi' }));
    const second = store.saveDraft('c-oila', draft({ body: 'ikkinchi' }));
    const other = store.saveDraft('c-ish', draft({ body: 'ish' }));

    // Let the file load and the first writes of each scope be asked for.
    for (let round = 0; round < 5; round += 1)
      await new Promise((resolve) => setTimeout(resolve, 0));
    expect(file.waiting).toBe(2);
    await drain(file);
    await Promise.all([first, second, other]);
    expect(file.writes.filter((write) => write.startsWith('draft:c-oila'))).toEqual([
      'draft:c-oila="birinchi"',
      'draft:c-oila="ikkinchi"',
    ]);
  });

  it('goes on after a failed operation of the scope', async () => {
    const store = new ComposerStore('u-1', memoryFile);
    const refused = store.saveDraft('c-oila', draft({ updatedAt: 'yesterday' }));
    const next = store.saveDraft('c-oila', draft({ body: 'keyingi' }));
    await expect(refused).rejects.toThrow();
    await expect(next).resolves.toMatchObject({ body: 'keyingi' });
  });
});

describe('completing a sent item', () => {
  it.each([
    ['the stored nonce', NONCE, true, null],
    ['a nonce replaced by a newer send', OTHER_NONCE, false, 'Tahrirlangan'],
  ])('with %s', async (_name, sentNonce, completed, draftLeft) => {
    const store = new ComposerStore('u-1', memoryFile);
    await store.saveDraft('c-oila', draft({ body: 'Tahrirlangan' }));
    await store.saveOutboxItem(outboxItem());
    const reports: [string, Draft | null][] = [];
    store.subscribeDrafts((scope, value) => reports.push([scope, value]));

    expect(await store.completeOutboxItem(outboxItem({ clientNonce: sentNonce }))).toBe(completed);
    expect((await store.loadDraft('c-oila'))?.body ?? null).toBe(draftLeft);
    expect((await store.loadOutboxItem('c-oila')) === null).toBe(completed);
    expect(reports).toEqual(completed ? [['c-oila', null]] : []);
  });

  it('gives false when nothing is stored', async () => {
    const store = new ComposerStore('u-1', memoryFile);
    expect(await store.completeOutboxItem(outboxItem())).toBe(false);
  });

  it("uses the item's scope key for a thread reply", async () => {
    const store = new ComposerStore('u-1', memoryFile);
    const scopeKey = composerScope('c-oila', 'm-7');
    await store.saveOutboxItem(outboxItem({ scopeKey, threadRootId: 'm-7' }));
    expect(await store.loadOutboxItem('c-oila')).toBeNull();
    expect(await store.completeOutboxItem(outboxItem({ scopeKey, threadRootId: 'm-7' }))).toBe(
      true,
    );
  });
});

describe('draft listeners', () => {
  it('hear saves and removals in subscription order until they unsubscribe', async () => {
    const store = new ComposerStore('u-1', memoryFile);
    const heard: string[] = [];
    const stopFirst = store.subscribeDrafts((scope, value) =>
      heard.push(`1:${scope}:${value?.body ?? 'null'}`),
    );
    store.subscribeDrafts((scope, value) => heard.push(`2:${scope}:${value?.body ?? 'null'}`));
    await store.saveDraft('c-oila', draft());
    stopFirst();
    await store.deleteDraft('c-oila');
    expect(heard).toEqual(['1:c-oila:Salom', '2:c-oila:Salom', '2:c-oila:null']);
  });
});
