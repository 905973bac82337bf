// The main window's side of one-to-one calls in the desktop shell: it rings for incoming calls,
// opens the call window for every call, and keeps what the dock shows.
import { errorMessage } from '../service/api-error';
import { listCalls } from '../service/endpoints/calls';
import { setIncomingRingtone } from '../service/native/ringtone';
import {
  createWebviewWindow,
  focusWindow,
  isWindowVisible,
  onWindowDestroyed,
  requestWindowClose,
  showWindow,
  windowExists,
} from '../service/native/webview-window';
import { bringWindowToFront } from '../service/native/window';
import {
  CALL_RING_ACK_EVENT,
  CallPayloadSchema,
  REALTIME_CONNECTED_EVENT,
  emitRealtime,
  ringStopCallId,
  subscribeRealtime,
} from '../service/realtime';
import type { Call } from '../service/types';
import { onCallEndedReported } from './call-ended-report';
import { personCallRequestStore, type PersonCallRequest } from './call-requests';
import {
  INCOMING_CALL_WINDOW_URL,
  PERSON_CALL_WINDOW_LABEL,
  outgoingCallWindowUrl,
  personCallWindowOptions,
} from './person-call-window-options';

/** How long an incoming call's window has to show itself before the main window gives up. */
export const CALL_WINDOW_VISIBLE_WITHIN_MS = 8_000;
export const CALL_WINDOW_FAILED_TEXT = "Qo'ng'iroq oynasini ochib bo'lmadi";

export interface CallWindowDockState {
  readonly windowOpen: boolean;
  readonly opening: boolean;
  readonly error: string | null;
}

const IDLE: CallWindowDockState = { windowOpen: false, opening: false, error: null };

function ringsForViewer(call: Call): boolean {
  return call.status === 'RINGING' && call.viewer.role === 'CALLEE';
}

function ignore(): undefined {
  return undefined;
}

export interface CreationHandlers {
  onCreated(): void;
  onCreationError(text: string): void;
}

/**
 * The call windows a driver asked the shell to create and whose answer has not come yet. Each
 * waits for its answer only: the end of every window, created here or found open, is seen by the
 * driver's one destroyed listener.
 */
export class PendingWindowCreations {
  private readonly pending = new Set<() => void>();

  track(options: Parameters<typeof createWebviewWindow>[0], handlers: CreationHandlers): void {
    // The answer always comes after this returned (it is the shell's asynchronous reply).
    let stopEvents: () => void = ignore;
    const release = () => {
      this.pending.delete(release);
      stopEvents();
    };
    stopEvents = createWebviewWindow(options, {
      onCreated: () => {
        release();
        handlers.onCreated();
      },
      onCreationError: (text) => {
        release();
        handlers.onCreationError(text);
      },
      onDestroyed: ignore,
    });
    this.pending.add(release);
  }

  /** Stops waiting for every answer (the driver stopped). */
  stop(): void {
    for (const release of [...this.pending]) release();
  }
}

export interface PersonCallWindowDriverOptions {
  /** A call window reported that its call ended: the main window's call history is stale. */
  readonly onCallEnded?: () => void;
}

export class PersonCallWindowDriver {
  private state: CallWindowDockState = IDLE;
  private readonly watchers = new Set<() => void>();
  private lastToken: string | null = null;
  private openRunning = false;
  private rungCallId: string | null = null;
  private stopped = false;
  private readonly cleanups: (() => void)[] = [];
  private visibilityTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly creations = new PendingWindowCreations();

  constructor(private readonly options: PersonCallWindowDriverOptions = {}) {}

  /** Starts listening; returns the function that stops everything. */
  start(): () => void {
    this.stopped = false;
    this.cleanups.push(
      subscribeRealtime('call.incoming', (payload) => {
        this.onIncoming(payload);
      }),
      subscribeRealtime('call.ended', (payload) => {
        this.onRingStop(payload);
      }),
      subscribeRealtime('call.claimed', (payload) => {
        this.onRingStop(payload);
      }),
      subscribeRealtime(REALTIME_CONNECTED_EVENT, () => {
        void this.lookForRingingCall();
      }),
      personCallRequestStore.subscribe((store) => {
        this.onRequest(store.request);
      }),
      // One listener for the driver's life: it also sees the end of a window this page did not
      // create (one found open after the main page reloaded).
      onWindowDestroyed(PERSON_CALL_WINDOW_LABEL, () => {
        this.update({ windowOpen: false });
      }),
      onCallEndedReported(() => {
        this.options.onCallEnded?.();
      }),
    );
    const onFocus = () => {
      void this.lookForRingingCall();
    };
    window.addEventListener('focus', onFocus);
    this.cleanups.push(() => {
      window.removeEventListener('focus', onFocus);
    });
    this.onRequest(personCallRequestStore.getState().request);
    void this.lookForRingingCall();
    return () => {
      this.stop();
    };
  }

  snapshot = (): CallWindowDockState => this.state;

