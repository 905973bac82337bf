// The windows the main window opens beside itself (the call windows), and the call window's hold
// on its own presentation and close. In a plain browser there are no such windows: every function
// here rejects or does nothing there, and callers take their in-page path first.
import { invoke, isDesktopShell, listen } from './bridge';
import { closeWindow, WINDOW_RESIZED_EVENT } from './window';

export const WEBVIEW_WINDOW_COMMANDS = {
  create: 'plugin:webview|create_webview_window',
  allWindows: 'plugin:window|get_all_windows',
  show: 'plugin:window|show',
  setFocus: 'plugin:window|set_focus',
  unminimize: 'plugin:window|unminimize',
  isVisible: 'plugin:window|is_visible',
  isFullscreen: 'plugin:window|is_fullscreen',
  close: 'plugin:window|close',
  destroy: 'plugin:window|destroy',
  setAlwaysOnTop: 'plugin:window|set_always_on_top',
  setFullscreen: 'plugin:window|set_fullscreen',
  requestUserAttention: 'plugin:window|request_user_attention',
  /** Hands an event to the pages of every window that listens for it. */
  emit: 'plugin:event|emit',
} as const;

/** What each window's page says it holds, kept by the shell beyond the page. */
export const WINDOW_HOLD_COMMANDS = {
  /** The calling window's hold: an object, or null once it holds nothing. */
  set: 'plugin:holds|set',
  /** Every hold the shell keeps: [{label, value, state}]. */
  list: 'plugin:holds|list',
  /** Drops the hold {label, value} of a window that lost its page or went; answers whether it did. */
  settle: 'plugin:holds|settle',
} as const;

/** Sent by the shell to the listening pages when a window is gone; payload {label}. */
export const WINDOW_DESTROYED_EVENT = 'window-destroyed';
/**
 * Sent by the shell to the listening pages when a window's page cannot come back (it ended its
 * engine process past the window's budget); payload {label}. The window stays, saying so, until
 * it is closed.
 */
export const WINDOW_PAGE_LOST_EVENT = 'window-page-lost';
/**
 * Sent by the shell to the listening pages of the other windows whenever a window's hold changes
 * (set, its page lost, the window gone, settled); payload {label}. The list is read again then.
 */
export const WINDOW_HOLDS_CHANGED_EVENT = 'window-holds-changed';
/** Sent to a window's own listening page when it is asked to close; the close waits for it. */
export const WINDOW_CLOSE_REQUESTED_EVENT = 'window-close-requested';

export interface WebviewWindowOptions {
  readonly label: string;
  /** A path of the web client, e.g. "/?callWindow=person". */
  readonly url: string;
  readonly title: string;
  readonly width: number;
  readonly height: number;
  readonly minWidth: number;
  readonly minHeight: number;
  readonly center: boolean;
  readonly resizable: boolean;
  readonly backgroundColor: string;
  readonly visible: boolean;
  readonly fullscreen: boolean;
  readonly alwaysOnTop: boolean;
}

export interface WebviewWindowHandlers {
  onCreated(): void;
  /** The shell's refusal text. */
  onCreationError(text: string): void;
  onDestroyed(): void;
}

/** True where this page can open the call windows beside its own; false in a plain browser. */
export function canOpenCallWindows(): boolean {
  return isDesktopShell();
}

/**
 * True where a page in a window of its own can hold that window on top, make it fullscreen and
 * end it; false in a plain browser, where the page is a tab.
 */
export function canPresentOwnWindow(): boolean {
  return isDesktopShell();
}

function labelOf(payload: unknown): string | null {
  if (typeof payload !== 'object' || payload === null || !('label' in payload)) return null;
  return typeof payload.label === 'string' ? payload.label : null;
}

/** Calls `handler` when the window `label` is gone; returns the function that stops it. */
export function onWindowDestroyed(label: string, handler: () => void): () => void {
  return listen(WINDOW_DESTROYED_EVENT, (event) => {
    if (labelOf(event.payload) === label) handler();
  });
}

/** Running: the window's page holds it now; lost / gone: nobody is left to end what it held. */
export type WindowHoldState = 'running' | 'lost' | 'gone';

export interface WindowHold {
  readonly label: string;
  readonly value: Readonly<Record<string, unknown>>;
  readonly state: WindowHoldState;
}

function windowHold(entry: unknown): WindowHold | null {
  if (typeof entry !== 'object' || entry === null) return null;
  const { label, value, state } = entry as Record<string, unknown>;
  if (typeof label !== 'string' || typeof value !== 'object' || value === null) return null;
  if (state !== 'running' && state !== 'lost' && state !== 'gone') return null;
  return { label, value: value as Record<string, unknown>, state };
}

/** Tells the shell what the calling window holds now (null: nothing); nothing in a browser. */
export async function setOwnHold(value: Readonly<Record<string, unknown>> | null): Promise<void> {
  if (!isDesktopShell()) return;
  await invoke(WINDOW_HOLD_COMMANDS.set, { value });
}

/** Every hold the shell keeps, of windows open or gone; none in a browser. */
export async function windowHolds(): Promise<WindowHold[]> {
  if (!isDesktopShell()) return [];
  const list = await invoke(WINDOW_HOLD_COMMANDS.list);
  if (!Array.isArray(list)) return [];
  return list.map(windowHold).filter((hold): hold is WindowHold => hold !== null);
}

