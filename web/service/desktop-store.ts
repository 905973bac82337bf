// A client of the shell's key/value store files ("plugin:store|*"). Only usable in the desktop
// shell: callers test isDesktopShell() first and keep their data in memory otherwise.

import { z } from 'zod';
import { invoke, NativeCommandError } from './desktop-bridge';

export interface DesktopStoreOptions {
  /** true: save shortly after each change (the default); a number: after that many ms; false: only on save(). */
  readonly autoSave?: boolean | number;
  /** Values the store starts with when its file does not hold them. */
  readonly defaults?: Readonly<Record<string, unknown>>;
}

const ridAnswer = z.number().int().nonnegative();
const getAnswer = z.tuple([z.unknown(), z.boolean()]);
const flagAnswer = z.boolean();
const entriesAnswer = z.array(z.tuple([z.string(), z.unknown()]));
const keysAnswer = z.array(z.string());
const valuesAnswer = z.array(z.unknown());
const lengthAnswer = z.number().int().nonnegative();

async function call<T extends z.ZodType>(
  command: string,
  args: Record<string, unknown>,
  answer: T,
): Promise<z.output<T>> {
  const key = `plugin:store|${command}`;
  const parsed = answer.safeParse(await invoke(key, args));
  if (!parsed.success) throw new NativeCommandError(`unexpected answer to ${key}`, key);
  return parsed.data;
}

/** One loaded store file, addressed by the resource id the shell gave it. */
export class DesktopStore {
  constructor(
    readonly path: string,
    readonly rid: number,
  ) {}

  /** The value under `key`, or undefined when the store has none (a stored null is null). */
  async get(key: string): Promise<unknown> {
    const [value, exists] = await call('get', { rid: this.rid, key }, getAnswer);
    return exists ? value : undefined;
  }

  async set(key: string, value: unknown): Promise<void> {
    await invoke('plugin:store|set', { rid: this.rid, key, value });
  }

  /** Removes `key`; true when it was there. */
  delete(key: string): Promise<boolean> {
    return call('delete', { rid: this.rid, key }, flagAnswer);
  }

  has(key: string): Promise<boolean> {
    return call('has', { rid: this.rid, key }, flagAnswer);
  }

  entries(): Promise<[string, unknown][]> {
    return call('entries', { rid: this.rid }, entriesAnswer);
  }

  keys(): Promise<string[]> {
    return call('keys', { rid: this.rid }, keysAnswer);
  }

  values(): Promise<unknown[]> {
    return call('values', { rid: this.rid }, valuesAnswer);
  }

  length(): Promise<number> {
    return call('length', { rid: this.rid }, lengthAnswer);
  }

  async clear(): Promise<void> {
    await invoke('plugin:store|clear', { rid: this.rid });
  }

  /** Back to the defaults the store was loaded with. */
  async reset(): Promise<void> {
    await invoke('plugin:store|reset', { rid: this.rid });
  }

  /** Takes the file's content again, dropping changes not yet saved. */
  async reload(): Promise<void> {
    await invoke('plugin:store|reload', { rid: this.rid });
  }

  /** Writes the store's file now. */
  async save(): Promise<void> {
    await invoke('plugin:store|save', { rid: this.rid });
  }
}

/**
 * Opens the store file `path` (relative to the application's data directory). Every load of the
 * same path, from any window, shares one store. Rejects with the shell's text when the file
 * cannot be read or is damaged.
 */
export async function loadDesktopStore(
  path: string,
  options: DesktopStoreOptions = {},
): Promise<DesktopStore> {
  const rid = await call('load', { path, options }, ridAnswer);
  return new DesktopStore(path, rid);
}

/** The already loaded store of `path`, or null when no window has loaded it yet. */
export async function findDesktopStore(path: string): Promise<DesktopStore | null> {
  const rid = await call('get_store', { path }, ridAnswer.nullable());
  return rid === null ? null : new DesktopStore(path, rid);
}
