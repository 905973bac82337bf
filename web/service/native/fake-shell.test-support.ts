// The one fake of the shell's page global, for the unit tests (installed on jsdom's window) and
// the browser end-to-end suites (injected into the page before its own scripts). It answers the
// store commands as the shell does, holds a session vault when asked to, answers fixed commands
// with fixed values, and takes a handler per command for anything else a test needs.
//
// `createFakeShell` runs inside the page too, serialised as source text: it must use nothing from
// outside its own body.
import type { ShellEvent, ShellOs } from './bridge';
import { HTTP_FETCH_COMMANDS } from './http-fetch';
import { NOTIFICATION_COMMANDS } from './notifications';
import { OPENER_COMMANDS } from './opener';
import { PROCESS_COMMANDS } from './process';
import { STORE_COMMANDS } from './store';
import { SYSTEM_COMMANDS } from './system';
import { UPDATER_COMMANDS } from './updater';
import { VAULT_COMMANDS, VAULT_NO_ANSWER_TEXT, VAULT_TIME_LIMIT_MS } from './vault';
import { WINDOW_COMMANDS } from './window';

/** Every command key of the shell the client sends, by capability, for tests to name them. */
export const COMMANDS = {
  httpFetch: HTTP_FETCH_COMMANDS,
  notification: NOTIFICATION_COMMANDS,
  opener: OPENER_COMMANDS,
  process: PROCESS_COMMANDS,
  store: STORE_COMMANDS,
  system: SYSTEM_COMMANDS,
  updater: UPDATER_COMMANDS,
  vault: VAULT_COMMANDS,
  window: WINDOW_COMMANDS,
} as const;

export { NOTIFICATION_ACTION_EVENT } from './notifications';
export { WINDOW_RESIZED_EVENT } from './window';

type Args = Record<string, unknown>;
/** Answers one command; throwing rejects the call with the error's message as the native text. */
export type FakeCommandHandler = (args: Args) => unknown;

/** A failure of a fake native command: the page receives its message as the native text. */
export class NativeFailure extends Error {}

export interface FakeShellCall {
  readonly command: string;
  readonly args: Args;
}

/**
 * A vault call the secret store never answers, as the shell ends it: with its no-answer failure
 * once the vault's limit has passed (on the test's timers).
 */
export function unansweredVaultCall(): Promise<never> {
  return new Promise((_, reject) => {
    setTimeout(() => {
      reject(new NativeFailure(VAULT_NO_ANSWER_TEXT));
    }, VAULT_TIME_LIMIT_MS);
  });
}

/** What a fake shell keeps across reloads of the page when it is persisted. */
export interface FakeShellState {
  /** The vault's session text; null when empty. */
  vault: string | null;
  /** While set, reading the vault fails with this text. */
  vaultFailure: string | null;
  /** Every invoke, in order. */
  calls: FakeShellCall[];
}

/** Everything a fake shell is built from; plain data, so it can travel into a page. */
export interface FakeShellSetup {
  readonly windowLabel: string;
  readonly os: ShellOs;
  /** Commands answered with a fixed value. */
  readonly answers: Readonly<Record<string, unknown>>;
  /** The store files' content before the first load, by path. */
  readonly storeFiles: Readonly<Record<string, Readonly<Record<string, unknown>>>>;
  /** A session vault (null: vault commands are answered only by handlers). */
  readonly vault: { readonly session: string | null; readonly failure: string | null } | null;
  /** The sessionStorage key under which the state outlives reloads (null: memory only). */
  readonly persistKey: string | null;
  readonly storeCommands: typeof STORE_COMMANDS;
  readonly vaultCommands: typeof VAULT_COMMANDS;
}

export interface FakeShellControl {
  /** Answers `command` with `handler`, in place of any built-in answer. */
  on(command: string, handler: FakeCommandHandler): void;
  /** Every invoke, in order. */
  readonly calls: readonly FakeShellCall[];
  /** The calls of one command. */
  callsOf(command: string): FakeShellCall[];
  /** Delivers an event to the page's listeners. */
  emit(event: string, payload: unknown): void;
  /** The vault and the calls so far. */
  state(): FakeShellState;
  /** Changes what the vault holds or how reading it fails, from the next command on. */
  updateVault(change: Partial<Pick<FakeShellState, 'vault' | 'vaultFailure'>>): void;
  /** The value under `key` in the loaded store file `path`, as the page last set it. */
  storeValue(path: string, key: string): unknown;
}

