// A stand-in for the desktop shell's page global, injected before the page's own scripts run,
// with a session vault that survives reloads of the tab (sessionStorage), so the built client
// takes its desktop paths in plain Chromium. Also a render fault the test can arm.
import type { BrowserContext, Page } from 'playwright-core';

export interface FakeShellOptions {
  /** The session text in the vault when the page first loads; null for an empty vault. */
  readonly storedSession: string | null;
  /** When set, reading the vault fails with this text until setVaultFailure changes it. */
  readonly vaultFailure?: string | null;
  readonly platform?: string;
  readonly installationId?: string;
}

export const FAKE_INSTALLATION_ID = '3f0c9d2e-8a41-4b7e-9c55-1d2e3f4a5b6c';

const STATE_KEY = 'e2e-fake-shell';
const FAULT_KEY = 'e2e-render-fault';

interface FakeShellState {
  vault: string | null;
  vaultFailure: string | null;
  calls: string[];
}

// Runs in the page; everything it needs is inside it. The state lives in sessionStorage and is
// read anew for every command, so the test can change it between commands.
function installShell(options: Required<FakeShellOptions> & { stateKey: string }): void {
  const load = (): FakeShellState => {
    const saved = sessionStorage.getItem(options.stateKey);
    return saved === null
      ? { vault: options.storedSession, vaultFailure: options.vaultFailure, calls: [] }
      : (JSON.parse(saved) as FakeShellState);
  };
  let state = load();
  const save = () => {
    sessionStorage.setItem(options.stateKey, JSON.stringify(state));
  };
  save();

  const answer = (key: string, args: Record<string, unknown>): unknown => {
    switch (key) {
      case 'read_session':
        if (state.vaultFailure !== null) throw new Error(state.vaultFailure);
        return state.vault;
      case 'write_session':
        state.vault = String(args.serialized);
        return null;
      case 'clear_session':
        state.vault = null;
        return null;
      case 'plugin:app|version':
        return '0.3.1';
      case 'plugin:os|locale':
        return 'uz-UZ';
      case 'plugin:store|load':
        return 1;
      case 'plugin:store|get':
        return args.key === 'installationId' ? [options.installationId, true] : [null, false];
      case 'plugin:window|is_maximized':
        return false;
      case 'plugin:updater|check':
        return null;
      case 'plugin:store|set':
      case 'plugin:store|save':
      case 'plugin:window|minimize':
      case 'plugin:window|toggle_maximize':
      case 'plugin:window|close':
      case 'plugin:opener|open_url':
        return null;
      default:
        throw new Error(`Command ${key} not found`);
    }
  };

  const shell = Object.freeze({
    invoke(key: string, args: Record<string, unknown> = {}) {
      state = load();
      state.calls.push(key);
      try {
        const result = answer(key, args);
        save();
        return Promise.resolve(result);
      } catch (failure: unknown) {
        save();
        // The shell rejects with the bare failure text.
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
        return Promise.reject(failure instanceof Error ? failure.message : String(failure));
      }
    },
    listen() {
      return () => undefined;
    },
    windowLabel: new URLSearchParams(location.search).has('callWindow') ? 'person-call' : 'main',
    os: Object.freeze({
      platform: options.platform,
      arch: 'x86_64',
      family: 'unix',
      version: 'test',
    }),
  });
  Object.defineProperty(window, '__TAVLO_SHELL__', { value: shell, enumerable: true });
}

/** Puts the fake shell into every page of `context` from its first script on. */
export async function installFakeShell(
  context: BrowserContext,
  options: FakeShellOptions,
): Promise<void> {
  await context.addInitScript(installShell, {
    storedSession: options.storedSession,
    vaultFailure: options.vaultFailure ?? null,
    platform: options.platform ?? 'linux',
    installationId: options.installationId ?? FAKE_INSTALLATION_ID,
    stateKey: STATE_KEY,
  });
}

/** The fake vault's content and the commands the page has sent so far, oldest first. */
export async function fakeShellState(page: Page): Promise<FakeShellState> {
  const saved = await page.evaluate((key) => sessionStorage.getItem(key), STATE_KEY);
  if (saved === null) throw new Error('the page has no fake shell');
  return JSON.parse(saved) as FakeShellState;
}

/** From the next command on, reading the vault fails with `text`; null makes it readable again. */
export async function setVaultFailure(page: Page, text: string | null): Promise<void> {
  await page.evaluate(
    ({ key, failure }) => {
      const saved = sessionStorage.getItem(key);
      if (saved === null) throw new Error('the page has no fake shell');
      sessionStorage.setItem(key, JSON.stringify({ ...JSON.parse(saved), vaultFailure: failure }));
    },
    { key: STATE_KEY, failure: text },
  );
}

// Runs in the page: creating an element named in sessionStorage throws while it is named there,
// which React meets while rendering (it creates the elements of what it renders).
function installRenderFault(faultKey: string): void {
  type Create = (this: Document, ...args: unknown[]) => Element;
  const create = Reflect.get(Document.prototype, 'createElement') as Create;
  const faulty: Create = function (this: Document, ...args: unknown[]) {
    const [tagName] = args;
    if (typeof tagName === 'string' && sessionStorage.getItem(faultKey) === tagName.toLowerCase()) {
      throw new Error(`render fault: <${tagName}>`);
    }
    return create.apply(this, args);
  };
  Reflect.set(Document.prototype, 'createElement', faulty);
}

/** Lets the test make rendering fail at a chosen element; armed with armRenderFault. */
export async function installRenderFaults(context: BrowserContext): Promise<void> {
  await context.addInitScript(installRenderFault, FAULT_KEY);
}

/** From the next render on, rendering a `tagName` element fails; null disarms it. */
export async function armRenderFault(page: Page, tagName: string | null): Promise<void> {
  await page.evaluate(
    ({ key, tag }) => {
      if (tag === null) sessionStorage.removeItem(key);
      else sessionStorage.setItem(key, tag);
    },
    { key: FAULT_KEY, tag: tagName },
  );
}
