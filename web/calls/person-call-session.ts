// The one-to-one call's phase machine, without its view: placing, ringing, accepting, declining,
// joining the media room, keeping the call alive and ending it. Everything it reaches outside
// itself comes in through `PersonCallPorts`, so tests drive it with fakes and a fake clock.
import type { CallActionWord } from '../service/endpoints/calls';
import type {
  Call,
  CallKind,
  CallWithMedia,
  MediaGrant,
  Page,
  UserSummary,
} from '../service/types';
import type { PersonCallRequest } from './call-requests';
import { callEndText, type CallPhase } from './call-texts';
import type { LoopingToneKind } from './call-tones';
import { settleWithin } from './call-window';
import { INITIAL_CALL_MEDIA_SNAPSHOT, type CallMediaSnapshot } from './media/call-media-snapshot';
import type { CallDeviceKind } from './media/call-room-port';

export const RINGING_REFRESH_MS = 4_000;
export const RINGING_GIVE_UP_MS = 60_000;
export const HEARTBEAT_MS = 15_000;
export const IDLE_POLL_MS = 10_000;
export const ELAPSED_TICK_MS = 1_000;
export const PEER_ABSENT_MS = 30_000;
export const CLOSE_AFTER_END_IN_WINDOW_MS = 1_200;
export const CLOSE_AFTER_END_IN_PAGE_MS = 2_400;

export const PERSON_CALL_TEXTS = {
  unanswered: 'Javob berilmadi',
  declined: "Qo'ng'iroqni rad etdingiz",
  ended: "Qo'ng'iroq yakunlandi",
  claimed: 'Boshqa qurilmada javob berildi',
  peerGone: 'Suhbatdosh qayta ulanmadi',
  mediaLost: 'Media aloqasi uzildi',
  incomingVideoBody: "Kiruvchi video qo'ng'iroq",
  incomingAudioBody: "Kiruvchi qo'ng'iroq",
} as const;

/** The notice of a call that comes while this screen's call is under way. */
export function waitingCallNotice(callerName: string): string {
  return `${callerName} qo'ng'iroq qilmoqda. Javob berish uchun joriy qo'ng'iroqni yakunlang.`;
}

/** The window's presentation while the controller runs in the call window. */
export type PresentationMode = 'windowed' | 'ringing' | 'immersive';

/** A media room as the session drives it (the call-media part's room object). */
export interface PersonCallRoom {
  readonly current: CallMediaSnapshot;
  connect(
    grant: Pick<MediaGrant, 'serverUrl' | 'participantToken'>,
    kind: CallKind,
    cameraAvailable: boolean,
    choices?: { readonly microphoneEnabled?: boolean; readonly cameraEnabled?: boolean },
  ): Promise<void>;
  disconnect(): Promise<void>;
  setMicrophoneEnabled(on: boolean): Promise<void>;
  setCameraEnabled(on: boolean): Promise<void>;
  setScreenSharing(on: boolean): Promise<void>;
  switchDevice(kind: CallDeviceKind, deviceId: string): Promise<void>;
  resumeAudio(): Promise<void>;
}

export interface PersonCallMedia {
  prepareCallDevices(
    kind: CallKind,
    checkMicrophone: boolean,
  ): Promise<{ readonly cameraAvailable: boolean; readonly notice: string | null }>;
  createRoom(onChange: (snapshot: CallMediaSnapshot) => void, onLost: () => void): PersonCallRoom;
  readonly initialSnapshot: CallMediaSnapshot;
}

/** The call window's own window, in native window mode only. */
export interface PersonCallWindowPort {
  setAlwaysOnTop(on: boolean): Promise<void>;
  setFullscreen(on: boolean): Promise<void>;
  isFullscreen(): Promise<boolean>;
  /** Calls `listener` after every change of the window's size; returns the function that stops. */
  onResized(listener: () => void): () => void;
  show(): Promise<void>;
  unminimize(): Promise<void>;
  focus(): Promise<void>;
  requestAttention(): Promise<void>;
  notify(title: string, body: string): Promise<void>;
}

export interface PersonCallPorts {
  startCall(start: {
    calleeId: string;
    kind: CallKind;
    idempotencyKey: string;
  }): Promise<CallWithMedia>;
  acceptCall(callId: string): Promise<CallWithMedia>;
  sendCallAction(callId: string, action: CallActionWord): Promise<Call>;
  getCall(callId: string): Promise<Call>;
  listCalls(): Promise<Page<Call>>;
  installationId(): Promise<string>;
  loadMedia(): Promise<PersonCallMedia>;
  tones: { start(kind: LoopingToneKind): void; stop(): void };
  setIncomingRingtone(playing: boolean): Promise<void>;
  emitRingAck(callId: string): void;
  isRealtimeConnected(): boolean;
  invalidateCalls(): void;
  /** The screen stays awake while wanted. */
  wakeLock: { want(on: boolean): void };
  /** Present only in native window mode. */
  window: PersonCallWindowPort | null;
  /** The finish action (the window destroys itself); none in a page. */
  onFinished: (() => void) | null;
  errorMessage(failure: unknown): string;
  now(): number;
}

