// Test support: a stand-in for the shell's page global, with an in-memory key/value store that
// answers "plugin:store|*" as the shell does. Only tests import it.

import type { ShellEvent, ShellOs } from './desktop-bridge';

type Args = Record<string, unknown>;
/** Answers one command; throwing a NativeFailure rejects the call with its text. */
export type FakeCommandHandler = (args: Args) => unknown;

/** A failure of a fake native command: the page receives its message as the native text. */
export class NativeFailure extends Error {}

export interface FakeShellCall {
  readonly command: string;
  readonly args: Args;
}

export interface FakeShellOptions {
  readonly windowLabel?: string;
  readonly os?: Partial<ShellOs>;
}

interface FakeStoreFile {
  readonly rid: number;
  readonly defaults: Map<string, unknown>;
  data: Map<string, unknown>;
  saved: Map<string, unknown>;
}

export interface FakeShell {
  /** Every invoke, in order. */
  readonly calls: FakeShellCall[];
  /** Store files by path, as the shell holds them in memory. */
  readonly stores: Map<string, FakeStoreFile>;
  /** Answers `command` with `handler`, replacing the built-in answer. */
  on(command: string, handler: FakeCommandHandler): void;
  /** The calls of one command. */
  callsOf(command: string): FakeShellCall[];
  /** Delivers an event to the page's listeners. */
  emit(event: string, payload: unknown): void;
  /** Takes the global away again. */
  remove(): void;
}

const DEFAULT_OS: ShellOs = { platform: 'linux', arch: 'x86_64', family: 'unix', version: '6.1.0' };

function text(args: Args, key: string): string {
  const value = args[key];
  if (typeof value !== 'string') throw new NativeFailure(`invalid args \`${key}\``);
  return value;
}

function storeCommands(stores: Map<string, FakeStoreFile>): Map<string, FakeCommandHandler> {
  let nextRid = 1;
  const byRid = (args: Args): FakeStoreFile => {
    for (const file of stores.values()) if (file.rid === args.rid) return file;
    throw new NativeFailure(`resource id ${String(args.rid)} is invalid`);
  };
  return new Map<string, FakeCommandHandler>([
    [
      'plugin:store|load',
      (args) => {
        const path = text(args, 'path');
        const existing = stores.get(path);
        if (existing) return existing.rid;
        const options = (args.options ?? {}) as { defaults?: Args };
        const defaults = new Map(Object.entries(options.defaults ?? {}));
        const file = { rid: nextRid++, defaults, data: new Map(defaults), saved: new Map() };
        stores.set(path, file);
        return file.rid;
      },
    ],
    ['plugin:store|get_store', (args) => stores.get(text(args, 'path'))?.rid ?? null],
    [
      'plugin:store|get',
      (args) => {
        const data = byRid(args).data;
        const key = text(args, 'key');
        return data.has(key) ? [data.get(key), true] : [null, false];
      },
    ],
    [
      'plugin:store|set',
      (args) => {
        byRid(args).data.set(text(args, 'key'), args.value);
        return null;
      },
    ],
    ['plugin:store|delete', (args) => byRid(args).data.delete(text(args, 'key'))],
    ['plugin:store|has', (args) => byRid(args).data.has(text(args, 'key'))],
    ['plugin:store|keys', (args) => [...byRid(args).data.keys()]],
    ['plugin:store|values', (args) => [...byRid(args).data.values()]],
    ['plugin:store|entries', (args) => [...byRid(args).data.entries()]],
    ['plugin:store|length', (args) => byRid(args).data.size],
    [
      'plugin:store|clear',
      (args) => {
        byRid(args).data.clear();
        return null;
      },
    ],
    [
      'plugin:store|reset',
      (args) => {
        const file = byRid(args);
        file.data = new Map(file.defaults);
        return null;
      },
    ],
    [
      'plugin:store|reload',
      (args) => {
        const file = byRid(args);
        file.data = new Map(file.saved);
        return null;
      },
    ],
    [
      'plugin:store|save',
      (args) => {
        const file = byRid(args);
        file.saved = new Map(file.data);
        return null;
      },
    ],
  ]);
}

/** Installs a fresh fake shell global on `window`; call remove() after the test. */
export function installFakeShell(options: FakeShellOptions = {}): FakeShell {
  const calls: FakeShellCall[] = [];
  const stores = new Map<string, FakeStoreFile>();
  const handlers = storeCommands(stores);
  const listeners = new Map<string, Set<(event: ShellEvent) => void>>();

  const global = Object.freeze({
    invoke(key: string, args: Args = {}): Promise<unknown> {
      calls.push({ command: key, args });
      try {
        const handler = handlers.get(key);
        if (!handler) throw new NativeFailure(`Command ${key} not found`);
        return Promise.resolve(handler(args));
      } catch (failure: unknown) {
        const text = failure instanceof Error ? failure.message : String(failure);
        // The shell rejects with the bare failure text, not an Error.
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
        return Promise.reject(text);
      }
    },
    listen(event: string, handler: (event: ShellEvent) => void): () => void {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    windowLabel: options.windowLabel ?? 'main',
    os: Object.freeze({ ...DEFAULT_OS, ...options.os }),
  });
  Object.defineProperty(window, '__TAVLO_SHELL__', { value: global, configurable: true });

  return {
    calls,
    stores,
    on(command, handler) {
      handlers.set(command, handler);
    },
    callsOf(command) {
      return calls.filter((call) => call.command === command);
    },
    emit(event, payload) {
      for (const handler of listeners.get(event) ?? []) handler({ event, payload });
    },
    remove() {
      Reflect.deleteProperty(window, '__TAVLO_SHELL__');
    },
  };
}