/** Drops the abandoned hold `value` of the window `label`: what it held has been ended. */
export async function settleWindowHold(
  label: string,
  value: Readonly<Record<string, unknown>>,
): Promise<boolean> {
  return (await invoke(WINDOW_HOLD_COMMANDS.settle, { label, value })) === true;
}

/** Calls `handler` whenever a hold of another window changes; returns the stop. */
export function onWindowHoldsChanged(handler: () => void): () => void {
  return listen(WINDOW_HOLDS_CHANGED_EVENT, () => {
    handler();
  });
}

/**
 * Opens a window beside the calling one. The shell's answer becomes `onCreated` or
 * `onCreationError`; the window's end becomes `onDestroyed` until the returned function is
 * called.
 */
export function createWebviewWindow(
  options: WebviewWindowOptions,
  handlers: WebviewWindowHandlers,
): () => void {
  let active = true;
  const stopListening = onWindowDestroyed(options.label, () => {
    if (active) handlers.onDestroyed();
  });
  invoke(WEBVIEW_WINDOW_COMMANDS.create, { options: { ...options } }).then(
    () => {
      if (active) handlers.onCreated();
    },
    (failure: unknown) => {
      if (active)
        handlers.onCreationError(failure instanceof Error ? failure.message : String(failure));
    },
  );
  return () => {
    active = false;
    stopListening();
  };
}

/** Whether a window labelled `label` exists now. */
export async function windowExists(label: string): Promise<boolean> {
  const labels = await invoke(WEBVIEW_WINDOW_COMMANDS.allWindows);
  return Array.isArray(labels) && labels.includes(label);
}

export async function showWindow(label: string): Promise<void> {
  await invoke(WEBVIEW_WINDOW_COMMANDS.show, { label });
}

export async function focusWindow(label: string): Promise<void> {
  await invoke(WEBVIEW_WINDOW_COMMANDS.setFocus, { label });
}

export async function isWindowVisible(label: string): Promise<boolean> {
  return (await invoke(WEBVIEW_WINDOW_COMMANDS.isVisible, { label })) === true;
}

/** Asks the window to close: its own page may hold the close (see WINDOW_CLOSE_REQUESTED_EVENT). */
export async function requestWindowClose(label: string): Promise<void> {
  await invoke(WEBVIEW_WINDOW_COMMANDS.close, { label });
}

/**
 * Tells the pages of the other windows (every one that listens) `event`, with `payload` as plain
 * JSON; nothing in a browser.
 */
export async function tellOtherWindows(event: string, payload: unknown = null): Promise<void> {
  if (!isDesktopShell()) return;
  await invoke(WEBVIEW_WINDOW_COMMANDS.emit, { event, payload });
}

/** Calls `handler` with the payload whenever another window's page tells `event`; no-op in a browser. */
export function onToldByOtherWindow(
  event: string,
  handler: (payload: unknown) => void,
): () => void {
  return listen(event, (told) => {
    handler(told.payload);
  });
}

// The calling window's own presentation (the call windows are granted these).

export async function setOwnAlwaysOnTop(value: boolean): Promise<void> {
  await invoke(WEBVIEW_WINDOW_COMMANDS.setAlwaysOnTop, { value });
}

export async function setOwnFullscreen(value: boolean): Promise<void> {
  await invoke(WEBVIEW_WINDOW_COMMANDS.setFullscreen, { value });
}

export async function isOwnWindowFullscreen(): Promise<boolean> {
  return (await invoke(WEBVIEW_WINDOW_COMMANDS.isFullscreen)) === true;
}

/** Calls `handler` after every change of the calling window's size; no-op in a browser. */
export function onOwnResized(handler: () => void): () => void {
  return listen(WINDOW_RESIZED_EVENT, () => {
    handler();
  });
}

export async function showOwnWindow(): Promise<void> {
  await invoke(WEBVIEW_WINDOW_COMMANDS.show);
}

export async function unminimizeOwnWindow(): Promise<void> {
  await invoke(WEBVIEW_WINDOW_COMMANDS.unminimize);
}

export async function focusOwnWindow(): Promise<void> {
  await invoke(WEBVIEW_WINDOW_COMMANDS.setFocus);
}

/** Destroys the calling window; asks it to close if that fails. Nothing in a plain browser. */
export async function destroyOwnWindow(): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    await invoke(WEBVIEW_WINDOW_COMMANDS.destroy);
  } catch {
    await closeWindow().catch(() => undefined);
  }
}

export async function requestOwnAttention(): Promise<void> {
  await invoke(WEBVIEW_WINDOW_COMMANDS.requestUserAttention, { value: 'Critical' });
}

export interface CloseRequest {
  /** Keeps the window open; the page then ends it itself when it is done. */
  preventDefault(): void;
}

/**
 * Takes the calling window's close requests. The shell holds each one for this page: unless the
 * handler prevents it, the window is destroyed once the handler returned. No-op in a browser.
 */
export function onOwnCloseRequested(handler: (request: CloseRequest) => void): () => void {
  if (!isDesktopShell()) return () => undefined;
  return listen(WINDOW_CLOSE_REQUESTED_EVENT, () => {
    const request = { prevented: false };
    try {
      handler({
        preventDefault: () => {
          request.prevented = true;
        },
      });
    } finally {
      if (!request.prevented) void invoke(WEBVIEW_WINDOW_COMMANDS.destroy).catch(() => undefined);
    }
  });
}