export interface PersonCallState {
  readonly phase: CallPhase;
  readonly call: Call | null;
  readonly peer: UserSummary | null;
  readonly kind: CallKind;
  readonly media: CallMediaSnapshot;
  readonly failure: string | null;
  readonly notice: string | null;
  readonly endText: string | null;
  readonly elapsedSeconds: number;
  readonly serverRinging: boolean;
  readonly devicesOpen: boolean;
  readonly minimized: boolean;
  readonly busy: boolean;
  readonly lobby: PersonCallRequest | null;
  readonly lobbyMicrophone: boolean;
  readonly lobbyCamera: boolean;
  readonly ringtoneSilenced: boolean;
  readonly fullscreen: boolean;
  readonly hasRoom: boolean;
}

/** The presentation mode after a phase change (the kind is the call's). */
export function nextPresentationMode(
  mode: PresentationMode,
  phase: CallPhase,
  kind: CallKind,
): PresentationMode {
  if (phase === 'incoming') return 'ringing';
  if (mode !== 'ringing') return mode;
  return kind === 'VIDEO' || phase === 'ended' ? 'immersive' : 'windowed';
}

/** The phase an active call's media gives; null when the media says nothing about it. */
export function phaseFromMedia(
  phase: CallPhase,
  media: CallMediaSnapshot,
  wasActive: boolean,
): CallPhase | null {
  if (phase === 'ended' || phase === 'error') return null;
  if (media.connection === 'reconnecting') return 'reconnecting';
  if (media.connection === 'connected' && media.peerPresent) return 'active';
  return wasActive ? 'reconnecting' : 'connecting';
}

/** The screen is kept awake while the call rings for the viewer or runs. */
export function wantsScreenAwake(phase: CallPhase, call: Call | null): boolean {
  if (phase === 'ended' || phase === 'error' || call === null) return false;
  return (phase === 'incoming' && call.status === 'RINGING') || call.status === 'ACTIVE';
}

function ignore(): undefined {
  return undefined;
}

function ringsForViewer(call: Call): boolean {
  return call.status === 'RINGING' && call.viewer.role === 'CALLEE';
}

class Superseded extends Error {}

export class PersonCallSession {
  private snapshot: PersonCallState;
  private readonly watchers = new Set<() => void>();
  private generation = 0;
  private room: PersonCallRoom | null = null;
  private media: PersonCallMedia | null = null;
  private deviceId: string | null = null;
  private early: { ringing: Set<string>; accepted: Call | null; ended: Call | null } = {
    ringing: new Set(),
    accepted: null,
    ended: null,
  };
  private wasActive = false;
  private closeHandled = false;
  private mode: PresentationMode = 'windowed';
  private lobbyChoices: { microphoneEnabled: boolean; cameraEnabled: boolean } | null = null;
  private refreshing = false;
  /** A call that came while this screen's call was under way. */
  private waitingCall: { readonly id: string; readonly notice: string } | null = null;
  private expectIncoming: boolean;
  private closeTimer: ReturnType<typeof setTimeout> | null = null;
  private disposed = false;
  // Timers that follow the state (see sync).
  private ringingKey: string | null = null;
  private ringingTimers: ReturnType<typeof setTimeout>[] = [];
  private ringtoneKey: string | null = null;
  private ringtoneEpoch = 0;
  private activeKey: string | null = null;
  private activeTimers: ReturnType<typeof setInterval>[] = [];
  private activeSince = 0;
  private absentTimer: ReturnType<typeof setTimeout> | null = null;
  private idlePoll: ReturnType<typeof setInterval> | null = null;
  private lastPresentation: { phase: CallPhase; kind: CallKind } | null = null;

  constructor(
    private readonly ports: PersonCallPorts,
    options: { readonly expectIncoming?: boolean } = {},
  ) {
    this.expectIncoming = options.expectIncoming === true;
    this.snapshot = {
      phase: 'idle',
      call: null,
      peer: null,
      kind: 'AUDIO',
      media: INITIAL_CALL_MEDIA_SNAPSHOT,
      failure: null,
      notice: null,
      endText: null,
      elapsedSeconds: 0,
      serverRinging: false,
      devicesOpen: false,
      minimized: false,
      busy: false,
      lobby: null,
      lobbyMicrophone: true,
      lobbyCamera: true,
      ringtoneSilenced: false,
      fullscreen: false,
      hasRoom: false,
    };
    this.sync();
  }

  get state(): PersonCallState {
    return this.snapshot;
  }

