// The one-to-one call's state and the steps every path through a call ends in: the state the
// screen shows and who watches it, the generation that tells a superseded step, the media room,
// ending, failing and going back to idle, and what follows the state (timers, sounds, the call
// window's presentation, the screen's wake lock). The session's actions drive it.
import type { Call, CallKind, MediaGrant } from '../../service/types';
import { SnapshotStore } from '../../kit/snapshot-store';
import { keepHeldDevices } from '../shared/call-hold';
import { callEndText } from '../shared/call-texts';
import { settleWithin } from '../shared/call-window';
import type { PersonCallPorts } from './person-call-ports';
import type { PersonCallMedia } from '../shared/session-media';
import { PersonCallPresentation, type PresentationMode } from './person-call-presentation';
import { PersonCallRinger } from './person-call-ringer';
import { PersonCallRoomSlot } from './person-call-room';
import { PersonCallSchedule } from './person-call-schedule';
import {
  INITIAL_PERSON_CALL_STATE,
  PERSON_CALL_TEXTS,
  callRunsHere,
  phaseFromMedia,
  wantsScreenAwake,
  type PersonCallState,
} from './person-call-state';

function ignore(): undefined {
  return undefined;
}

/** A step that a newer one overtook while it waited. */
export class Superseded extends Error {}

export interface PersonCallMachineHooks {
  /** Reads the call again (the timers' re-reads and the idle poll). */
  readonly refresh: () => void;
  /** Runs after every return to idle. */
  readonly afterReset: () => void;
}

export class PersonCallMachine {
  private readonly store = new SnapshotStore<PersonCallState>(INITIAL_PERSON_CALL_STATE);
  private currentGeneration = 0;
  private isDisposed = false;
  private wasActive = false;
  /** The window's close request took over the end: the screen finishes through it. */
  closeHandled = false;
  /** The decline, hang-up or cancel on its way to the service, until it settles. */
  private endingRequest: Promise<void> | null = null;
  readonly rooms: PersonCallRoomSlot;
  readonly presentation: PersonCallPresentation;
  private readonly schedule: PersonCallSchedule;
  private readonly ringer: PersonCallRinger;

  constructor(
    private readonly ports: PersonCallPorts,
    private readonly hooks: PersonCallMachineHooks,
  ) {
    this.rooms = new PersonCallRoomSlot(() => ports.loadMedia(), {
      onSnapshot: (media) => {
        this.set({ media });
        // What the user turns on or off is what a page that comes back connects with.
        keepHeldDevices(ports.hold, this.state.call?.id ?? null, media);
      },
      onLost: () => void this.onMediaLost(),
    });
    this.schedule = new PersonCallSchedule(() => ports.now());
    this.ringer = new PersonCallRinger(ports);
    this.presentation = new PersonCallPresentation(ports.window, (fullscreen) => {
      this.set({ fullscreen });
    });
    this.sync();
  }

  get state(): PersonCallState {
    return this.store.current;
  }

  get generation(): number {
    return this.currentGeneration;
  }

  get disposed(): boolean {
    return this.isDisposed;
  }

  get nativeWindow(): boolean {
    return this.ports.window !== null;
  }

  get presentationMode(): PresentationMode {
    return this.presentation.mode;
  }

  readonly subscribe = this.store.subscribe;

  /** The end sent to the service that has not settled yet; null when none is on its way. */
  get ending(): Promise<void> | null {
    return this.endingRequest;
  }

  private trackEnding(request: Promise<unknown>): void {
    const settled = request.then(ignore, ignore);
    this.endingRequest = settled;
    void settled.then(() => {
      if (this.endingRequest === settled) this.endingRequest = null;
    });
  }

  /** On unmount: nothing of the call outlives the view. */
  dispose(): void {
    this.isDisposed = true;
    this.currentGeneration += 1;
    this.ports.tones.stop();
    this.dropRoom();
    this.schedule.stopAll();
    this.ports.wakeLock.want(false);
    this.ringer.dispose();
  }

  /** A new call on this screen: the old one's media phases are forgotten. */
  beginCall(): void {
    this.schedule.cancelClose();
    this.wasActive = false;
  }

  // `pending` is the local decline or hang-up on its way to the service: the screen's finish waits
  // for it (at most the close-request wait), so tearing the window down cannot cut it off.
  end(call: Call | null, text?: string, pending?: Promise<unknown>): void {
    const generation = this.advance();
    this.ports.hold?.release();
    this.ports.tones.stop();
    this.dropRoom();
    this.set({
      media: this.rooms.emptySnapshot,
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
    this.schedule.cancelClose();
    if (pending !== undefined) this.trackEnding(pending);
    const settled = pending === undefined ? Promise.resolve() : settleWithin(pending);
    // Read again once the service has the decline or hang-up, not before it.
    void settled.then(() => {
      this.ports.invalidateCalls();
    });
    this.schedule.closeAfterEnd(this.nativeWindow, () => {
      void settled.then(() => {
        // A close request finishes the window itself; a new call keeps its screen.
        if (generation === this.generation) this.reset(!this.closeHandled);
      });
    });
  }

  fail(failure: unknown): void {
    this.advance();
    const call = this.state.call;
    // The call is cancelled or hung up below: nothing is left to return to. With no call known, a
    // start whose answer never came keeps its key (the session lets a refused one go): the call it
    // may have made is asked for again under it, by "Qayta urinish" or by a page that comes back.
    if (call !== null) this.ports.hold?.release();
    this.ports.tones.stop();
    this.dropRoom();
    this.set({
      // The room is gone: nothing of it (its tracks, its connection) stays on the error screen.
      media: this.rooms.emptySnapshot,
      failure: this.ports.errorMessage(failure),
      busy: false,
      phase: 'error',
      hasRoom: false,
    });
    const sent =
      call !== null && call.status !== 'ENDED'
        ? this.ports
            .sendCallAction(call.id, call.status === 'RINGING' ? 'cancel' : 'hangup')
            .catch(ignore)
        : null;
    if (sent !== null) this.trackEnding(sent);
    // Read again once the service has the cancel or hang-up, not before it.
    void settleWithin(sent ?? Promise.resolve()).then(() => {
      this.ports.invalidateCalls();
    });
  }

  reset(withFinish: boolean): void {
    this.advance();
    this.schedule.cancelClose();
    this.ports.tones.stop();
    this.dropRoom();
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
      media: this.rooms.emptySnapshot,
      hasRoom: false,
      phase: 'idle',
    });
    if (withFinish) this.finish();
    this.hooks.afterReset();
  }

