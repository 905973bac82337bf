// The composer of the built client for its suites: a signed-in page on a fresh stand-in whose
// fake shell keeps its store files across reloads, the composer's parts, and the messages the
// stand-in holds.
import type { BrowserContext, Page } from 'playwright-core';
import { afterEach, beforeEach } from 'vitest';
import { INSTALLATION_ID_KEY, SETTINGS_STORE_FILE } from '../../web/service/installation';
import { STORE_COMMANDS } from '../../web/service/native/store';
import type { StandInControl } from '../stand-in/control';
import { signedInBuiltClientContext } from './built-client';
import { extendFakeShell, FAKE_INSTALLATION_ID } from './fake-shell';
import { useSuiteBrowser } from './suite-browser';

export const WAIT = { timeout: 15_000 };
export const OILA_MESSAGES = '/chat/conversations/c-oila/messages';
export const COMPOSER_FILES_KEY = 'e2e-composer-files';
export const WRITE_FAILURE_KEY = 'e2e-composer-write-failure';

interface SentMessage {
  readonly id: string;
  readonly senderId: string;
  readonly body: string;
  readonly clientNonce: string | null;
  readonly announced: number;
  readonly mediaIds: string[];
  readonly replyToId: string | null;
}

/**
 * The fake shell's store files, kept in the tab's sessionStorage so they outlive reloads as the
 * shell's files outlive restarts; writes to composer files fail while the failure key is set.
 */
function persistentStores(
  shell: { on: (command: string, handler: (args: Record<string, unknown>) => unknown) => void },
  data: {
    commands: Record<string, string>;
    seed: Record<string, Record<string, unknown>>;
    filesKey: string;
    failureKey: string;
  },
): void {
  type Files = Record<string, Record<string, unknown>>;
  const read = (): Files => {
    const saved = sessionStorage.getItem(data.filesKey);
    return saved === null ? data.seed : (JSON.parse(saved) as Files);
  };
  const write = (files: Files) => {
    sessionStorage.setItem(data.filesKey, JSON.stringify(files));
  };
  const paths: string[] = [];
  const pathOf = (args: Record<string, unknown>): string => {
    const path = paths[Number(args.rid) - 1];
    if (path === undefined) throw new Error(`resource id ${String(args.rid)} is invalid`);
    return path;
  };
  const failing = (path: string) =>
    path.endsWith('composer.json') && sessionStorage.getItem(data.failureKey) !== null;
  const change = (
    args: Record<string, unknown>,
    edit: (file: Record<string, unknown>) => unknown,
  ) => {
    const path = pathOf(args);
    if (failing(path)) throw new Error(sessionStorage.getItem(data.failureKey) ?? '');
    const files = read();
    const file = files[path] ?? {};
    const answer = edit(file);
    files[path] = file;
    write(files);
    return answer;
  };
  const c = data.commands;
  const on = (key: string, handler: (args: Record<string, unknown>) => unknown) => {
    const command = c[key];
    if (command !== undefined) shell.on(command, handler);
  };
  on('load', (args) => {
    const path = String(args.path);
    if (!paths.includes(path)) paths.push(path);
    return paths.indexOf(path) + 1;
  });
  on('get', (args) => {
    const file = read()[pathOf(args)] ?? {};
    const key = String(args.key);
    return key in file ? [file[key], true] : [null, false];
  });
  on('set', (args) =>
    change(args, (file) => {
      file[String(args.key)] = args.value;
      return null;
    }),
  );
  on('delete', (args) =>
    change(args, (file) => {
      const had = String(args.key) in file;
      Reflect.deleteProperty(file, String(args.key));
      return had;
    }),
  );
  on('entries', (args) => Object.entries(read()[pathOf(args)] ?? {}));
  on('save', (args) => change(args, () => null));
}

/**
 * Registers the suite's hooks: each test gets a fresh stand-in and a signed-in page, handed to
 * `onOpen` before the test runs. Returns the helpers over that page.
 */
export function useComposerPage(
  screenshots: string,
  standIn: StandInControl,
  onOpen: (page: Page) => void,
) {
  const appUrl = process.env.TAVLO_APP_URL ?? '';
  const browser = useSuiteBrowser(screenshots);
  let context: BrowserContext | undefined;
  let current: Page | undefined;

  beforeEach(async () => {
    context = await signedInBuiltClientContext(browser(), standIn);
    await extendFakeShell(context, persistentStores, {
      commands: STORE_COMMANDS,
      seed: { [SETTINGS_STORE_FILE]: { [INSTALLATION_ID_KEY]: FAKE_INSTALLATION_ID } },
      filesKey: COMPOSER_FILES_KEY,
      failureKey: WRITE_FAILURE_KEY,
    });
    current = await context.newPage();
    await current.goto(appUrl);
    await current.locator('.desktop-shell').waitFor();
    onOpen(current);
  });

  afterEach(async () => {
    await standIn.clearScripts();
    await context?.close();
    context = undefined;
    current = undefined;
  });

  const page = (): Page => {
    if (!current) throw new Error('no page is open');
    return current;
  };

  async function control<T>(method: string, path: string, body?: unknown): Promise<T> {
    const response = await fetch(`${standIn.url}/__control/composer/${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = (await response.json()) as { data: T };
    return answer.data;
  }

  const sentIn = (conversationId: string) =>
    control<SentMessage[]>('GET', `messages?conversationId=${conversationId}`);

  async function ownMessages(conversationId: string, body: string): Promise<SentMessage[]> {
    return (await sentIn(conversationId)).filter(
      (message) => message.senderId === 'u-aziz' && message.body === body,
    );
  }

  async function posts(): Promise<number> {
    return (await standIn.requests(OILA_MESSAGES)).filter((request) => request.method === 'POST')
      .length;
  }

  const composer = () => page().locator('.conversation-panel > .composer-wrap');
  const editor = () => composer().locator('[contenteditable="true"]');
  const sendButton = () => composer().locator('button.send-button');
  const banner = () => composer().locator('.outbox-banner');

  async function open(title: string): Promise<void> {
    await page()
      .locator('button.conversation-row', {
        has: page().locator('.conversation-row-title', { hasText: title }),
      })
      .first()
      .click();
    await editor().waitFor(WAIT);
  }

  async function type(text: string): Promise<void> {
    await editor().click();
    await page().keyboard.insertText(text);
  }

  async function sendWithKeys(): Promise<void> {
    await editor().press('Control+Enter');
  }

  return {
    control,
    sentIn,
    ownMessages,
    posts,
    composer,
    editor,
    sendButton,
    banner,
    open,
    type,
    sendWithKeys,
  };
}