  get presentationMode(): PresentationMode {
    return this.mode;
  }

  get nativeWindow(): boolean {
    return this.ports.window !== null;
  }

  subscribe = (watcher: () => void): (() => void) => {
    this.watchers.add(watcher);
    return () => {
      this.watchers.delete(watcher);
    };
  };

  getSnapshot = (): PersonCallState => this.snapshot;

  /** On unmount: nothing of the call outlives the view. */
  dispose(): void {
    this.disposed = true;
    this.generation += 1;
    this.ports.tones.stop();
    this.cancelCloseTimer();
    this.dropRoom();
    this.clearRinging();
    this.clearActive();
    this.clearAbsent();
    if (this.idlePoll !== null) clearInterval(this.idlePoll);
    this.idlePoll = null;
    this.ports.wakeLock.want(false);
    if (this.ringtoneKey !== null) {
      this.ringtoneKey = null;
      this.ringtoneEpoch += 1;
      this.ports.setIncomingRingtone(false).catch(ignore);
    }
  }

  // ---- requests and the lobby ----

  /** A request from the request store: acted on only while idle (a lobby shown is replaced). */
  takeRequest(request: PersonCallRequest, prejoin: boolean): void {
    if (this.snapshot.phase !== 'idle') return;
    if (prejoin) {
      this.set({
        lobby: request,
        lobbyMicrophone: true,
        lobbyCamera: request.kind === 'VIDEO',
        notice: null,
      });
      return;
    }
    void this.startOutgoing(request);
  }

  setLobbyMicrophone(on: boolean): void {
    this.set({ lobbyMicrophone: on });
  }

  setLobbyCamera(on: boolean): void {
    this.set({ lobbyCamera: on });
  }

  setNotice(notice: string | null): void {
    this.set({ notice });
  }

  /** The lobby's "Bekor qilish". */
  cancelLobby(): void {
    this.set({ lobby: null, notice: null });
    this.finish();
  }

  /** The lobby's "Qo'ng'iroq qilish". */
  callFromLobby(): void {
    const { lobby, lobbyMicrophone, lobbyCamera } = this.snapshot;
    if (lobby === null) return;
    this.lobbyChoices = { microphoneEnabled: lobbyMicrophone, cameraEnabled: lobbyCamera };
    this.set({ lobby: null });
    void this.startOutgoing(lobby);
  }

  // ---- outgoing ----

  async startOutgoing(request: PersonCallRequest): Promise<void> {
    const generation = this.advance();
    this.cancelCloseTimer();
    this.ports.tones.stop();
    this.wasActive = false;
    this.early = { ringing: new Set(), accepted: null, ended: null };
    this.set({
      phase: 'preparing',
      call: null,
      peer: request.peer,
      kind: request.kind,
      failure: null,
      notice: null,
      endText: null,
      serverRinging: false,
      devicesOpen: false,
      minimized: false,
    });
    const choices = this.lobbyChoices;
    this.lobbyChoices = null;
    try {
      const media = await this.loadMedia(generation);
      const prepared = await media.prepareCallDevices(
        choices?.cameraEnabled === false ? 'AUDIO' : request.kind,
        choices?.microphoneEnabled ?? true,
      );
      this.check(generation);
      this.set({ notice: prepared.notice });
      const started = await this.ports.startCall({
        calleeId: request.calleeId,
        kind: request.kind,
        idempotencyKey: request.token,
      });
      if (generation !== this.generation) {
        this.ports.sendCallAction(started.call.id, 'cancel').catch(ignore);
        return;
      }
      const call = started.call;
      const early = this.early;
      if (early.ended?.id === call.id) {
        this.set({ call });
        this.end(early.ended);
        return;
      }
      // Accepted before the answer came: straight to connecting, without a ringback at all.
      const accepted = early.accepted?.id === call.id ? early.accepted : null;
      this.set({
        call: accepted ?? call,
        phase: accepted === null ? 'outgoing' : 'connecting',
        serverRinging: early.ringing.has(call.id),
      });
      await this.joinRoom(generation, started.media, call.kind, prepared.cameraAvailable, {
        microphoneEnabled: choices?.microphoneEnabled ?? true,
        cameraEnabled: choices?.cameraEnabled ?? true,
      });
    } catch (failure) {
      if (failure instanceof Superseded || generation !== this.generation) return;
      this.fail(failure);
    }
  }

  /** "Qayta urinish": the same peer and kind, under a new key. */
  retry(newToken: string): void {
    const { peer, kind } = this.snapshot;
    if (this.snapshot.phase !== 'error' || peer === null) return;
    this.reset(false);
    void this.startOutgoing({ calleeId: peer.id, peer, kind, token: newToken });
  }

  // ---- incoming ----

