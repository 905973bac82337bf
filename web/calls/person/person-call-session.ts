// Past 500 lines on purpose: every step of the call shares the same fields; its parts live apart.
// The one-to-one call's phase machine, without its view: placing, ringing, accepting, declining,
// joining the media room, keeping the call alive and ending it. Everything it reaches outside
// itself comes in through `PersonCallPorts`, so tests drive it with fakes and a fake clock. Its
// timers, its sounds, the call window's presentation and the media room are parts of their own.
import type { CallActionWord } from '../../service/endpoints/calls';
import { randomUuid } from '../../service/installation';
import type { Call, CallWithMedia } from '../../service/types';
import { AttemptKeys, refusedByService } from '../../service/write-outcome';
import type { PersonCallRequest } from '../shared/call-requests';
import { settleWithin } from '../shared/call-window';
import { PersonCallMachine, Superseded } from './person-call-machine';
import type { HeldPersonCall, PlacedDevices } from './person-call-hold';
import type { PersonCallPorts } from './person-call-ports';
import type { PersonCallRoom } from '../shared/session-media';
import type { PresentationMode } from './person-call-presentation';
import {
  PERSON_CALL_TEXTS,
  ringsForViewer,
  ringsFromViewer,
  waitingCallNotice,
  type PersonCallState,
} from './person-call-state';

function ignore(): undefined {
  return undefined;
}

/** Where the devices a start goes with are not known: both stay off, and the screen says so. */
const DEVICES_OFF: PlacedDevices = { microphoneEnabled: false, cameraEnabled: false };

/** The keys of one request's starts: the request's own token first, then new ones. */
function startKeysFrom(token: string): AttemptKeys {
  let first: string | null = token;
  return new AttemptKeys(() => {
    const key = first ?? randomUuid();
    first = null;
    return key;
  });
}

export class PersonCallSession {
  private readonly machine: PersonCallMachine;
  private deviceId: string | null = null;
  /** What the service said of a call before its start answer came. */
  private early: { ringing: Set<string>; accepted: Call | null; ended: Call | null } = {
    ringing: new Set(),
    accepted: null,
    ended: null,
  };
  private lobbyChoices: PlacedDevices | null = null;
  /** The next start goes with devices nobody chose (a start sent again after the page came back). */
  private devicesUnknown = false;
  /** The keys of the latest request's starts; a start whose answer never came keeps its key. */
  private startKeys: AttemptKeys | null = null;
  /** The start in flight, settled once it is answered and whatever it made is dealt with. */
  private startSettled: Promise<void> | null = null;
  /** The callee of the start on the error screen whose answer never came: it may be ringing. */
  private unansweredStartTo: string | null = null;
  /** Starts sent so far: a look-up for a lost one never cancels a call placed after it. */
  private startsSent = 0;
  private refreshing = false;
  /** A call that came while this screen's call was under way. */
  private waitingCall: { readonly id: string; readonly notice: string } | null = null;
  private expectIncoming: boolean;

  constructor(
    private readonly ports: PersonCallPorts,
    options: { readonly expectIncoming?: boolean } = {},
  ) {
    this.expectIncoming = options.expectIncoming === true;
    this.machine = new PersonCallMachine(ports, {
      refresh: () => void this.refresh(),
      afterReset: () => {
        this.early = { ringing: new Set(), accepted: null, ended: null };
        // In a page the screen stays: a call that waited and still rings is taken now. (A window
        // finishes; the main window looks for it once the window is gone.)
        if (this.waitingCall !== null && !this.nativeWindow) {
          this.waitingCall = null;
          void this.refresh();
        }
      },
    });
  }

  get state(): PersonCallState {
    return this.machine.state;
  }

  get presentationMode(): PresentationMode {
    return this.machine.presentationMode;
  }

  get nativeWindow(): boolean {
    return this.machine.nativeWindow;
  }

  subscribe = (watcher: () => void): (() => void) => this.machine.subscribe(watcher);

  getSnapshot = (): PersonCallState => this.machine.state;

