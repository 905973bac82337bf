// What the main window's dock knows of one call window: open, being opened, or why it could not
// open, and the call the window holds. Each driver keeps one for its window and adds what its
// kind of call needs around it.
import { errorMessage } from '../../service/api-error';
import {
  focusWindow,
  onWindowDestroyed,
  onWindowHoldsChanged,
  settleWindowHold,
  showWindow,
  windowExists,
  windowHolds,
  type WebviewWindowOptions,
} from '../../service/native/webview-window';
import { SnapshotStore } from '../../kit/snapshot-store';
import { PendingWindowCreations } from './pending-window-creations';

export interface CallWindowDockState {
  readonly windowOpen: boolean;
  readonly opening: boolean;
  readonly error: string | null;
}

const IDLE: CallWindowDockState = { windowOpen: false, opening: false, error: null };

function ignore(): undefined {
  return undefined;
}

export class CallWindowDockModel {
  private readonly store = new SnapshotStore<CallWindowDockState>(IDLE);
  private readonly creations = new PendingWindowCreations();
  private watching = false;
  // The calls being ended now, so that a second reading of the shell's record sends nothing more.
  private readonly ending = new Set<string>();

  /**
   * `endAbandoned` ends at the service a call whose window went while holding it (its page could
   * not come back to it) and answers what the dock says of it; it looks at the call before it sends
   * anything, so a call this page ended before it was reloaded is not ended twice.
   */
  constructor(
    private readonly label: string,
    private readonly endAbandoned: (callId: string) => Promise<string> = () => Promise.resolve(''),
  ) {}

  readonly subscribe = this.store.subscribe;

  readonly snapshot = (): CallWindowDockState => this.store.current;

  update(change: Partial<CallWindowDockState>): void {
    this.store.update(change);
  }

  /**
   * Follows the window for the driver's life; returns the function that stops. One destroyed
   * listener sees the end of every window, created here or not, and `onGone` runs after it. A
   * window already open at the start (the main page reloaded during a call) shows the dock at once.
   * The shell keeps which call the window holds and whether its page is lost or the window gone;
   * that record is read at the start and at each change, so a call left by a window that went
   * while this page was away is ended as it comes back.
   */
  watch(onGone: () => void = ignore): () => void {
    this.watching = true;
    const stopHolds = onWindowHoldsChanged(() => {
      this.endAbandonedCalls();
    });
    const stopListening = onWindowDestroyed(this.label, () => {
      this.update({ windowOpen: false });
      onGone();
    });
    // A failed look shows nothing: the next request or "Oynaga o'tish" looks again.
    windowExists(this.label).then((exists) => {
      if (this.watching && exists) this.update({ windowOpen: true });
    }, ignore);
    this.endAbandonedCalls();
    return () => {
      this.watching = false;
      stopHolds();
      stopListening();
      this.creations.stop();
      // A creation no longer awaited holds no later opening back.
      if (this.store.current.opening) this.update({ opening: false });
    };
  }

  /**
   * Ends each call the shell records as held by this window with nobody left in it, once: the
   * record is settled (dropped) only after the service has it ended, and the lost page's message
   * then says so. A failure leaves the record for the next reading.
   */
  private endAbandonedCalls(): void {
    windowHolds().then((holds) => {
      if (!this.watching) return;
      for (const hold of holds) {
        if (hold.label !== this.label || hold.state === 'running') continue;
        const { callId } = hold.value;
        if (typeof callId !== 'string' || callId === '') {
          // Names no call: nothing to end.
          settleWindowHold(this.label, hold.value).catch(ignore);
          continue;
        }
        if (this.ending.has(callId)) continue;
        this.ending.add(callId);
        this.endAbandoned(callId).then(
          (text) => {
            settleWindowHold(this.label, hold.value)
              .catch(ignore)
              .finally(() => this.ending.delete(callId));
            if (this.watching && text !== '') this.update({ error: text });
          },
          (failure: unknown) => {
            this.ending.delete(callId);
            if (this.watching) this.update({ error: errorMessage(failure) });
          },
        );
      }
    }, ignore);
  }

  /**
   * Opens the window unless an opening runs (until the shell has answered its creation): one that
   * exists is brought forward, unless `options` asks for a hidden window, whose own page shows it
   * once it has something to show (shown earlier, it is a blank screen while its page loads); else
   * the shell is asked for a new one with `options`.
   */
  async open(options: WebviewWindowOptions, onCreated: () => void = ignore): Promise<void> {
    if (this.store.current.opening) return;
    this.update({ opening: true, error: null });
    let creating = false;
    try {
      if (await windowExists(this.label)) {
        if (options.visible) {
          await showWindow(this.label);
          await focusWindow(this.label);
        }
        this.update({ windowOpen: true });
        return;
      }
      creating = true;
      this.creations.track(options, {
        onCreated: () => {
          this.update({ windowOpen: true, opening: false });
          onCreated();
        },
        onCreationError: (text) => {
          this.update({ error: text, opening: false });
        },
      });
    } catch (failure) {
      creating = false;
      this.update({ error: errorMessage(failure) });
    } finally {
      if (!creating) this.update({ opening: false });
    }
  }

  /** "Oynaga o'tish": brings the window forward; a window that is gone takes the dock away. */
  async goToWindow(): Promise<void> {
    const exists = await windowExists(this.label).catch(() => null);
    if (exists === false) this.update({ windowOpen: false });
    if (exists !== true) return;
    await showWindow(this.label).catch(ignore);
    await focusWindow(this.label).catch(ignore);
  }

  /** "Yopish": clears the error. */
  dismissError(): void {
    this.update({ error: null });
  }
}