  /** A call announced by "call.incoming" or found by a re-read. */
  takeIncoming(call: Call): void {
    if (this.snapshot.phase !== 'idle' || this.snapshot.call?.id === call.id) return;
    this.cancelCloseTimer();
    this.wasActive = false;
    this.set({
      lobby: null,
      call,
      peer: call.peer,
      kind: call.kind,
      failure: null,
      notice: null,
      endText: null,
      serverRinging: true,
      minimized: false,
      ringtoneSilenced: false,
      phase: 'incoming',
    });
    if (!this.nativeWindow) this.ports.tones.start('incoming');
    this.ports.emitRingAck(call.id);
    this.ports.installationId().then((id) => {
      this.deviceId = id;
    }, ignore);
    const port = this.ports.window;
    if (port !== null) {
      void (async () => {
        await port.show().catch(ignore);
        await port.unminimize().catch(ignore);
        const body =
          call.kind === 'VIDEO'
            ? PERSON_CALL_TEXTS.incomingVideoBody
            : PERSON_CALL_TEXTS.incomingAudioBody;
        await port.notify(call.peer.displayName, body).catch(ignore);
      })();
    }
  }

  async accept(): Promise<void> {
    const { phase, call, busy } = this.snapshot;
    if (phase !== 'incoming' || call === null || busy) return;
    const generation = this.advance();
    this.ports.tones.stop();
    this.set({ busy: true, failure: null, phase: 'connecting' });
    try {
      const [media, id] = await Promise.all([
        this.loadMedia(generation),
        this.ports.installationId(),
      ]);
      const prepared = await media.prepareCallDevices(call.kind, true);
      this.check(generation);
      this.deviceId = id;
      this.set({ notice: prepared.notice });
      const accepted = await this.ports.acceptCall(call.id);
      if (generation !== this.generation) {
        this.ports.sendCallAction(call.id, 'hangup').catch(ignore);
        return;
      }
      this.set({ call: accepted.call });
      await this.joinRoom(
        generation,
        accepted.media,
        accepted.call.kind,
        prepared.cameraAvailable,
        {
          microphoneEnabled: true,
          cameraEnabled: true,
        },
      );
    } catch (failure) {
      if (failure instanceof Superseded || generation !== this.generation) return;
      if (this.snapshot.call?.status === 'RINGING') {
        this.dropRoom();
        this.set({ failure: this.ports.errorMessage(failure), phase: 'incoming' });
        if (!this.nativeWindow) this.ports.tones.start('incoming');
      } else {
        this.fail(failure);
      }
    } finally {
      if (generation === this.generation) this.set({ busy: false });
    }
  }

  /** "Rad etish"; the window's close request passes the busy guard. Settles with the request. */
  decline(fromClose = false): Promise<unknown> {
    const { call, busy } = this.snapshot;
    if ((busy && !fromClose) || call === null) return Promise.resolve();
    this.set({ busy: true });
    const request = this.ports.sendCallAction(call.id, 'decline').catch(ignore);
    this.end(null, PERSON_CALL_TEXTS.declined, request);
    return request;
  }

  /** The end control ("Bekor qilish" / "Yakunlash"). Settles with the request. */
  hangUp(fromClose = false): Promise<unknown> {
    const { call, busy } = this.snapshot;
    if ((busy && !fromClose) || call === null) {
      if (call === null && this.snapshot.phase === 'preparing')
        this.end(null, PERSON_CALL_TEXTS.ended);
      return Promise.resolve();
    }
    const action: CallActionWord = call.viewer.actions.includes('CANCEL') ? 'cancel' : 'hangup';
    this.set({ busy: true });
    const request = this.ports.sendCallAction(call.id, action).catch(ignore);
    this.end(null, PERSON_CALL_TEXTS.ended, request);
    return request;
  }

  /** "Jiringlashni o'chirish" / "Jiringlashni yoqish". */
  toggleRingtoneSilenced(): void {
    const silenced = !this.snapshot.ringtoneSilenced;
    this.set({ ringtoneSilenced: silenced });
    if (!this.nativeWindow && this.snapshot.phase === 'incoming') {
      if (silenced) this.ports.tones.stop();
      else this.ports.tones.start('incoming');
    }
  }

  /** "Yopish" in phase "error". */
  close(): void {
    this.reset(true);
  }

  // ---- the window's close request ----

  /**
   * The window's close request: returns false when the close goes ahead at once; true when the
   * controller holds it, ends the call and then finishes itself.
   */
  handleCloseRequest(): boolean {
    const { phase } = this.snapshot;
    if (this.closeHandled || phase === 'idle' || phase === 'error' || phase === 'ended') {
      return false;
    }
    this.closeHandled = true;
    const request = phase === 'incoming' ? this.decline(true) : this.hangUp(true);
    void settleWithin(request).then(() => {
      this.finish();
    });
    return true;
  }

