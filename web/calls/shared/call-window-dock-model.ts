// What the main window's dock knows of one call window: open, being opened, or why it could not
// open, and the call the window holds. Each driver keeps one for its window and adds what its
// kind of call needs around it.
import { errorMessage } from '../../service/api-error';
import {
  focusWindow,
  onWindowDestroyed,
  onWindowPageLost,
  showWindow,
  windowExists,
  type WebviewWindowOptions,
} from '../../service/native/webview-window';
import { SnapshotStore } from '../../kit/snapshot-store';
import { heldCallRecord, onCallHoldReported, type HeldCallRecord } from './call-hold';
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

  /**
   * `endAbandoned` ends at the service a call whose window went while holding it (its page could
   * not come back to it) and answers what the dock says of it. `held` keeps the call the window
   * last said it holds, across this page's own reloads.
   */
  constructor(
    private readonly label: string,
    private readonly endAbandoned: (callId: string) => Promise<string> = () => Promise.resolve(''),
    private readonly held: HeldCallRecord = heldCallRecord(label),
  ) {}

  readonly subscribe = this.store.subscribe;

  readonly snapshot = (): CallWindowDockState => this.store.current;

  update(change: Partial<CallWindowDockState>): void {
    this.store.update(change);
  }

  /**
   * Follows the window for the driver's life; returns the function that stops. One destroyed
   * listener sees the end of every window, created here or not, and `onGone` runs after it. A
   * window already open at the start (the main page reloaded during a call) shows the dock at once;
   * one that went while this page was away has its held call ended then.
   */
  watch(onGone: () => void = ignore): () => void {
    this.watching = true;
    const stopHolds = onCallHoldReported(this.label, (callId) => {
      this.held.write(callId);
    });
    const stopListening = onWindowDestroyed(this.label, () => {
      this.update({ windowOpen: false });
      this.endHeldCall();
      onGone();
    });
    // The window stays only to say its page is lost: nobody is left in its call.
    const stopLost = onWindowPageLost(this.label, () => {
      this.endHeldCall();
    });
    // A failed look shows nothing: the next request or "Oynaga o'tish" looks again.
    windowExists(this.label).then((exists) => {
      if (!this.watching) return;
      if (exists) this.update({ windowOpen: true });
      else this.endHeldCall();
    }, ignore);
    return () => {
      this.watching = false;
      stopHolds();
      stopListening();
      stopLost();
      this.creations.stop();
    };
  }

  /** Ends the call the window held, once: the record is cleared before anything is sent. */
  private endHeldCall(): void {
    const abandoned = this.held.read();
    if (abandoned === null) return;
    this.held.write(null);
    this.endAbandoned(abandoned).then(
      (text) => {
        if (this.watching && text !== '') this.update({ error: text });
      },
      (failure: unknown) => {
        if (this.watching) this.update({ error: errorMessage(failure) });
      },
    );
  }

  /**
   * Opens the window unless an opening runs: one that exists is only brought forward (the call
   * window sets its own presentation), else the shell is asked for a new one with `options`.
   */
  async open(options: WebviewWindowOptions, onCreated: () => void = ignore): Promise<void> {
    if (this.store.current.opening) return;
    this.update({ opening: true, error: null });
    try {
      if (await windowExists(this.label)) {
        await showWindow(this.label);
        await focusWindow(this.label);
        this.update({ windowOpen: true });
        return;
      }
      this.creations.track(options, {
        onCreated: () => {
          this.update({ windowOpen: true });
          onCreated();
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
