// The chat page of the built client for its suites: a signed-in page opened on a fresh stand-in
// with the chat demo, its list, row menu and inspector, and the requests the stand-in logged.
import type { BrowserContext, Page } from 'playwright-core';
import { afterEach } from 'vitest';
import type { StandInControl } from '../stand-in/control';
import { builtClientContext } from './built-client';
import { installFakeShell } from './fake-shell';
import { useSuiteBrowser } from './suite-browser';

export const WAIT = { timeout: 30_000 };
// Start-up loads the whole client: room for a loaded two-core machine.
const START_WAIT = { timeout: 90_000 };
export const WIDE = { width: 1300, height: 900 };
export const NARROW = { width: 700, height: 900 };
export const VIEWER = 'u-aziz';

interface OpenOptions {
  readonly demo?: boolean;
  readonly viewport?: { width: number; height: number };
  readonly reducedMotion?: 'reduce' | 'no-preference';
  readonly storeFiles?: Record<string, Record<string, unknown>>;
}

/**
 * Registers the suite's hooks; `open` starts a test's page, handed to `onOpen` once the list is
 * drawn. Returns the helpers over that page.
 */
export function useChatListPage(
  screenshots: string,
  standIn: StandInControl,
  onOpen: (page: Page) => void,
) {
  const appUrl = process.env.TAVLO_APP_URL ?? '';
  const browser = useSuiteBrowser(screenshots);
  let opened: BrowserContext | undefined;
  let current: Page | undefined;

  const page = (): Page => {
    if (!current) throw new Error('no page is open');
    return current;
  };
  const context = (): BrowserContext => {
    if (!opened) throw new Error('no context is open');
    return opened;
  };

  afterEach(async () => {
    await opened?.close();
    opened = undefined;
    current = undefined;
  });

  async function control<T>(path: string, body: unknown = {}): Promise<T> {
    const response = await fetch(`${standIn.url}/__control/chats/${path}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    const answer = (await response.json()) as { data: T };
    if (!response.ok) throw new Error(`chats control ${path} failed`);
    return answer.data;
  }

  async function open(options: OpenOptions = {}): Promise<void> {
    await standIn.reset();
    if (options.demo !== false) await control('demo');
    // The page keeps the suites' pinned time zone, that of the stand-in's days.
    opened = await builtClientContext(browser(), standIn.url, {
      viewport: options.viewport ?? WIDE,
      reducedMotion: options.reducedMotion ?? 'no-preference',
    });
    opened.setDefaultTimeout(30_000);
    const { tokens } = await standIn.createSession();
    await installFakeShell(opened, {
      storedSession: JSON.stringify(tokens),
      storeFiles: options.storeFiles,
    });
    current = await opened.newPage();
    await current.goto(appUrl);
    await current.locator('.conversation-row').first().waitFor(START_WAIT);
    onOpen(current);
  }

  const list = () => page().getByRole('region', { name: "Suhbatlar ro'yxati" });
  const row = (title: string) =>
    page()
      .locator('button.conversation-row')
      .filter({
        has: page().locator('.conversation-row-title').getByText(title, { exact: true }),
      });
  const shell = (title: string) => page().locator('.conversation-row-shell', { has: row(title) });
  const menu = () => page().locator('.conversation-context-menu');
  const inspector = () => page().locator('dialog.inspector-dialog');
  const searchInput = () => page().getByRole('searchbox', { name: 'Suhbatlarni qidirish' });
  const status = () => page().locator('.conversation-list-status');

  async function logged(path: string, method?: string) {
    const requests = await standIn.requests(path);
    return requests.filter(
      (request) => request.path === path && (method === undefined || request.method === method),
    );
  }

  async function focusedText(): Promise<string> {
    return page().evaluate(() => document.activeElement?.textContent ?? '');
  }

  async function openInspectorOf(title: string): Promise<void> {
    await shell(title).click({ button: 'right' });
    await menu().getByRole('menuitem', { name: 'Tafsilotlar' }).click();
    await inspector().locator('.conversation-inspector').waitFor(WAIT);
  }

  return {
    control,
    open,
    context,
    list,
    row,
    shell,
    menu,
    inspector,
    searchInput,
    status,
    logged,
    focusedText,
    openInspectorOf,
  };
}