  // ---- presentation ----

  /** Escape: windowed at any time. */
  async leaveFullscreen(): Promise<void> {
    await this.applyMode('windowed', true);
  }

  /** The top bar's fullscreen button. */
  async toggleFullscreen(): Promise<void> {
    const port = this.ports.window;
    if (port === null) return;
    this.set({ devicesOpen: false });
    try {
      const entering = !(await port.isFullscreen());
      await port.setFullscreen(entering);
      this.set({ fullscreen: entering });
      await this.applyMode(entering ? 'immersive' : 'windowed', true);
    } catch (failure) {
      this.set({ notice: this.ports.errorMessage(failure) });
    }
  }

  setFullscreenKnown(fullscreen: boolean): void {
    if (fullscreen !== this.snapshot.fullscreen) this.set({ fullscreen });
  }

  /**
   * Follows the window's fullscreen state from its resize events, so the size button's label stays
   * true when the window manager or the user's keys change it. Returns the function that stops.
   */
  followFullscreen(): () => void {
    const port = this.ports.window;
    if (port === null) return () => undefined;
    let reads = 0;
    const read = () => {
      const asked = ++reads;
      port.isFullscreen().then((fullscreen) => {
        // Only the newest read counts: an older answer may describe an older size.
        if (asked === reads && !this.disposed) this.setFullscreenKnown(fullscreen);
      }, ignore);
    };
    return port.onResized(read);
  }

  setDevicesOpen(open: boolean): void {
    this.set({ devicesOpen: open });
  }

  setMinimized(minimized: boolean): void {
    this.set({ minimized });
  }

  // ---- media controls ----

  async mediaControl(
    action: (room: PersonCallRoom) => Promise<void>,
    guarded = true,
  ): Promise<void> {
    const room = this.room;
    if (room === null || (guarded && this.snapshot.busy)) return;
    if (guarded) this.set({ busy: true });
    try {
      await action(room);
    } catch (failure) {
      const silent = failure instanceof Error && failure.name === 'NotAllowedError';
      if (!silent) this.set({ notice: this.ports.errorMessage(failure) });
    } finally {
      if (guarded) this.set({ busy: false });
    }
  }

  // ---- refresh and real-time ----

  async refresh(): Promise<void> {
    if (this.refreshing || this.disposed) return;
    this.refreshing = true;
    try {
      const current = this.snapshot.call;
      if (current !== null) {
        const call = await this.ports.getCall(current.id);
        if (this.snapshot.call?.id !== call.id) return;
        if (call.status === 'ENDED') {
          if (this.snapshot.phase === 'error') this.set({ call });
          else if (this.snapshot.phase !== 'ended') this.end(call);
        } else {
          this.storeCall(call);
        }
        return;
      }
      if (this.snapshot.phase !== 'idle') return;
      const page = await this.ports.listCalls();
      // The answer may come after the phase moved on.
      if (!this.stillIdleWithoutCall()) return;
      const ringing = page.items.find(ringsForViewer);
      if (ringing !== undefined) {
        this.expectIncoming = false;
        this.takeIncoming(ringing);
      } else if (this.expectIncoming) {
        this.expectIncoming = false;
        this.ports.setIncomingRingtone(false).catch(ignore);
        this.finish();
      }
    } catch {
      // The next re-read tries again.
    } finally {
      this.refreshing = false;
    }
  }

  /**
   * "call.incoming": only a ringing call in which the viewer is the callee. A call the viewer
   * placed from another device comes as "call.incoming" too and must not offer to answer it.
   */
  onIncoming(call: Call): void {
    if (!ringsForViewer(call)) return;
    const { phase, call: current } = this.snapshot;
    // A second call does not ring over this one: no tone, no acknowledgement, only the notice.
    if (phase !== 'idle' && current?.id !== call.id) {
      const notice = waitingCallNotice(call.peer.displayName);
      this.waitingCall = { id: call.id, notice };
      this.set({ notice });
      return;
    }
    this.takeIncoming(call);
  }

  onRinging(callId: string): void {
    const { call, phase } = this.snapshot;
    if (call?.id !== callId) {
      if (phase === 'preparing') this.early.ringing.add(callId);
      return;
    }
    this.set({ serverRinging: true });
    if (phase === 'outgoing') this.ports.tones.start('ringback');
  }

  onAccepted(accepted: Call): void {
    const { call, phase } = this.snapshot;
    if (call === null) {
      if (phase === 'preparing') this.early.accepted = accepted;
      return;
    }
    if (call.id !== accepted.id) return;
    this.ports.tones.stop();
    this.set({ call: accepted, phase: 'connecting' });
  }