/** The host the global goes on: jsdom's window in unit tests, the page's window in a browser. */
interface FakeShellHost {
  readonly sessionStorage?: Storage;
}

/** Builds the fake global, puts it on `host` as the shell would, and returns its control. */
export function createFakeShell(host: FakeShellHost, setup: FakeShellSetup): FakeShellControl {
  type Handler = (args: Args) => unknown;
  interface StoreFile {
    readonly rid: number;
    readonly defaults: Map<string, unknown>;
    data: Map<string, unknown>;
    saved: Map<string, unknown>;
  }

  const fail = (text: string): never => {
    throw new Error(text);
  };
  // Persisted, the state is read anew for every command, so a test can change it in between.
  const storage = setup.persistKey === null ? null : (host.sessionStorage ?? null);
  const persistKey = setup.persistKey ?? '';
  let state: FakeShellState = {
    vault: setup.vault?.session ?? null,
    vaultFailure: setup.vault?.failure ?? null,
    calls: [],
  };
  const load = (): FakeShellState => {
    const saved = storage?.getItem(persistKey) ?? null;
    return saved === null ? state : (JSON.parse(saved) as FakeShellState);
  };
  state = load();
  const save = () => {
    storage?.setItem(persistKey, JSON.stringify(state));
  };
  save();

  const handlers = new Map<string, Handler>();
  for (const [command, answer] of Object.entries(setup.answers)) {
    handlers.set(command, () => answer);
  }

  // The store files, as the shell keeps them in memory.
  const keys = setup.storeCommands;
  const stores = new Map<string, StoreFile>();
  let nextRid = 1;
  const text = (args: Args, key: string): string => {
    const value = args[key];
    return typeof value === 'string' ? value : fail(`invalid args \`${key}\``);
  };
  const byRid = (args: Args): StoreFile => {
    for (const file of stores.values()) if (file.rid === args.rid) return file;
    return fail(`resource id ${String(args.rid)} is invalid`);
  };
  const done = (change: () => unknown) => {
    change();
    return null;
  };
  handlers.set(keys.load, (args) => {
    const path = text(args, 'path');
    const existing = stores.get(path);
    if (existing) return existing.rid;
    const options = (args.options ?? {}) as { defaults?: Args };
    const defaults = new Map(Object.entries(options.defaults ?? {}));
    const content = new Map(Object.entries(setup.storeFiles[path] ?? {}));
    const data = new Map([...defaults, ...content]);
    const file = { rid: nextRid++, defaults, data, saved: new Map(data) };
    stores.set(path, file);
    return file.rid;
  });
  handlers.set(keys.getStore, (args) => stores.get(text(args, 'path'))?.rid ?? null);
  handlers.set(keys.get, (args) => {
    const data = byRid(args).data;
    const key = text(args, 'key');
    return data.has(key) ? [data.get(key), true] : [null, false];
  });
  handlers.set(keys.set, (args) => done(() => byRid(args).data.set(text(args, 'key'), args.value)));
  handlers.set(keys.delete, (args) => byRid(args).data.delete(text(args, 'key')));
  handlers.set(keys.has, (args) => byRid(args).data.has(text(args, 'key')));
  handlers.set(keys.keys, (args) => [...byRid(args).data.keys()]);
  handlers.set(keys.values, (args) => [...byRid(args).data.values()]);
  handlers.set(keys.entries, (args) => [...byRid(args).data.entries()]);
  handlers.set(keys.length, (args) => byRid(args).data.size);
  handlers.set(keys.clear, (args) =>
    done(() => {
      byRid(args).data.clear();
    }),
  );
  handlers.set(keys.reset, (args) =>
    done(() => {
      const file = byRid(args);
      file.data = new Map(file.defaults);
    }),
  );
  handlers.set(keys.reload, (args) =>
    done(() => {
      const file = byRid(args);
      file.data = new Map(file.saved);
    }),
  );
  handlers.set(keys.save, (args) =>
    done(() => {
      const file = byRid(args);
      file.saved = new Map(file.data);
    }),
  );

  if (setup.vault !== null) {
    const vault = setup.vaultCommands;
    handlers.set(vault.read, () =>
      state.vaultFailure !== null ? fail(state.vaultFailure) : state.vault,
    );
    handlers.set(vault.write, (args) => done(() => (state.vault = text(args, 'serialized'))));
    handlers.set(vault.clear, () => done(() => (state.vault = null)));
  }

  const listeners = new Map<string, Set<(event: ShellEvent) => void>>();
  // The shell rejects with the bare failure text, not an Error.
  const rejection = (failure: unknown): Promise<never> =>
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    Promise.reject(failure instanceof Error ? failure.message : String(failure));

  const global = Object.freeze({
    invoke(key: string, args: Args = {}): Promise<unknown> {
      state = load();
      state.calls.push({ command: key, args });
      // Saved before the handler runs: it may send further commands of its own.
      save();
      try {
        const handler = handlers.get(key) ?? fail(`Command ${key} not found`);
        const answer = handler(args);
        save();
        // A handler's own promise may reject too; a plain answer takes no extra turn.
        return answer instanceof Promise ? answer.catch(rejection) : Promise.resolve(answer);
      } catch (failure: unknown) {
        save();
        return rejection(failure);
      }
    },
    listen(event: string, handler: (event: ShellEvent) => void): () => void {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    windowLabel: setup.windowLabel,
    os: Object.freeze({ ...setup.os }),
  });
  Object.defineProperty(host, '__TAVLO_SHELL__', {
    value: global,
    configurable: true,
    enumerable: true,
  });

  return {
    on(command, handler) {
      handlers.set(command, handler);
    },
    get calls() {
      return state.calls;
    },
    callsOf(command) {
      return state.calls.filter((call) => call.command === command);
    },
    emit(event, payload) {
      for (const handler of listeners.get(event) ?? []) handler({ event, payload });
    },
    state() {
      return load();
    },
    updateVault(change) {
      state = { ...load(), ...change };
      save();
    },
    storeValue(path, key) {
      return stores.get(path)?.data.get(key);
    },
  };
}

export interface FakeShellOptions {
  readonly windowLabel?: string;
  readonly os?: Partial<ShellOs>;
  /** Commands answered with a fixed value. */
  readonly answers?: Readonly<Record<string, unknown>>;
  /** The store files' content before the first load, by path. */
  readonly storeFiles?: Readonly<Record<string, Readonly<Record<string, unknown>>>>;
  /** A session vault holding this text (null: empty); left out, vault commands need handlers. */
  readonly vaultSession?: string | null;
  /** While set, reading the vault fails with this text. */
  readonly vaultFailure?: string | null;
  /** The sessionStorage key under which the vault and the calls outlive reloads. */
  readonly persistKey?: string;
}

const DEFAULT_OS: ShellOs = { platform: 'linux', arch: 'x86_64', family: 'unix', version: '6.1.0' };

/** The plain-data setup of a fake shell with `options`. */
export function fakeShellSetup(options: FakeShellOptions = {}): FakeShellSetup {
  return {
    windowLabel: options.windowLabel ?? 'main',
    os: { ...DEFAULT_OS, ...options.os },
    answers: options.answers ?? {},
    storeFiles: options.storeFiles ?? {},
    vault:
      options.vaultSession === undefined
        ? null
        : { session: options.vaultSession, failure: options.vaultFailure ?? null },
    persistKey: options.persistKey ?? null,
    storeCommands: STORE_COMMANDS,
    vaultCommands: VAULT_COMMANDS,
  };
}

export interface FakeShell extends FakeShellControl {
  /** Takes the global away again. */
  remove(): void;
}

/** Installs a fresh fake shell global on `window`; call remove() after the test. */
export function installFakeShell(options: FakeShellOptions = {}): FakeShell {
  const control = createFakeShell(window, fakeShellSetup(options));
  return Object.assign(control, {
    remove() {
      Reflect.deleteProperty(window, '__TAVLO_SHELL__');
    },
  });
}

/** The page property under which an injected fake shell's control is reachable. */
export const FAKE_SHELL_CONTROL = '__TAVLO_FAKE_SHELL__';

/**
 * The source of a script that installs the fake shell in a page before its own scripts run,
 * with its control on `window[FAKE_SHELL_CONTROL]`. `windowLabelExpression` is evaluated in the
 * page when given.
 */
export function fakeShellScript(setup: FakeShellSetup, windowLabelExpression?: string): string {
  const label = windowLabelExpression ?? JSON.stringify(setup.windowLabel);
  // Transpilers may wrap functions in a name-keeping helper; the page has none, so it gets one.
  return `(() => {
    const __name = (target) => target;
    const setup = Object.assign(${JSON.stringify(setup)}, { windowLabel: ${label} });
    const control = (${createFakeShell.toString()})(window, setup);
    Object.defineProperty(window, ${JSON.stringify(FAKE_SHELL_CONTROL)}, { value: control });
  })();`;
}