  subscribe = (watcher: () => void): (() => void) => {
    this.watchers.add(watcher);
    return () => {
      this.watchers.delete(watcher);
    };
  };

  /** "Oynaga o'tish": brings the call window forward; a window that is gone takes the dock away. */
  async goToWindow(): Promise<void> {
    const exists = await windowExists(PERSON_CALL_WINDOW_LABEL).catch(() => null);
    if (exists === false) this.update({ windowOpen: false });
    if (exists !== true) return;
    await showWindow(PERSON_CALL_WINDOW_LABEL).catch(ignore);
    await focusWindow(PERSON_CALL_WINDOW_LABEL).catch(ignore);
  }

  /** "Yopish": clears the error. */
  dismissError(): void {
    this.update({ error: null });
  }

  private isStopped(): boolean {
    return this.stopped;
  }

  private stop(): void {
    this.stopped = true;
    for (const cleanup of this.cleanups.splice(0)) cleanup();
    this.creations.stop();
    if (this.visibilityTimer !== null) clearTimeout(this.visibilityTimer);
    this.visibilityTimer = null;
  }

  private update(change: Partial<CallWindowDockState>): void {
    this.state = { ...this.state, ...change };
    for (const watcher of this.watchers) watcher();
  }

  private onRequest(request: PersonCallRequest | null): void {
    if (request === null || request.token === this.lastToken) return;
    this.lastToken = request.token;
    personCallRequestStore.getState().consume();
    void this.open(outgoingCallWindowUrl(request.calleeId, request.kind, request.peer), false);
  }

  private onIncoming(payload: unknown): void {
    const parsed = CallPayloadSchema.safeParse(payload);
    // A call the viewer placed from another device also comes as "call.incoming": no ring.
    if (!parsed.success || !ringsForViewer(parsed.data.call)) return;
    const callId = parsed.data.call.id;
    this.rungCallId = callId;
    setIncomingRingtone(true).catch(ignore);
    emitRealtime(CALL_RING_ACK_EVENT, { callId });
    void this.open(INCOMING_CALL_WINDOW_URL, true);
  }

  private onRingStop(payload: unknown): void {
    const callId = ringStopCallId(payload);
    if (callId === null || callId !== this.rungCallId) return;
    this.rungCallId = null;
    setIncomingRingtone(false).catch(ignore);
  }

  private async lookForRingingCall(): Promise<void> {
    try {
      if (await windowExists(PERSON_CALL_WINDOW_LABEL)) return;
      if (this.isStopped()) return;
      const page = await listCalls();
      // An answer after the main window's shell went does nothing.
      if (this.isStopped()) return;
      if (page.items.some(ringsForViewer)) await this.open(INCOMING_CALL_WINDOW_URL, true);
    } catch {
      // A look-up is tried again on the next focus or connection.
    }
  }

  private async open(url: string, incoming: boolean): Promise<void> {
    if (this.openRunning) return;
    this.openRunning = true;
    this.update({ opening: true, error: null });
    try {
      if (await windowExists(PERSON_CALL_WINDOW_LABEL)) {
        // An existing window is only brought forward: the call window sets its own presentation.
        await showWindow(PERSON_CALL_WINDOW_LABEL);
        await focusWindow(PERSON_CALL_WINDOW_LABEL);
        this.update({ windowOpen: true });
        return;
      }
      this.createWindow(personCallWindowOptions(url, incoming), {
        onCreated: () => {
          this.update({ windowOpen: true });
          if (incoming) this.checkVisibleLater();
          else void this.showNewWindow();
        },
        onCreationError: (text) => {
          this.update({ error: text });
        },
      });
    } catch (failure) {
      this.update({ error: errorMessage(failure) });
    } finally {
      this.openRunning = false;
      this.update({ opening: false });
    }
  }

  private createWindow(
    options: Parameters<typeof createWebviewWindow>[0],
    handlers: CreationHandlers,
  ): void {
    this.creations.track(options, handlers);
  }

  private async showNewWindow(): Promise<void> {
    try {
      await showWindow(PERSON_CALL_WINDOW_LABEL);
      await focusWindow(PERSON_CALL_WINDOW_LABEL);
    } catch (failure) {
      this.update({ error: errorMessage(failure) });
    }
  }

  private checkVisibleLater(): void {
    if (this.visibilityTimer !== null) clearTimeout(this.visibilityTimer);
    this.visibilityTimer = setTimeout(() => {
      this.visibilityTimer = null;
      void this.giveUpUnlessVisible();
    }, CALL_WINDOW_VISIBLE_WITHIN_MS);
  }

  private async giveUpUnlessVisible(): Promise<void> {
    let visible: boolean;
    try {
      visible = await isWindowVisible(PERSON_CALL_WINDOW_LABEL);
    } catch {
      return;
    }
    if (visible || this.isStopped()) return;
    setIncomingRingtone(false).catch(ignore);
    this.update({ error: CALL_WINDOW_FAILED_TEXT });
    await requestWindowClose(PERSON_CALL_WINDOW_LABEL).catch(ignore);
    await bringWindowToFront();
  }
}