  onEnded(ended: Call): void {
    if (ended.id === this.waitingCall?.id) this.forgetWaitingCall();
    const { call, phase } = this.snapshot;
    if (call === null) {
      if (phase === 'preparing') this.early.ended = ended;
      return;
    }
    if (call.id !== ended.id) return;
    if (phase === 'error') this.set({ call: ended });
    else if (phase !== 'ended') this.end(ended);
  }

  onClaimed(callId: string, acceptedDeviceId: string | null): void {
    if (callId === this.waitingCall?.id) this.forgetWaitingCall();
    const { call, phase } = this.snapshot;
    if (call?.id !== callId || phase !== 'incoming') return;
    if (acceptedDeviceId !== null && acceptedDeviceId === this.deviceId) return;
    this.end(null, PERSON_CALL_TEXTS.claimed);
  }

  // ---- the steps ----

  // `pending` is the local decline or hang-up on its way to the service: the screen's finish waits
  // for it (at most the close-request wait), so tearing the window down cannot cut it off.
  private end(call: Call | null, text?: string, pending?: Promise<unknown>): void {
    const generation = this.advance();
    this.ports.tones.stop();
    this.dropRoom();
    this.set({
      media: this.media?.initialSnapshot ?? INITIAL_CALL_MEDIA_SNAPSHOT,
      hasRoom: false,
      ...(call === null ? {} : { call }),
      endText: text ?? (call === null ? null : callEndText(call)),
      failure: null,
      notice: null,
      busy: false,
      devicesOpen: false,
      minimized: false,
      phase: 'ended',
    });
    this.cancelCloseTimer();
    const settled = pending === undefined ? Promise.resolve() : settleWithin(pending);
    // Read again once the service has the decline or hang-up, not before it.
    void settled.then(() => {
      this.ports.invalidateCalls();
    });
    this.closeTimer = setTimeout(
      () => {
        this.closeTimer = null;
        void settled.then(() => {
          // A close request finishes the window itself; a new call keeps its screen.
          if (generation === this.generation) this.reset(!this.closeHandled);
        });
      },
      this.nativeWindow ? CLOSE_AFTER_END_IN_WINDOW_MS : CLOSE_AFTER_END_IN_PAGE_MS,
    );
  }

  private fail(failure: unknown): void {
    this.advance();
    this.ports.tones.stop();
    this.dropRoom();
    this.set({
      // The room is gone: nothing of it (its tracks, its connection) stays on the error screen.
      media: this.media?.initialSnapshot ?? INITIAL_CALL_MEDIA_SNAPSHOT,
      failure: this.ports.errorMessage(failure),
      busy: false,
      phase: 'error',
      hasRoom: false,
    });
    const call = this.snapshot.call;
    const sent =
      call !== null && call.status !== 'ENDED'
        ? this.ports
            .sendCallAction(call.id, call.status === 'RINGING' ? 'cancel' : 'hangup')
            .catch(ignore)
        : Promise.resolve();
    // Read again once the service has the cancel or hang-up, not before it.
    void settleWithin(sent).then(() => {
      this.ports.invalidateCalls();
    });
  }

  private reset(withFinish: boolean): void {
    this.advance();
    this.cancelCloseTimer();
    this.ports.tones.stop();
    this.dropRoom();
    this.early = { ringing: new Set(), accepted: null, ended: null };
    this.wasActive = false;
    this.set({
      call: null,
      peer: null,
      failure: null,
      notice: null,
      endText: null,
      elapsedSeconds: 0,
      serverRinging: false,
      devicesOpen: false,
      minimized: false,
      busy: false,
      media: this.media?.initialSnapshot ?? INITIAL_CALL_MEDIA_SNAPSHOT,
      hasRoom: false,
      phase: 'idle',
    });
    if (withFinish) this.finish();
    // In a page the screen stays: a call that waited and still rings is taken now. (A window
    // finishes; the main window looks for it once the window is gone.)
    if (this.waitingCall !== null && !this.nativeWindow) {
      this.waitingCall = null;
      void this.refresh();
    }
  }

  private finish(): void {
    this.ports.onFinished?.();
  }

  /** The waiting call ended or was answered elsewhere: its notice goes. */
  private forgetWaitingCall(): void {
    const notice = this.waitingCall?.notice;
    this.waitingCall = null;
    if (notice !== undefined && this.snapshot.notice === notice) this.set({ notice: null });
  }

  private async loadMedia(generation: number): Promise<PersonCallMedia> {
    this.media ??= await this.ports.loadMedia();
    this.check(generation);
    return this.media;
  }