  finish(): void {
    this.ports.onFinished?.();
  }

  async loadMedia(generation: number): Promise<PersonCallMedia> {
    const media = await this.rooms.load();
    this.check(generation);
    return media;
  }

  async joinRoom(
    generation: number,
    grant: MediaGrant,
    kind: CallKind,
    cameraAvailable: boolean,
    choices: { microphoneEnabled: boolean; cameraEnabled: boolean },
  ): Promise<void> {
    this.dropRoom();
    const media = await this.loadMedia(generation);
    this.set({ media: media.initialSnapshot });
    const room = this.rooms.open(media);
    this.set({ hasRoom: true });
    try {
      await room.connect(grant, kind, cameraAvailable, choices);
    } catch (failure) {
      if (this.rooms.holds(room)) this.dropRoom();
      else room.disconnect().catch(ignore);
      throw failure;
    }
    if (generation !== this.generation && this.rooms.holds(room)) this.dropRoom();
  }

  dropRoom(): void {
    this.rooms.drop();
    if (this.state.hasRoom) this.set({ hasRoom: false });
  }

  private async onMediaLost(): Promise<void> {
    const { phase, call } = this.state;
    if (phase === 'ended' || phase === 'error' || call === null) return;
    const generation = this.generation;
    const latest = await this.ports.getCall(call.id).catch(() => null);
    if (generation !== this.generation) return;
    if (latest?.status === 'ENDED') this.end(latest);
    else this.fail(new Error(PERSON_CALL_TEXTS.mediaLost));
  }

  private async onPeerAbsent(): Promise<void> {
    const call = this.state.call;
    if (call === null || !callRunsHere(this.state.phase)) return;
    const generation = this.generation;
    const latest = await this.ports.getCall(call.id).catch(() => null);
    if (generation !== this.generation) return;
    if (this.state.media.peerPresent) return;
    if (latest?.status === 'ENDED') this.end(latest);
    else this.fail(new Error(PERSON_CALL_TEXTS.peerGone));
  }

  advance(): number {
    this.currentGeneration += 1;
    return this.currentGeneration;
  }

  check(generation: number): void {
    if (generation !== this.generation) throw new Superseded();
  }

  set(change: Partial<PersonCallState>): void {
    if (this.isDisposed) return;
    this.store.update(change, () => {
      this.sync();
    });
  }

  // ---- what follows the state: timers, tones, the ringtone and the presentation ----

  private sync(): void {
    const { phase, call, media } = this.state;
    // The phase an active call's media gives.
    if (call?.status === 'ACTIVE') {
      const next = phaseFromMedia(phase, media, this.wasActive);
      if (next === 'active') this.wasActive = true;
      if (next !== null && next !== phase) {
        this.set({ phase: next });
        return;
      }
    }
    const ringing = phase === 'incoming' && call?.status === 'RINGING' ? call.id : null;
    this.schedule.followRinging(
      ringing,
      () => {
        this.hooks.refresh();
      },
      () => {
        this.end(null, PERSON_CALL_TEXTS.unanswered);
      },
    );
    if (this.nativeWindow) this.ringer.followRingtone(ringing, this.state.ringtoneSilenced);
    this.syncActive();
    this.schedule.followAbsent(
      call?.status === 'ACTIVE' &&
        callRunsHere(phase) &&
        media.connection === 'connected' &&
        !media.peerPresent,
      () => void this.onPeerAbsent(),
    );
    this.schedule.followIdle(phase === 'idle' && !this.disposed, () => {
      if (!this.ports.isRealtimeConnected()) this.hooks.refresh();
    });
    this.ringer.followRingback(phase);
    this.presentation.follow(phase, this.state.kind);
    if (!this.disposed) this.ports.wakeLock.want(wantsScreenAwake(phase, call));
  }

  private syncActive(): void {
    const { call, phase } = this.state;
    // A call that ended or failed here is over for this screen, whatever the service last said:
    // no heartbeat keeps it alive and no clock runs.
    const key = call?.status === 'ACTIVE' && callRunsHere(phase) ? call.id : null;
    if (!this.schedule.activeChanged(key)) return;
    this.schedule.stopActive();
    if (key === null || call === null) {
      if (this.state.elapsedSeconds !== 0) this.set({ elapsedSeconds: 0 });
      return;
    }
    const answered = call.answeredAt === null ? Number.NaN : Date.parse(call.answeredAt);
    const beat = () => {
      this.ports.sendCallAction(key, 'heartbeat').catch(ignore);
    };
    const tick = () => {
      const elapsed = this.schedule.elapsedSeconds();
      if (elapsed !== this.state.elapsedSeconds) this.set({ elapsedSeconds: elapsed });
    };
    this.schedule.startActive(
      key,
      Number.isNaN(answered) ? this.ports.now() : answered,
      beat,
      tick,
    );
    beat();
    tick();
  }
}
