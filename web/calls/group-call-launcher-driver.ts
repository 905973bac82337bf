// The main window's side of group calls in the desktop shell: each request becomes the window
// `group-call`, one at a time, and the dock's state is kept here.
import { errorMessage } from '../service/api-error';
import {
  focusWindow,
  onWindowDestroyed,
  showWindow,
  windowExists,
} from '../service/native/webview-window';
import { groupCallRequestStore, type GroupCallRequest } from './call-requests';
import { GROUP_CALL_WINDOW_LABEL, groupCallWindowOptions } from './group-call-window-options';
import { PendingWindowCreations } from './pending-window-creations';
import type { CallWindowDockState } from './person-call-window-driver';

const IDLE: CallWindowDockState = { windowOpen: false, opening: false, error: null };

function ignore(): undefined {
  return undefined;
}

export class GroupCallLauncherDriver {
  private state: CallWindowDockState = IDLE;
  private readonly watchers = new Set<() => void>();
  private lastToken: string | null = null;
  private readonly cleanups: (() => void)[] = [];
  private readonly creations = new PendingWindowCreations();

  /** Starts taking requests; returns the function that stops it. */
  start(): () => void {
    this.cleanups.push(
      groupCallRequestStore.subscribe((store) => {
        this.onRequest(store.request);
      }),
      // One listener for the driver's life: it also sees the end of a window this page did not
      // create (one found open after the main page reloaded).
      onWindowDestroyed(GROUP_CALL_WINDOW_LABEL, () => {
        this.update({ windowOpen: false });
      }),
    );
    this.onRequest(groupCallRequestStore.getState().request);
    return () => {
      for (const cleanup of this.cleanups.splice(0)) cleanup();
      this.creations.stop();
    };
  }

  snapshot = (): CallWindowDockState => this.state;

  subscribe = (watcher: () => void): (() => void) => {
    this.watchers.add(watcher);
    return () => {
      this.watchers.delete(watcher);
    };
  };

  /** "Oynaga o'tish": brings the window forward; a window that is gone takes the dock away. */
  async goToWindow(): Promise<void> {
    const exists = await windowExists(GROUP_CALL_WINDOW_LABEL).catch(() => null);
    if (exists === false) this.update({ windowOpen: false });
    if (exists !== true) return;
    await showWindow(GROUP_CALL_WINDOW_LABEL).catch(ignore);
    await focusWindow(GROUP_CALL_WINDOW_LABEL).catch(ignore);
  }

  dismissError(): void {
    this.update({ error: null });
  }

  private update(change: Partial<CallWindowDockState>): void {
    this.state = { ...this.state, ...change };
    for (const watcher of this.watchers) watcher();
  }

  private onRequest(request: GroupCallRequest | null): void {
    if (request === null || request.token === this.lastToken) return;
    this.lastToken = request.token;
    groupCallRequestStore.getState().consume();
    // A request while the window is still being opened is dropped, as is one while it exists:
    // a second create would only fail on the taken label.
    if (this.state.opening) return;
    void this.open(request);
  }

  private async open(request: GroupCallRequest): Promise<void> {
    this.update({ opening: true, error: null });
    try {
      if (await windowExists(GROUP_CALL_WINDOW_LABEL)) {
        await showWindow(GROUP_CALL_WINDOW_LABEL);
        await focusWindow(GROUP_CALL_WINDOW_LABEL);
        this.update({ windowOpen: true });
        return;
      }
      this.creations.track(groupCallWindowOptions(request), {
        onCreated: () => {
          this.update({ windowOpen: true });
        },
        onCreationError: (text) => {
          this.update({ error: text });
        },
      });
    } catch (failure) {
      this.update({ error: errorMessage(failure) });
    } finally {
      this.update({ opening: false });
    }
  }
}