  private async joinRoom(
    generation: number,
    grant: MediaGrant,
    kind: CallKind,
    cameraAvailable: boolean,
    choices: { microphoneEnabled: boolean; cameraEnabled: boolean },
  ): Promise<void> {
    this.dropRoom();
    const media = await this.loadMedia(generation);
    this.set({ media: media.initialSnapshot });
    const room = media.createRoom(
      (snapshot) => {
        if (this.room === room) this.onMedia(snapshot);
      },
      () => {
        if (this.room === room) void this.onMediaLost();
      },
    );
    this.room = room;
    this.set({ hasRoom: true });
    try {
      await room.connect(grant, kind, cameraAvailable, choices);
    } catch (failure) {
      if (this.room === room) this.dropRoom();
      else room.disconnect().catch(ignore);
      throw failure;
    }
    if (generation !== this.generation && this.room === room) this.dropRoom();
  }

  private dropRoom(): void {
    const room = this.room;
    this.room = null;
    if (room !== null) room.disconnect().catch(ignore);
    if (this.snapshot.hasRoom) this.set({ hasRoom: false });
  }

  private onMedia(media: CallMediaSnapshot): void {
    this.set({ media });
  }

  private async onMediaLost(): Promise<void> {
    const { phase, call } = this.snapshot;
    if (phase === 'ended' || phase === 'error' || call === null) return;
    const generation = this.generation;
    const latest = await this.ports.getCall(call.id).catch(() => null);
    if (generation !== this.generation) return;
    if (latest?.status === 'ENDED') this.end(latest);
    else this.fail(new Error(PERSON_CALL_TEXTS.mediaLost));
  }

  private async onPeerAbsent(): Promise<void> {
    const call = this.snapshot.call;
    if (call === null || !this.callRunsHere()) return;
    const generation = this.generation;
    const latest = await this.ports.getCall(call.id).catch(() => null);
    if (generation !== this.generation) return;
    if (this.snapshot.media.peerPresent) return;
    if (latest?.status === 'ENDED') this.end(latest);
    else this.fail(new Error(PERSON_CALL_TEXTS.peerGone));
  }

  private storeCall(call: Call): void {
    if (call.status === 'ACTIVE' && this.snapshot.phase === 'outgoing') this.ports.tones.stop();
    this.set({ call });
  }

  private stillIdleWithoutCall(): boolean {
    return this.snapshot.phase === 'idle' && this.snapshot.call === null && !this.disposed;
  }

  private advance(): number {
    this.generation += 1;
    return this.generation;
  }

  private check(generation: number): void {
    if (generation !== this.generation) throw new Superseded();
  }

  private cancelCloseTimer(): void {
    if (this.closeTimer !== null) clearTimeout(this.closeTimer);
    this.closeTimer = null;
  }

  private set(change: Partial<PersonCallState>): void {
    if (this.disposed) return;
    this.snapshot = { ...this.snapshot, ...change };
    this.sync();
    for (const watcher of this.watchers) watcher();
  }

  // ---- what follows the state: timers, tones, the ringtone and the presentation ----

  private sync(): void {
    const { phase, call, media } = this.snapshot;
    // The phase an active call's media gives.
    if (call?.status === 'ACTIVE') {
      const next = phaseFromMedia(phase, media, this.wasActive);
      if (next === 'active') this.wasActive = true;
      if (next !== null && next !== phase) {
        this.set({ phase: next });
        return;
      }
    }
    this.syncRinging();
    this.syncRingtone();
    this.syncActive();
    this.syncAbsent();
    this.syncIdlePoll();
    this.syncRingback();
    this.syncPresentation();
    if (!this.disposed) this.ports.wakeLock.want(wantsScreenAwake(phase, call));
  }

  private previousPhase: CallPhase = 'idle';

  private syncRingback(): void {
    const { phase } = this.snapshot;
    if (phase === this.previousPhase) return;
    const left = this.previousPhase;
    this.previousPhase = phase;
    if (phase === 'outgoing') this.ports.tones.start('ringback');
    else if (left === 'outgoing') this.ports.tones.stop();
  }

  private syncRinging(): void {
    const { phase, call } = this.snapshot;
    const key = phase === 'incoming' && call?.status === 'RINGING' ? call.id : null;
    if (key === this.ringingKey) return;
    this.clearRinging();
    this.ringingKey = key;
    if (key === null) return;
    this.ringingTimers.push(
      setInterval(() => {
        void this.refresh();
      }, RINGING_REFRESH_MS),
      setTimeout(() => {
        if (this.ringingKey === key) this.end(null, PERSON_CALL_TEXTS.unanswered);
      }, RINGING_GIVE_UP_MS),
    );
  }

  private clearRinging(): void {
    for (const timer of this.ringingTimers) clearTimeout(timer);
    this.ringingTimers = [];
    this.ringingKey = null;
  }

