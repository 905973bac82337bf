// Key/value store files. In the shell they are the shell's files in the application's data
// directory ("plugin:store|*"); in a plain browser each path is a store in the page's memory,
// gone with the page.
import { z } from 'zod';
import { invoke, invokeChecked, isDesktopShell } from './bridge';

export interface StoreOptions {
  /** true: save shortly after each change (the default); a number: after that many ms; false: only on save(). */
  readonly autoSave?: boolean | number;
  /** Values the store starts with when its file does not hold them. */
  readonly defaults?: Readonly<Record<string, unknown>>;
}

/** One store file. */
export interface KeyValueStore {
  readonly path: string;
  /** The value under `key`, or undefined when the store has none (a stored null is null). */
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<void>;
  /** Removes `key`; true when it was there. */
  delete(key: string): Promise<boolean>;
  has(key: string): Promise<boolean>;
  entries(): Promise<[string, unknown][]>;
  keys(): Promise<string[]>;
  values(): Promise<unknown[]>;
  length(): Promise<number>;
  clear(): Promise<void>;
  /** Back to the defaults the store was loaded with. */
  reset(): Promise<void>;
  /** Takes the file's content again, dropping changes not yet saved. */
  reload(): Promise<void>;
  /** Writes the store's file now. */
  save(): Promise<void>;
}

/** The shell's commands for its store files. */
export const STORE_COMMANDS = {
  load: 'plugin:store|load',
  getStore: 'plugin:store|get_store',
  get: 'plugin:store|get',
  set: 'plugin:store|set',
  delete: 'plugin:store|delete',
  has: 'plugin:store|has',
  entries: 'plugin:store|entries',
  keys: 'plugin:store|keys',
  values: 'plugin:store|values',
  length: 'plugin:store|length',
  clear: 'plugin:store|clear',
  reset: 'plugin:store|reset',
  reload: 'plugin:store|reload',
  save: 'plugin:store|save',
} as const;

const ridAnswer = z.number().int().nonnegative();
const getAnswer = z.tuple([z.unknown(), z.boolean()]);
const flagAnswer = z.boolean();
const entriesAnswer = z.array(z.tuple([z.string(), z.unknown()]));
const keysAnswer = z.array(z.string());
const valuesAnswer = z.array(z.unknown());
const lengthAnswer = z.number().int().nonnegative();

/** A store file of the shell, addressed by the resource id the shell gave it. */
export class DesktopStore implements KeyValueStore {
  constructor(
    readonly path: string,
    readonly rid: number,
  ) {}

  async get(key: string): Promise<unknown> {
    const [value, exists] = await invokeChecked(
      STORE_COMMANDS.get,
      { rid: this.rid, key },
      getAnswer,
    );
    return exists ? value : undefined;
  }

  async set(key: string, value: unknown): Promise<void> {
    await invoke(STORE_COMMANDS.set, { rid: this.rid, key, value });
  }

  delete(key: string): Promise<boolean> {
    return invokeChecked(STORE_COMMANDS.delete, { rid: this.rid, key }, flagAnswer);
  }

  has(key: string): Promise<boolean> {
    return invokeChecked(STORE_COMMANDS.has, { rid: this.rid, key }, flagAnswer);
  }

  entries(): Promise<[string, unknown][]> {
    return invokeChecked(STORE_COMMANDS.entries, { rid: this.rid }, entriesAnswer);
  }

  keys(): Promise<string[]> {
    return invokeChecked(STORE_COMMANDS.keys, { rid: this.rid }, keysAnswer);
  }

  values(): Promise<unknown[]> {
    return invokeChecked(STORE_COMMANDS.values, { rid: this.rid }, valuesAnswer);
  }

  length(): Promise<number> {
    return invokeChecked(STORE_COMMANDS.length, { rid: this.rid }, lengthAnswer);
  }

  async clear(): Promise<void> {
    await invoke(STORE_COMMANDS.clear, { rid: this.rid });
  }

  async reset(): Promise<void> {
    await invoke(STORE_COMMANDS.reset, { rid: this.rid });
  }

  async reload(): Promise<void> {
    await invoke(STORE_COMMANDS.reload, { rid: this.rid });
  }

  async save(): Promise<void> {
    await invoke(STORE_COMMANDS.save, { rid: this.rid });
  }
}

/** A plain browser's store: its "file" is what was last saved, for the page's life. */
class MemoryStore implements KeyValueStore {
  private data: Map<string, unknown>;
  private saved: Map<string, unknown>;

  constructor(
    readonly path: string,
    private readonly defaults: ReadonlyMap<string, unknown>,
  ) {
    this.data = new Map(defaults);
    this.saved = new Map(defaults);
  }

  get(key: string): Promise<unknown> {
    return Promise.resolve(this.data.get(key));
  }

  set(key: string, value: unknown): Promise<void> {
    this.data.set(key, value);
    return Promise.resolve();
  }

  delete(key: string): Promise<boolean> {
    return Promise.resolve(this.data.delete(key));
  }

  has(key: string): Promise<boolean> {
    return Promise.resolve(this.data.has(key));
  }

  entries(): Promise<[string, unknown][]> {
    return Promise.resolve([...this.data.entries()]);
  }

  keys(): Promise<string[]> {
    return Promise.resolve([...this.data.keys()]);
  }

  values(): Promise<unknown[]> {
    return Promise.resolve([...this.data.values()]);
  }

  length(): Promise<number> {
    return Promise.resolve(this.data.size);
  }

  clear(): Promise<void> {
    this.data.clear();
    return Promise.resolve();
  }

  reset(): Promise<void> {
    this.data = new Map(this.defaults);
    return Promise.resolve();
  }

  reload(): Promise<void> {
    this.data = new Map(this.saved);
    return Promise.resolve();
  }

  save(): Promise<void> {
    this.saved = new Map(this.data);
    return Promise.resolve();
  }
}

/** A store held in memory alone, as a plain browser has them; a new one for each call. */
export function createMemoryStore(
  path: string,
  defaults: Readonly<Record<string, unknown>> = {},
): KeyValueStore {
  return new MemoryStore(path, new Map(Object.entries(defaults)));
}

const browserStores = new Map<string, KeyValueStore>();

/**
 * Opens the store file `path` (relative to the application's data directory). Every load of the
 * same path, from any window, shares one store. Rejects with the shell's text when the file
 * cannot be read or is damaged.
 */
export async function loadStore(path: string, options: StoreOptions = {}): Promise<KeyValueStore> {
  if (!isDesktopShell()) {
    let store = browserStores.get(path);
    if (store === undefined) {
      store = createMemoryStore(path, options.defaults);
      browserStores.set(path, store);
    }
    return store;
  }
  const rid = await invokeChecked(STORE_COMMANDS.load, { path, options }, ridAnswer);
  return new DesktopStore(path, rid);
}

/** The already loaded store of `path`, or null when no window has loaded it yet. */
export async function findStore(path: string): Promise<KeyValueStore | null> {
  if (!isDesktopShell()) return browserStores.get(path) ?? null;
  const rid = await invokeChecked(STORE_COMMANDS.getStore, { path }, ridAnswer.nullable());
  return rid === null ? null : new DesktopStore(path, rid);
}
