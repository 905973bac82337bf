// The main window's side of one-to-one calls in the desktop shell: it rings for incoming calls,
// opens the call window for every call, and keeps what the dock shows.
import { errorMessage } from '../../service/api-error';
import { getCall, listCalls, sendCallAction } from '../../service/endpoints/calls';
import { showDesktopNotification } from '../../service/native/notifications';
import { setIncomingRingtone } from '../../service/native/ringtone';
import {
  focusWindow,
  isWindowVisible,
  onWindowDestroyed,
  requestWindowClose,
  showWindow,
  windowExists,
} from '../../service/native/webview-window';
import { bringWindowToFront } from '../../service/native/window';
import {
  CALL_RING_ACK_EVENT,
  CallPayloadSchema,
  REALTIME_CONNECTED_EVENT,
  emitRealtime,
  ringStopCallId,
  subscribeRealtime,
} from '../../service/realtime';
import type { Call } from '../../service/types';
import { onCallEndedReported } from './call-ended-report';
import { personCallRequestStore, type PersonCallRequest } from '../shared/call-requests';
import { callEndText } from '../shared/call-texts';
import { CallWindowDockModel } from '../shared/call-window-dock-model';
import { GROUP_CALL_WINDOW_LABEL, PERSON_CALL_WINDOW_LABEL } from '../shared/call-window-labels';
import {
  INCOMING_CALL_WINDOW_URL,
  outgoingCallWindowUrl,
  personCallWindowOptions,
} from './person-call-window-options';

/** How long an incoming call's window has to show itself before the main window gives up. */
export const CALL_WINDOW_VISIBLE_WITHIN_MS = 8_000;
export const CALL_WINDOW_FAILED_TEXT = "Qo'ng'iroq oynasini ochib bo'lmadi";
/** The notice of a call that came during a group call. */
export const WAITING_CALL_TEXT =
  "Qo'ng'iroq paytida kiruvchi qo'ng'iroq. Javob berish uchun joriy qo'ng'iroqni yakunlang.";

function ringsForViewer(call: Call): boolean {
  return call.status === 'RINGING' && call.viewer.role === 'CALLEE';
}

function ignore(): undefined {
  return undefined;
}

export interface PersonCallWindowDriverOptions {
  /** A call window reported that its call ended: the main window's call history is stale. */
  readonly onCallEnded?: () => void;
}