  private syncRingtone(): void {
    if (!this.nativeWindow) return;
    const { phase, call, ringtoneSilenced } = this.snapshot;
    const key =
      phase === 'incoming' && call?.status === 'RINGING'
        ? `${call.id}:${String(ringtoneSilenced)}`
        : null;
    if (key === this.ringtoneKey) return;
    const hadOne = this.ringtoneKey !== null;
    this.ringtoneKey = key;
    this.ringtoneEpoch += 1;
    const epoch = this.ringtoneEpoch;
    if (hadOne) {
      this.ports.tones.stop();
      this.ports.setIncomingRingtone(false).catch(ignore);
    }
    if (key === null) return;
    if (ringtoneSilenced) {
      this.ports.setIncomingRingtone(false).catch(ignore);
      return;
    }
    this.ports.setIncomingRingtone(true).then(
      () => {
        // A start answer that comes after the ringing ended is followed by another stop.
        if (epoch !== this.ringtoneEpoch) this.ports.setIncomingRingtone(false).catch(ignore);
      },
      () => {
        if (epoch === this.ringtoneEpoch) this.ports.tones.start('incoming');
      },
    );
  }

  private syncActive(): void {
    const { call } = this.snapshot;
    // A call that ended or failed here is over for this screen, whatever the service last said:
    // no heartbeat keeps it alive and no clock runs.
    const key = call?.status === 'ACTIVE' && this.callRunsHere() ? call.id : null;
    if (key === this.activeKey) return;
    this.clearActive();
    this.activeKey = key;
    if (key === null || call === null) {
      if (this.snapshot.elapsedSeconds !== 0) this.set({ elapsedSeconds: 0 });
      return;
    }
    const answered = call.answeredAt === null ? Number.NaN : Date.parse(call.answeredAt);
    this.activeSince = Number.isNaN(answered) ? this.ports.now() : answered;
    const beat = () => {
      this.ports.sendCallAction(key, 'heartbeat').catch(ignore);
    };
    const tick = () => {
      const elapsed = Math.max(0, Math.floor((this.ports.now() - this.activeSince) / 1000));
      if (elapsed !== this.snapshot.elapsedSeconds) this.set({ elapsedSeconds: elapsed });
    };
    this.activeTimers.push(setInterval(beat, HEARTBEAT_MS), setInterval(tick, ELAPSED_TICK_MS));
    beat();
    tick();
  }

  private clearActive(): void {
    for (const timer of this.activeTimers) clearInterval(timer);
    this.activeTimers = [];
    this.activeKey = null;
  }

  private syncAbsent(): void {
    const { call, media } = this.snapshot;
    const absent =
      call?.status === 'ACTIVE' &&
      this.callRunsHere() &&
      media.connection === 'connected' &&
      !media.peerPresent;
    if (!absent) {
      this.clearAbsent();
      return;
    }
    if (this.absentTimer !== null) return;
    this.absentTimer = setTimeout(() => {
      this.absentTimer = null;
      void this.onPeerAbsent();
    }, PEER_ABSENT_MS);
  }

  /** False once the call ended or failed on this screen. */
  private callRunsHere(): boolean {
    const { phase } = this.snapshot;
    return phase !== 'ended' && phase !== 'error';
  }

  private clearAbsent(): void {
    if (this.absentTimer !== null) clearTimeout(this.absentTimer);
    this.absentTimer = null;
  }

  private syncIdlePoll(): void {
    const idle = this.snapshot.phase === 'idle' && !this.disposed;
    if (idle && this.idlePoll === null) {
      this.idlePoll = setInterval(() => {
        if (!this.ports.isRealtimeConnected()) void this.refresh();
      }, IDLE_POLL_MS);
    } else if (!idle && this.idlePoll !== null) {
      clearInterval(this.idlePoll);
      this.idlePoll = null;
    }
  }

  private syncPresentation(): void {
    if (!this.nativeWindow) return;
    const { phase, kind } = this.snapshot;
    const last = this.lastPresentation;
    if (last !== null && last.phase === phase && last.kind === kind) return;
    this.lastPresentation = { phase, kind };
    const next = nextPresentationMode(this.mode, phase, kind);
    if (next !== this.mode || next === 'ringing') void this.applyMode(next, false);
  }

  private async applyMode(mode: PresentationMode, force: boolean): Promise<void> {
    const port = this.ports.window;
    if (port === null) return;
    if (!force && mode === this.mode && mode !== 'ringing') return;
    this.mode = mode;
    const steps: (() => Promise<void>)[] =
      mode === 'ringing'
        ? [
            () => port.setAlwaysOnTop(true),
            () => port.setFullscreen(true),
            () => port.show(),
            () => port.unminimize(),
            () => port.focus(),
            () => port.requestAttention(),
          ]
        : mode === 'immersive'
          ? [() => port.setAlwaysOnTop(false)]
          : [() => port.setAlwaysOnTop(false), () => port.setFullscreen(false)];
    for (const step of steps) await step().catch(ignore);
    if (mode === 'ringing') this.set({ fullscreen: true });
    if (mode === 'windowed') this.set({ fullscreen: false });
  }
}
