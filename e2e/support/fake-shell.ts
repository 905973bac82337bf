// The shared fake of the desktop shell (web/service/native/fake-shell.test-support.ts) put into
// every page of a browser context before the page's own scripts run, so the built client takes
// its desktop paths in plain Chromium. Its vault and the commands sent survive reloads of the
// tab (sessionStorage). Also a render fault the test can arm.
import type { BrowserContext, Page } from 'playwright-core';
import {
  fakeHttpFetchScript,
  fakeHttpFetchSetup,
  type FakeHttpFetchOptions,
  type FakeHttpResponse,
} from '../../web/service/native/fake-http-fetch.test-support';
import {
  COMMANDS,
  FAKE_SHELL_CONTROL,
  fakeShellScript,
  fakeShellSetup,
  type FakeShellControl,
  type FakeShellState,
} from '../../web/service/native/fake-shell.test-support';
import { INSTALLATION_ID_KEY, SETTINGS_STORE_FILE } from '../../web/service/installation';

export interface FakeShellOptions {
  /** The session text in the vault when the page first loads; null for an empty vault. */
  readonly storedSession: string | null;
  /** When set, reading the vault fails with this text until setVaultFailure changes it. */
  readonly vaultFailure?: string | null;
  readonly platform?: string;
  readonly installationId?: string;
  /** More store files the page finds, by path (a composer file with drafts, say). */
  readonly storeFiles?: Readonly<Record<string, Readonly<Record<string, unknown>>>>;
}

export const FAKE_INSTALLATION_ID = '3f0c9d2e-8a41-4b7e-9c55-1d2e3f4a5b6c';

const STATE_KEY = 'e2e-fake-shell';
const FAULT_KEY = 'e2e-render-fault';

// What the built client asks of the shell besides its vault and store, answered as a quiet
// desktop would: no update, a window that is not maximised, controls and opener that succeed.
const DESKTOP_ANSWERS: Readonly<Record<string, unknown>> = {
  [COMMANDS.system.version]: '0.3.1',
  [COMMANDS.system.locale]: 'uz-UZ',
  [COMMANDS.window.isMaximized]: false,
  [COMMANDS.window.minimize]: null,
  [COMMANDS.window.toggleMaximize]: null,
  [COMMANDS.window.close]: null,
  [COMMANDS.updater.check]: null,
  [COMMANDS.opener.openUrl]: null,
};

// A page opened as a call window carries this query parameter.
const WINDOW_LABEL_IN_PAGE = `new URLSearchParams(location.search).has('callWindow') ? 'person-call' : 'main'`;

type ScriptTarget = Pick<BrowserContext, 'addInitScript'> | Pick<Page, 'addInitScript'>;

/** Puts the fake shell into every page of `target` from its first script on. */
export async function installFakeShell(
  target: ScriptTarget,
  options: FakeShellOptions,
): Promise<void> {
  const setup = fakeShellSetup({
    os: { platform: options.platform ?? 'linux', version: 'test' },
    answers: DESKTOP_ANSWERS,
    storeFiles: {
      ...options.storeFiles,
      [SETTINGS_STORE_FILE]: {
        [INSTALLATION_ID_KEY]: options.installationId ?? FAKE_INSTALLATION_ID,
      },
    },
    vaultSession: options.storedSession,
    vaultFailure: options.vaultFailure ?? null,
    persistKey: STATE_KEY,
  });
  await target.addInitScript({ content: fakeShellScript(setup, WINDOW_LABEL_IN_PAGE) });
}

/**
 * Extends the fake shell of every page of `target`: `extend` runs in the page, after the shell
 * is installed, with its control and `data`. It is sent as source text, so it uses nothing from
 * outside its own body but `data`.
 */
export async function extendFakeShell<T>(
  target: ScriptTarget,
  extend: (shell: FakeShellControl, data: T) => void,
  data: T,
): Promise<void> {
  await target.addInitScript({
    content: `(() => {
      const __name = (target) => target;
      (${extend.toString()})(window[${JSON.stringify(FAKE_SHELL_CONTROL)}], ${JSON.stringify(data)});
    })();`,
  });
}

/**
 * Lets the fake shell of every page of `target` answer the native fetch from `served` (bodies
 * given by length); call after installFakeShell.
 */
export async function installFakeHttpFetch(
  target: ScriptTarget,
  served: Readonly<Record<string, FakeHttpResponse & { readonly body?: number }>>,
  options: FakeHttpFetchOptions = {},
): Promise<void> {
  await target.addInitScript({ content: fakeHttpFetchScript(fakeHttpFetchSetup(options), served) });
}

/** The fake vault's content and the commands the page has sent so far, oldest first. */
export async function fakeShellState(page: Page): Promise<FakeShellState> {
  return page.evaluate((key) => {
    const shell = Reflect.get(window, key) as FakeShellControl | undefined;
    if (shell === undefined) throw new Error('the page has no fake shell');
    return shell.state();
  }, FAKE_SHELL_CONTROL);
}

/** The commands the page has sent so far, oldest first. */
export async function commandsSent(page: Page): Promise<string[]> {
  return (await fakeShellState(page)).calls.map((call) => call.command);
}

/** From the next command on, reading the vault fails with `text`; null makes it readable again. */
export async function setVaultFailure(page: Page, text: string | null): Promise<void> {
  await page.evaluate(
    ({ key, failure }) => {
      const shell = Reflect.get(window, key) as FakeShellControl | undefined;
      if (shell === undefined) throw new Error('the page has no fake shell');
      shell.updateVault({ vaultFailure: failure });
    },
    { key: FAKE_SHELL_CONTROL, failure: text },
  );
}

/** From the next command on, the vault holds `session` (another account signing in, say). */
export async function setVaultSession(page: Page, session: string | null): Promise<void> {
  await page.evaluate(
    ({ key, vault }) => {
      const shell = Reflect.get(window, key) as FakeShellControl | undefined;
      if (shell === undefined) throw new Error('the page has no fake shell');
      shell.updateVault({ vault });
    },
    { key: FAKE_SHELL_CONTROL, vault: session },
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