  /** On unmount: nothing of the call outlives the view. */
  dispose(): void {
    this.machine.dispose();
  }

  // ---- requests and the lobby ----

  /** A request from the request store: acted on only while idle (a lobby shown is replaced). */
  takeRequest(request: PersonCallRequest, prejoin: boolean): void {
    if (this.state.phase !== 'idle') return;
    // The window's address names the call this window placed before its page came back: no
    // second call, the page returns to that one.
    if (this.ports.hold?.read() != null) return;
    // Its start was sent before the page came back: sent again under the same key, it gives the
    // call the service may already hold, never a second one.
    const placing = this.ports.hold?.placing() ?? null;
    if (placing !== null) {
      this.lobbyChoices = placing.devices ?? DEVICES_OFF;
      this.devicesUnknown = placing.devices === null;
      void this.startOutgoing({ ...request, token: placing.key });
      return;
    }
    if (prejoin) {
      this.machine.set({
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
    this.machine.set({ lobbyMicrophone: on });
  }

  setLobbyCamera(on: boolean): void {
    this.machine.set({ lobbyCamera: on });
  }

  setNotice(notice: string | null): void {
    this.machine.set({ notice });
  }

  /** The lobby's "Bekor qilish". */
  cancelLobby(): void {
    this.machine.set({ lobby: null, notice: null });
    this.machine.finish();
  }

  /** The lobby's "Qo'ng'iroq qilish". */
  callFromLobby(): void {
    const { lobby, lobbyMicrophone, lobbyCamera } = this.state;
    if (lobby === null) return;
    this.lobbyChoices = { microphoneEnabled: lobbyMicrophone, cameraEnabled: lobbyCamera };
    this.machine.set({ lobby: null });
    void this.startOutgoing(lobby);
  }

  // ---- outgoing ----

  /**
   * Places the call of `request`. `keys` are the keys of its earlier starts (a retry's): a start
   * whose answer never came may have made the call, so it goes out again under the same key and
   * gets that call back; only a 4xx or a call made lets the next start take a new key.
   */
  async startOutgoing(
    request: PersonCallRequest,
    keys: AttemptKeys = startKeysFrom(request.token),
  ): Promise<void> {
    this.startKeys = keys;
    this.startSettled = null;
    this.unansweredStartTo = null;
    const generation = this.machine.advance();
    this.machine.beginCall();
    this.ports.tones.stop();
    this.early = { ringing: new Set(), accepted: null, ended: null };
    this.machine.set({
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
    const devicesUnknown = this.devicesUnknown;
    this.lobbyChoices = null;
    this.devicesUnknown = false;
    const devices: PlacedDevices = {
      microphoneEnabled: choices?.microphoneEnabled ?? true,
      cameraEnabled: choices?.cameraEnabled ?? true,
    };
    try {
      const media = await this.machine.loadMedia(generation);
      const prepared = await media.prepareCallDevices(
        choices?.cameraEnabled === false ? 'AUDIO' : request.kind,
        choices?.microphoneEnabled ?? true,
      );
      this.machine.check(generation);
      this.machine.set({
        notice: devicesUnknown ? PERSON_CALL_TEXTS.devicesOff : prepared.notice,
      });
      const sending = this.sendStart(request.calleeId, request.kind, keys, devices, generation);
      this.startSettled = sending.then(ignore, ignore);
      const started = await sending;
      if (started === null) return;
      const call = started.call;
      this.ports.hold?.hold({
        callId: call.id,
        grant: started.media,
        cameraAvailable: prepared.cameraAvailable,
        ...devices,
      });
      const early = this.early;
      // A start sent again after the page came back may give a call that is already over.
      const ended =
        call.status === 'ENDED' ? call : early.ended?.id === call.id ? early.ended : null;
      if (ended !== null) {
        this.machine.set({ call });
        this.machine.end(ended);
        return;
      }
      // Accepted before the answer came: straight to connecting, without a ringback at all.
      const accepted = early.accepted?.id === call.id ? early.accepted : null;
      this.machine.set({
        call: accepted ?? call,
        phase: accepted === null ? 'outgoing' : 'connecting',
        serverRinging: early.ringing.has(call.id),
      });
      await this.machine.joinRoom(
        generation,
        started.media,
        call.kind,
        prepared.cameraAvailable,
        devices,
      );
    } catch (failure) {
      if (failure instanceof Superseded || generation !== this.machine.generation) return;
      this.machine.fail(failure);
    }
  }

  /**
   * Sends the start under the content's key: null when the call was given up on meanwhile (the
   * call it made, or may have made, is cancelled before this settles).
   */
  private async sendStart(
    calleeId: string,
    kind: PersonCallRequest['kind'],
    keys: AttemptKeys,
    devices: PlacedDevices,
    generation: number,
  ): Promise<CallWithMedia | null> {
    const start = { calleeId, kind };
    const key = keys.for(start);
    this.ports.hold?.place(key, devices);
    this.startsSent += 1;
    let started;
    try {
      started = await this.ports.startCall({ ...start, idempotencyKey: key });
    } catch (failure) {
      if (refusedByService(failure)) {
        // No call was made: neither a retry nor a page that comes back sends this key again.
        keys.renew();
        this.ports.hold?.release();
      } else if (generation !== this.machine.generation) {
        await this.cancelUnansweredStart(calleeId);
      } else {
        this.unansweredStartTo = calleeId;
      }
      throw failure;
    }
    keys.renew();
    if (generation !== this.machine.generation) {
      await this.ports.sendCallAction(started.call.id, 'cancel').catch(ignore);
      return null;
    }
    return started;
  }

  /**
   * A start given up on whose answer never came may have made the call, and the callee may be
   * ringing: the viewer's calls are read, and a call of theirs still ringing that person is
   * cancelled. A failed read leaves it to ring out at the service.
   */
  private async cancelUnansweredStart(calleeId: string): Promise<void> {
    const sentBefore = this.startsSent;
    try {
      const page = await this.ports.listCalls();
      if (this.startsSent !== sentBefore) return;
      const ringing = page.items.find((call) => call.peer.id === calleeId && ringsFromViewer(call));
      if (ringing !== undefined) await this.ports.sendCallAction(ringing.id, 'cancel');
    } catch {
      // Nothing more can be done from here.
    }
  }

  /**
   * "Qayta urinish": the same peer and kind. A start whose answer never came goes out again under
   * its key (the callee may already be ringing); otherwise under a new one.
   */
  retry(): void {
    const { peer, kind } = this.state;
    if (this.state.phase !== 'error' || peer === null) return;
    this.machine.reset(false);
    const keys = this.startKeys ?? new AttemptKeys();
    const token = keys.for({ calleeId: peer.id, kind });
    void this.startOutgoing({ calleeId: peer.id, peer, kind, token }, keys);
  }

  // ---- incoming ----

  /** A call announced by "call.incoming" or found by a re-read. */
  takeIncoming(call: Call): void {
    if (this.state.phase !== 'idle' || this.state.call?.id === call.id) return;
    this.machine.beginCall();
    this.machine.set({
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
    const { phase, call, busy } = this.state;
    if (phase !== 'incoming' || call === null || busy) return;
    const generation = this.machine.advance();
    this.ports.tones.stop();
    this.machine.set({ busy: true, failure: null, phase: 'connecting' });
    try {
      const [media, id] = await Promise.all([
        this.machine.loadMedia(generation),
        this.ports.installationId(),
      ]);
      const prepared = await media.prepareCallDevices(call.kind, true);
      this.machine.check(generation);
      this.deviceId = id;
      this.machine.set({ notice: prepared.notice });
      const accepted = await this.ports.acceptCall(call.id);
      if (generation !== this.machine.generation) {
        this.ports.sendCallAction(call.id, 'hangup').catch(ignore);
        return;
      }
      this.machine.set({ call: accepted.call });
      this.ports.hold?.hold({
        callId: accepted.call.id,
        grant: accepted.media,
        cameraAvailable: prepared.cameraAvailable,
        microphoneEnabled: true,
        cameraEnabled: true,
      });
      await this.machine.joinRoom(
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
      if (failure instanceof Superseded || generation !== this.machine.generation) return;
      if (this.state.call?.status === 'RINGING') {
        this.machine.dropRoom();
        this.machine.set({ failure: this.ports.errorMessage(failure), phase: 'incoming' });
        if (!this.nativeWindow) this.ports.tones.start('incoming');
      } else {
        this.machine.fail(failure);
      }
    } finally {
      if (generation === this.machine.generation) this.machine.set({ busy: false });
    }
  }

  /** "Rad etish"; the window's close request passes the busy guard. Settles with the request. */
  decline(fromClose = false): Promise<unknown> {
    const { call, busy } = this.state;
    if ((busy && !fromClose) || call === null) return Promise.resolve();
    this.machine.set({ busy: true });
    const request = this.ports.sendCallAction(call.id, 'decline').catch(ignore);
    this.machine.end(null, PERSON_CALL_TEXTS.declined, request);
    return request;
  }

  /** The end control ("Bekor qilish" / "Yakunlash"). Settles with the request. */
  hangUp(fromClose = false): Promise<unknown> {
    const { call, busy } = this.state;
    if ((busy && !fromClose) || call === null) {
      if (call === null && this.state.phase === 'preparing') {
        // A start in flight cancels what it made once it settles; the window waits for that.
        const settled = this.startSettled ?? Promise.resolve();
        this.machine.end(null, PERSON_CALL_TEXTS.ended, settled);
        return settled;
      }
      return Promise.resolve();
    }
    const action: CallActionWord = call.viewer.actions.includes('CANCEL') ? 'cancel' : 'hangup';
    this.machine.set({ busy: true });
    const request = this.ports.sendCallAction(call.id, action).catch(ignore);
    this.machine.end(null, PERSON_CALL_TEXTS.ended, request);
    return request;
  }

  /** "Jiringlashni o'chirish" / "Jiringlashni yoqish". */
  toggleRingtoneSilenced(): void {
    const silenced = !this.state.ringtoneSilenced;
    this.machine.set({ ringtoneSilenced: silenced });
    if (!this.nativeWindow && this.state.phase === 'incoming') {
      if (silenced) this.ports.tones.stop();
      else this.ports.tones.start('incoming');
    }
  }

  /** "Yopish" in phase "error": the user gives the call up, with any start left unanswered. */
  close(): void {
    const giving = this.giveUpUnansweredStart();
    if (giving === null) {
      this.machine.reset(true);
      return;
    }
    this.machine.reset(false);
    const generation = this.machine.generation;
    // A window stays, briefly, for the cancel of a call the lost start may have made.
    void settleWithin(giving).then(() => {
      if (generation === this.machine.generation) this.machine.finish();
    });
  }

  /**
   * Lets the hold go and cancels the call a start left unanswered may have made; null when no
   * start was left so.
   */
  private giveUpUnansweredStart(): Promise<void> | null {
    this.ports.hold?.release();
    const calleeId = this.unansweredStartTo;
    this.unansweredStartTo = null;
    return calleeId === null ? null : this.cancelUnansweredStart(calleeId);
  }

  // ---- the window's end: its close request and the program's quit ----

  /**
   * What ends the call here as the window goes, whatever ends it: the decline while it rings, the
   * hang-up or cancel while it runs or is placed, on the error screen what "Yopish" does, and an
   * end already on its way. Null when nothing is left to end at the service.
   */
  private endAsWindowGoes(): Promise<unknown> | null {
    const { phase } = this.state;
    switch (phase) {
      case 'idle':
        return null;
      case 'incoming':
        return this.decline(true);
      case 'error': {
        const giving = this.giveUpUnansweredStart();
        const ending = this.machine.ending;
        if (giving === null) return ending;
        return ending === null ? giving : Promise.all([ending, giving]);
      }
      case 'ended':
        return this.machine.ending;
      case 'preparing':
      case 'outgoing':
      case 'connecting':
      case 'active':
      case 'reconnecting':
        return this.hangUp(true);
    }
  }

  /**
   * The window's close request: returns false when the close goes ahead at once; true when the
   * controller holds it, ends the call (or lets an end on its way reach the service) and then
   * finishes itself.
   */
  handleCloseRequest(): boolean {
    if (this.machine.closeHandled) return false;
    const request = this.endAsWindowGoes();
    if (request === null) return false;
    this.machine.closeHandled = true;
    void settleWithin(request).then(() => {
      this.machine.finish();
    });
    return true;
  }

  /**
   * The program quits: the call ends as a close would end it. Settles once the service has that,
   * or after the close-request wait, well within the shell's wait for the quit.
   */
  endOnQuit(): Promise<void> {
    this.machine.closeHandled = true;
    const request = this.endAsWindowGoes();
    return request === null ? Promise.resolve() : settleWithin(request);
  }

  // ---- presentation ----

  /** Escape: windowed at any time. */
  async leaveFullscreen(): Promise<void> {
    await this.machine.presentation.apply('windowed', true);
  }

  /** The top bar's fullscreen button. */
  async toggleFullscreen(): Promise<void> {
    const port = this.ports.window;
    if (port === null) return;
    this.machine.set({ devicesOpen: false });
    try {
      const entering = !(await port.isFullscreen());
      await port.setFullscreen(entering);
      this.machine.set({ fullscreen: entering });
      await this.machine.presentation.apply(entering ? 'immersive' : 'windowed', true);
    } catch (failure) {
      this.machine.set({ notice: this.ports.errorMessage(failure) });
    }
  }

  setFullscreenKnown(fullscreen: boolean): void {
    if (fullscreen !== this.state.fullscreen) this.machine.set({ fullscreen });
  }

  /**
   * Follows the window's fullscreen state from its resize events, so the size button's label stays
   * true when the window manager or the user's keys change it. Returns the function that stops.
   */
  followFullscreen(): () => void {
    return this.machine.presentation.followFullscreen((fullscreen) => {
      if (!this.machine.disposed) this.setFullscreenKnown(fullscreen);
    });
  }

  setDevicesOpen(open: boolean): void {
    this.machine.set({ devicesOpen: open });
  }

  setMinimized(minimized: boolean): void {
    this.machine.set({ minimized });
  }

  // ---- media controls ----

  async mediaControl(
    action: (room: PersonCallRoom) => Promise<void>,
    guarded = true,
  ): Promise<void> {
    const room = this.machine.rooms.current;
    if (room === null || (guarded && this.state.busy)) return;
    if (guarded) this.machine.set({ busy: true });
    try {
      await action(room);
    } catch (failure) {
      const silent = failure instanceof Error && failure.name === 'NotAllowedError';
      if (!silent) this.machine.set({ notice: this.ports.errorMessage(failure) });
    } finally {
      if (guarded) this.machine.set({ busy: false });
    }
  }

  // ---- refresh and real-time ----

  async refresh(): Promise<void> {
    if (this.refreshing || this.machine.disposed) return;
    this.refreshing = true;
    try {
      const current = this.state.call;
      if (current !== null) {
        const call = await this.ports.getCall(current.id);
        if (this.state.call?.id !== call.id) return;
        if (call.status === 'ENDED') {
          if (this.state.phase === 'error') this.machine.set({ call });
          else if (this.state.phase !== 'ended') this.machine.end(call);
        } else {
          this.storeCall(call);
        }
        return;
      }
      if (this.state.phase !== 'idle') return;
      const held = this.ports.hold?.read() ?? null;
      if (held !== null) {
        await this.returnToHeld(held);
        return;
      }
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
        this.machine.finish();
      }
    } catch {
      // The next re-read tries again.
    } finally {
      this.refreshing = false;
    }
  }

  /**
   * The window's page came back after its engine process ended, holding a call: back into that
   * call with the grant it had. A call over meanwhile shows its end; a room that cannot be joined
   * again finishes the window, and the main window, which knows the call, ends it at the service
   * and says so. A failed read is tried again by the next re-read.
   */
  private async returnToHeld(held: HeldPersonCall): Promise<void> {
    const call = await this.ports.getCall(held.callId);
    if (!this.stillIdleWithoutCall()) return;
    this.expectIncoming = false;
    if (ringsForViewer(call)) {
      // Not answered here after all: it rings again.
      this.ports.hold?.release();
      this.takeIncoming(call);
      return;
    }
    const generation = this.machine.advance();
    this.machine.beginCall();
    this.machine.set({ lobby: null, call, peer: call.peer, kind: call.kind });
    if (call.status === 'ENDED') {
      this.machine.end(call);
      return;
    }
    this.machine.set({ phase: call.status === 'RINGING' ? 'outgoing' : 'connecting' });
    // Told again: a main page that came back since the first report knows the call only so.
    this.ports.hold?.hold(held);
    const choices = {
      microphoneEnabled: held.microphoneEnabled,
      cameraEnabled: held.cameraEnabled,
    };
    this.machine.joinRoom(generation, held.grant, call.kind, held.cameraAvailable, choices).then(
      () => {
        // The platform shares a screen only once the user picked it: asked again here.
        if (held.screenSharing === true && generation === this.machine.generation) {
          void this.mediaControl((room) => room.setScreenSharing(true), false);
        }
      },
      () => {
        if (generation === this.machine.generation) this.machine.finish();
      },
    );
  }

  /**
   * "call.incoming": only a ringing call in which the viewer is the callee. A call the viewer
   * placed from another device comes as "call.incoming" too and must not offer to answer it.
   */
  onIncoming(call: Call): void {
    if (!ringsForViewer(call)) return;
    const { phase, call: current } = this.state;
    // A second call does not ring over this one: no tone, no acknowledgement, only the notice.
    if (phase !== 'idle' && current?.id !== call.id) {
      const notice = waitingCallNotice(call.peer.displayName);
      this.waitingCall = { id: call.id, notice };
      this.machine.set({ notice });
      return;
    }
    this.takeIncoming(call);
  }

  onRinging(callId: string): void {
    const { call, phase } = this.state;
    if (call?.id !== callId) {
      if (phase === 'preparing') this.early.ringing.add(callId);
      return;
    }
    this.machine.set({ serverRinging: true });
    if (phase === 'outgoing') this.ports.tones.start('ringback');
  }

  onAccepted(accepted: Call): void {
    const { call, phase } = this.state;
    if (call === null) {
      if (phase === 'preparing') this.early.accepted = accepted;
      return;
    }
    if (call.id !== accepted.id) return;
    this.ports.tones.stop();
    this.machine.set({ call: accepted, phase: 'connecting' });
  }

  onEnded(ended: Call): void {
    if (ended.id === this.waitingCall?.id) this.forgetWaitingCall();
    const { call, phase } = this.state;
    if (call === null) {
      if (phase === 'preparing') this.early.ended = ended;
      return;
    }
    if (call.id !== ended.id) return;
    if (phase === 'error') this.machine.set({ call: ended });
    else if (phase !== 'ended') this.machine.end(ended);
  }

  onClaimed(callId: string, acceptedDeviceId: string | null): void {
    if (callId === this.waitingCall?.id) this.forgetWaitingCall();
    const { call, phase } = this.state;
    if (call?.id !== callId || phase !== 'incoming') return;
    if (acceptedDeviceId !== null && acceptedDeviceId === this.deviceId) return;
    this.machine.end(null, PERSON_CALL_TEXTS.claimed);
  }

  /** The waiting call ended or was answered elsewhere: its notice goes. */
  private forgetWaitingCall(): void {
    const notice = this.waitingCall?.notice;
    this.waitingCall = null;
    if (notice !== undefined && this.state.notice === notice) this.machine.set({ notice: null });
  }

  private storeCall(call: Call): void {
    if (call.status === 'ACTIVE' && this.state.phase === 'outgoing') this.ports.tones.stop();
    this.machine.set({ call });
  }

  private stillIdleWithoutCall(): boolean {
    return this.state.phase === 'idle' && this.state.call === null && !this.machine.disposed;
  }
}