export class PersonCallWindowDriver {
  private readonly dock = new CallWindowDockModel(PERSON_CALL_WINDOW_LABEL, (callId) =>
    this.endAbandoned(callId),
  );
  private lastToken: string | null = null;
  private rungCallId: string | null = null;
  /** A call that came while a call window ran, held back from ringing. */
  private waitingCallId: string | null = null;
  private stopped = false;
  private readonly cleanups: (() => void)[] = [];
  private visibilityTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly options: PersonCallWindowDriverOptions = {}) {}

  readonly subscribe = this.dock.subscribe;
  readonly snapshot = this.dock.snapshot;

  /** Starts listening; returns the function that stops everything. */
  start(): () => void {
    this.stopped = false;
    this.cleanups.push(
      subscribeRealtime('call.incoming', (payload) => {
        void this.onIncoming(payload);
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
      this.dock.watch(() => {
        this.afterCallWindow();
      }),
      onWindowDestroyed(GROUP_CALL_WINDOW_LABEL, () => {
        this.afterCallWindow();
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

  goToWindow(): Promise<void> {
    return this.dock.goToWindow();
  }

  dismissError(): void {
    this.dock.dismissError();
  }

  private isStopped(): boolean {
    return this.stopped;
  }

  private stop(): void {
    this.stopped = true;
    for (const cleanup of this.cleanups.splice(0)) cleanup();
    if (this.visibilityTimer !== null) clearTimeout(this.visibilityTimer);
    this.visibilityTimer = null;
  }

  private onRequest(request: PersonCallRequest | null): void {
    if (request === null || request.token === this.lastToken) return;
    this.lastToken = request.token;
    personCallRequestStore.getState().consume();
    void this.open(outgoingCallWindowUrl(request.calleeId, request.kind, request.peer), false);
  }

  private async onIncoming(payload: unknown): Promise<void> {
    const parsed = CallPayloadSchema.safeParse(payload);
    // A call the viewer placed from another device also comes as "call.incoming": no ring.
    if (!parsed.success || !ringsForViewer(parsed.data.call)) return;
    const call = parsed.data.call;
    const callId = call.id;
    const running = await this.runningCallWindow();
    if (this.isStopped()) return;
    if (running !== null) {
      // The same call again (its window is still opening) is already being rung.
      if (callId !== this.rungCallId) this.holdBack(call, running);
      return;
    }
    this.rungCallId = callId;
    setIncomingRingtone(true).catch(ignore);
    emitRealtime(CALL_RING_ACK_EVENT, { callId });
    void this.open(INCOMING_CALL_WINDOW_URL, true);
  }

  /**
   * A call that comes while a call window runs does not ring over that call: no ringtone, no
   * acknowledgement (the caller's side keeps "Chaqiruv yuborildi…" until the viewer's other
   * devices ring or the service gives up), no window brought forward. The one-to-one call window
   * tells the viewer itself; over a group call a silent desktop notification does. Once that
   * window is gone, a call still ringing is looked for and rings then.
   */
  private holdBack(call: Call, running: 'person' | 'group'): void {
    this.waitingCallId = call.id;
    if (running === 'person') return;
    void showDesktopNotification({
      title: call.peer.displayName,
      body: WAITING_CALL_TEXT,
      largeBody: WAITING_CALL_TEXT,
      summary: WAITING_CALL_TEXT,
      group: 'calls',
      autoCancel: true,
      extra: {},
    }).catch(ignore);
  }

  /** The call window that runs now, if any; a failed look counts as none. */
  private async runningCallWindow(): Promise<'person' | 'group' | null> {
    const [person, group] = await Promise.all([
      windowExists(PERSON_CALL_WINDOW_LABEL).catch(() => false),
      windowExists(GROUP_CALL_WINDOW_LABEL).catch(() => false),
    ]);
    return person ? 'person' : group ? 'group' : null;
  }

  private afterCallWindow(): void {
    if (this.waitingCallId === null) return;
    this.waitingCallId = null;
    void this.lookForRingingCall();
  }

  private onRingStop(payload: unknown): void {
    const callId = ringStopCallId(payload);
    if (callId !== null && callId === this.waitingCallId) this.waitingCallId = null;
    if (callId === null || callId !== this.rungCallId) return;
    this.rungCallId = null;
    setIncomingRingtone(false).catch(ignore);
  }

  /**
   * The call window went while it held a call: nobody is left in that call here, so it is
   * cancelled or hung up at the service (unless it ended meanwhile), and the dock says how it ended.
   */
  private async endAbandoned(callId: string): Promise<string> {
    let call = await getCall(callId);
    if (call.status !== 'ENDED') {
      const action = call.viewer.actions.includes('CANCEL') ? 'cancel' : 'hangup';
      call = await sendCallAction(callId, action);
    }
    this.options.onCallEnded?.();
    return callEndText(call);
  }

  private async lookForRingingCall(): Promise<void> {
    try {
      if (await windowExists(PERSON_CALL_WINDOW_LABEL)) return;
      if (this.isStopped()) return;
      const page = await listCalls();
      // An answer after the main window's shell went does nothing.
      if (this.isStopped()) return;
      const ringing = page.items.find(ringsForViewer);
      if (ringing === undefined) return;
      // Not over a group call either: looked for again once its window is gone.
      if (await windowExists(GROUP_CALL_WINDOW_LABEL).catch(() => false)) {
        this.waitingCallId = ringing.id;
        return;
      }
      await this.open(INCOMING_CALL_WINDOW_URL, true);
    } catch {
      // A look-up is tried again on the next focus or connection.
    }
  }

  private async open(url: string, incoming: boolean): Promise<void> {
    await this.dock.open(personCallWindowOptions(url, incoming), () => {
      if (incoming) this.checkVisibleLater();
      else void this.showNewWindow();
    });
  }

  private async showNewWindow(): Promise<void> {
    try {
      await showWindow(PERSON_CALL_WINDOW_LABEL);
      await focusWindow(PERSON_CALL_WINDOW_LABEL);
    } catch (failure) {
      this.dock.update({ error: errorMessage(failure) });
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
    this.dock.update({ error: CALL_WINDOW_FAILED_TEXT });
    await requestWindowClose(PERSON_CALL_WINDOW_LABEL).catch(ignore);
    await bringWindowToFront();
  }
}
